// The screens behind screen.h, one file each. Every start function returns
// false after printing its one-line reason on standard error. The window and
// the terminal are built into kavrel-screens.so and reached through the
// table of screen/live_screens.h.
#pragma once

#include <string>

struct screen_displays;

struct screen_frame;

// PNG files: DIR/NNN-NAME.png, NNN counting the run's pictures from 001.
// A picture that cannot be written is one line on standard error and false.
bool png_screen_start(const std::string& directory);
bool png_screen_picture(const screen_frame& frame, const char* member_name);

// An SDL window. `quiet`: fail without a message (used when trying the
// default); otherwise say why it cannot open. `display_lost` ends the run
// when the window's X server goes away: Xlib lets no such handler return.
bool window_screen_start(bool quiet, const screen_displays* displays, void (*display_lost)());
void window_screen_picture(const screen_frame& frame);
void window_screen_hold();
void window_screen_stop();
// True once the window has been closed while no picture was held.
bool window_screen_closed();

// The terminal, through libchafa; refuses when standard output is no terminal.
bool terminal_screen_start();
void terminal_screen_picture(const screen_frame& frame);
void terminal_screen_hold();
void terminal_screen_stop();
