// The live screens (the window and the terminal) live in a module of their
// own, kavrel-screens.so, so that only a run that shows pictures on one of
// them maps SDL2, libchafa and their libraries. The program opens the module
// with dlopen and calls its one exported function, which gives back the
// screens' functions. A screen the module starts is a value of the module's
// own (a window_screen, a terminal_screen) that it hands back to the program
// and that every later call takes; the host table the program passes in
// with it carries the functions of the emulated PC and the console that
// the screen calls, and the machine and the screens they act on.
#pragma once

#include <cstdint>

struct screen_frame;
struct screen_displays;
struct window_screen;
struct terminal_screen;

// Raised whenever either table changes, so that a module built for another
// program is refused instead of called.
inline constexpr uint32_t live_screens_interface = 7;

// What a screen calls in the program (pc/renderer.h, pc/monitor.h,
// dos/console.h, dos/signal_cleanup.h). `machine` is the emulated PC whose
// screen is shown; `screens` the program's screens, told when the window's
// display has gone.
struct live_screens_host {
    uint32_t interface = live_screens_interface;
    void* machine = nullptr;
    const screen_frame& (*render_screen)(void* machine) = nullptr;
    void (*monitor_attach)(void* machine, void (*screen_changed)(void* screen), void* screen) = nullptr;
    int16_t (*standard_input_key_test)() = nullptr;
    int16_t (*standard_input_key_read)() = nullptr;
    void (*signal_cleanup_screen_text)(const char* text) = nullptr;
    void* screens = nullptr;
    void (*display_lost)(void* screens) = nullptr;
};

// The screens' functions, as screens/backends.h describes them. A start
// returns null when the screen cannot open; the host table must outlive
// the screen.
struct live_screens {
    window_screen* (*window_start)(const live_screens_host* host, bool quiet,
                                   const screen_displays* displays) = nullptr;
    void (*window_picture)(window_screen* window, const screen_frame& frame) = nullptr;
    void (*window_hold)(window_screen* window) = nullptr;
    void (*window_stop)(window_screen* window) = nullptr;
    bool (*window_closed)(const window_screen* window) = nullptr;
    int16_t (*window_key_test)(window_screen* window) = nullptr;
    int16_t (*window_key_read)(window_screen* window) = nullptr;
    terminal_screen* (*terminal_start)(const live_screens_host* host) = nullptr;
    void (*terminal_picture)(terminal_screen* terminal, const screen_frame& frame) = nullptr;
    void (*terminal_hold)(terminal_screen* terminal) = nullptr;
    void (*terminal_stop)(terminal_screen* terminal) = nullptr;
};

// The module's entry, looked up by this name. Null when `host` was built for
// another interface.
inline constexpr char live_screens_entry_name[] = "kavrel_screens_entry";
using live_screens_entry_function = const live_screens* (*)(const live_screens_host* host);
