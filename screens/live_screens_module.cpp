// The entry of kavrel-screens.so. The window and the terminal call the
// program only through the host table a start is given. Everything but the
// entry is hidden, so the module neither exports nor takes the program's
// symbols.
#include "screens/backends.h"
#include "screens/live_screens.h"

#include <type_traits>

static constexpr live_screens screens = {
    window_screen_start,     window_screen_picture,  window_screen_hold,     window_screen_stop,
    window_screen_closed,    window_screen_key_test, window_screen_key_read, terminal_screen_start,
    terminal_screen_picture, terminal_screen_hold,   terminal_screen_stop,
};

extern "C" [[gnu::visibility("default")]] const live_screens*
kavrel_screens_entry(const live_screens_host* given)
{
    if (!given || given->interface != live_screens_interface)
        return nullptr;
    return &screens;
}
static_assert(std::is_same_v<decltype(&kavrel_screens_entry), live_screens_entry_function>);
