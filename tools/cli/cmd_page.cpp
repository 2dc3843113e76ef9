#include "Commands.h"

#include <cstdio>

int RunPage(int, char**)
{
    std::fputs("zorvel-cli: page is not available in this build\n", stderr);
    return 2;
}
