// Placeholder until the emulated card's renderer lands: an empty frame.
#include "platform/renderer.h"

const screen_frame& render_screen()
{
    static screen_frame empty;
    return empty;
}
