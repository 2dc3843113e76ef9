// The fuzz targets' check: a broken promise of the code under test ends the
// run, which libFuzzer reports as a finding with its input.
#pragma once

#include <cstdlib>

inline void Require(bool ok)
{
    if (!ok)
        std::abort();
}
