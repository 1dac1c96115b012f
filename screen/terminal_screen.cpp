// Placeholder until the terminal screen lands.
#include "screen/backends.h"

#include <cstdio>

bool terminal_screen_start()
{
    std::fputs("kavrel: the terminal screen is not built yet\n", stderr);
    return false;
}

void terminal_screen_picture(const screen_frame&) {}
void terminal_screen_hold() {}
void terminal_screen_stop() {}
