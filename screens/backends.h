// The screens behind screen.h, one file each. Every start returns false (or
// null) after printing its one-line reason on standard error. The window and
// the terminal are built into kavrel-screens.so and reached through the
// table of screens/live_screens.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct screen_displays;
struct screen_frame;
struct live_screens_host;
struct window_screen;
struct terminal_screen;

// PNG files: DIR/NNN-NAME.png, NNN counting the run's pictures from 001.
// A picture that cannot be written is one line on standard error and false.
struct png_screen;
std::shared_ptr<png_screen> png_screen_start(const std::string& directory);
bool png_screen_picture(png_screen& screen, const screen_frame& frame, const char* member_name);

// An SDL window. `quiet`: fail without a message (used when trying the
// default); otherwise say why it cannot open. The host's display_lost ends
// the run when the window's X server goes away: Xlib lets no such handler
// return. The window follows the host's machine through its monitor and is
// the keyboard while it is open.
window_screen* window_screen_start(const live_screens_host* host, bool quiet,
                                   const screen_displays* displays);
void window_screen_picture(window_screen* window, const screen_frame& frame);
void window_screen_hold(window_screen* window);
void window_screen_stop(window_screen* window);   // and frees it
// True once the window has been closed while no picture was held.
bool window_screen_closed(const window_screen* window);
// The DOS key test and key read on the window (dos/console.h).
int16_t window_screen_key_test(window_screen* window);
int16_t window_screen_key_read(window_screen* window);

// The terminal, through libchafa; refuses when standard output is no terminal.
terminal_screen* terminal_screen_start(const live_screens_host* host);
void terminal_screen_picture(terminal_screen* terminal, const screen_frame& frame);
void terminal_screen_hold(terminal_screen* terminal);
void terminal_screen_stop(terminal_screen* terminal);   // and frees it
