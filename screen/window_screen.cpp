// Placeholder until the window lands.
#include "screen/backends.h"

#include <cstdio>

bool window_screen_start(bool quiet)
{
    if (!quiet)
        std::fputs("kavrel: the window screen is not built yet\n", stderr);
    return false;
}

void window_screen_picture(const screen_frame&) {}
void window_screen_hold() {}
void window_screen_stop() {}
