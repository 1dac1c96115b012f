// Placeholder until the PNG writer lands.
#include "screen/backends.h"

#include <cstdio>

bool png_screen_start(const std::string&)
{
    std::fputs("kavrel: PNG screens are not built yet\n", stderr);
    return false;
}

void png_screen_picture(const screen_frame&, const char*) {}
