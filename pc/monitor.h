// The emulated PC's monitor: a live screen attaches a function that is told
// whenever the picture may have changed (a mode set, a port output, a write
// to video memory). It is called often; the screen decides when to redraw.
#pragma once

struct monitor_hook {
    void (*screen_changed)(void* screen) = nullptr;
    void* screen = nullptr;   // what the function is called with
};

// pc_attach_monitor (pc/pc.h) attaches it.

// Called by the emulated hardware after each change; does nothing while no
// screen is attached.
inline void monitor_changed(const monitor_hook& monitor)
{
    if (monitor.screen_changed)
        monitor.screen_changed(monitor.screen);
}
