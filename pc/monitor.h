// The emulated PC's monitor: a live screen attaches a function that is told
// whenever the picture may have changed (a mode set, a port output, a write
// to video memory). It is called often; the screen decides when to redraw.
#pragma once

void monitor_attach(void (*screen_changed)());

// Called by the emulated hardware after each change; does nothing while no
// screen is attached.
void monitor_changed();
