// The live screens (the window and the terminal) live in a module of their
// own, kavrel-screens.so, so that only a run that shows pictures on one of
// them maps SDL2, libchafa and their libraries. The program opens the module
// with dlopen and calls its one exported function, which takes the functions
// of the emulated PC and the console that it needs and gives back the
// screens' functions. The module holds none of their state: the emulated
// card, the monitor hook and the console stay the program's.
#pragma once

#include <cstdint>

struct screen_frame;
struct screen_displays;

// Raised whenever either table changes, so that a module built for another
// program is refused instead of called.
inline constexpr uint32_t live_screens_interface = 6;

// What the module calls in the program (pc/renderer.h, pc/monitor.h,
// dos/console.h, dos/signal_cleanup.h).
struct live_screens_host {
    uint32_t interface = live_screens_interface;
    const screen_frame& (*render_screen)() = nullptr;
    void (*monitor_attach)(void (*screen_changed)()) = nullptr;
    void (*console_attach_keys)(int16_t (*test)(), int16_t (*read)()) = nullptr;
    int16_t (*standard_input_key_test)() = nullptr;
    int16_t (*standard_input_key_read)() = nullptr;
    void (*signal_cleanup_screen_text)(const char* text) = nullptr;
};

// The screens' functions, as screen/backends.h describes them.
struct live_screens {
    bool (*window_start)(bool quiet, const screen_displays* displays, void (*display_lost)()) = nullptr;
    void (*window_picture)(const screen_frame& frame) = nullptr;
    void (*window_hold)() = nullptr;
    void (*window_stop)() = nullptr;
    bool (*terminal_start)() = nullptr;
    void (*terminal_picture)(const screen_frame& frame) = nullptr;
    void (*terminal_hold)() = nullptr;
    void (*terminal_stop)() = nullptr;
    bool (*window_closed)() = nullptr;
};

// The module's entry, looked up by this name. Null when `host` was built for
// another interface. The host table must outlive the module's use.
inline constexpr char live_screens_entry_name[] = "kavrel_screens_entry";
using live_screens_entry_function = const live_screens* (*)(const live_screens_host* host);
