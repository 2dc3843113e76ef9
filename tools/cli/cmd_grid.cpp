#include "Commands.h"

#include <cstdio>

int RunGrid(int, char**)
{
    std::fputs("zorvel-cli: grid is not available in this build\n", stderr);
    return 2;
}
