/*
 * Keeps one screen callback; attaching another replaces it, attaching null detaches.
 */
#include "pc/monitor.h"

static void (*attached_screen)() = nullptr;

void monitor_attach(void (*screen_changed)())
{
    attached_screen = screen_changed;
}

void monitor_changed()
{
    if (attached_screen)
        attached_screen();
}
