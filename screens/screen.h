// Where the emulated PC's screen goes: PNG files, a window, the terminal.
// The picture viewer tells the screens when a picture has been drawn; a
// live screen also follows every change through the machine's monitor
// (pc/), and a window takes the keys in place of the console (dos/).
#pragma once

#include "screens/live_screens.h"

#include <cstdint>
#include <memory>
#include <string>

struct pc_machine;
struct png_screen;
struct screen_frame;

// The displays the environment names, as the driver read it: the window
// tries only the video drivers of those displays, so that no other is tried
// and none complains, unless SDL_VIDEODRIVER picks one itself.
struct screen_displays {
    bool x11 = false;                  // DISPLAY is set
    bool wayland = false;              // WAYLAND_DISPLAY is set
    bool video_driver_named = false;   // SDL_VIDEODRIVER is set
};

// The screens of a run, made by the driver and handed down; screen_start
// opens them on one machine. The live screens hold its address: once
// started, it stays where it is until screen_stop.
struct screen_set {
    pc_machine* machine = nullptr;   // the emulated PC whose screen is shown
    // The module of the live screens, once loaded, and the table it calls.
    const live_screens* live = nullptr;
    bool load_tried = false;
    std::string load_failure;
    live_screens_host host;
    std::shared_ptr<png_screen> png;   // open while PNG files are written
    window_screen* window = nullptr;
    terminal_screen* terminal = nullptr;
    unsigned pictures_lost = 0;
    // What ends the run when the window's display goes away, and the
    // displays the environment names, as screen_start was given them.
    void (*display_lost)() = nullptr;
    screen_displays named_displays;
};

// Opens the screens that `setting` names: the value of KAVREL_SCREEN, a
// comma-separated list of "png:DIR", "window" and "terminal"; null or empty
// for the default (a window when `displays` names a display and it opens, else
// the terminal when standard output is a terminal, else no live screen, with
// one line on standard error saying how to get PNG files). False after a
// one-line message on standard error for a value it does not know, an empty
// entry, a second png:DIR, or a screen that cannot run here; the caller then
// ends with status 255. A value that is wrong opens nothing. `display_lost`
// is called, after its message, when the window's display goes away, and
// must end the run. The screens show `machine`, which must outlive them.
bool screen_start(screen_set& screens, pc_machine& machine, const char* setting,
                  const screen_displays& displays, void (*display_lost)());

// A picture has been drawn (before the key wait, and also when no key is
// awaited): each screen gets the rendered frame. `member_name` is the
// member's bare name, for the PNG file's name.
void screen_picture(screen_set& screens, const char* member_name);

// The same for a picture drawn outside the card (a PCX picture shown as its
// file describes it): each screen gets `frame` in place of the card's.
void screen_picture_frame(screen_set& screens, const screen_frame& frame, const char* member_name);

// True once the window has been closed (while no picture was held): the
// run then ends as on "q". The window's keys then read as the end of input.
bool screen_closed(const screen_set& screens);

// How many pictures of the run could not be written as PNG files (each has
// had its line on standard error): a member whose picture is lost fails.
unsigned screen_pictures_lost(const screen_set& screens);

// The keyboard: the window's while it is open (dos_key_test and
// read_key_no_echo of dos/console.h on it), else the console's.
int16_t screen_key_test(screen_set& screens);
int16_t screen_key_read(screen_set& screens);

// Before the program ends with a held picture (option H): a live screen
// keeps the picture until a key or its window's close.
void screen_hold(screen_set& screens);

// Closes every screen and puts the terminal back. The driver calls it on
// every way out of a run that started the screens; calling it twice is
// harmless.
void screen_stop(screen_set& screens);
