// The entry of kavrel-screens.so. The window and the terminal call the
// functions of pc/ and dos/ by their usual names; here those names pass the
// calls on to the program that loaded the module. Everything but the entry
// is hidden, so the module neither exports nor takes the program's symbols.
#include "screen/backends.h"
#include "screen/live_screens.h"

#include "dos/console.h"
#include "dos/signal_cleanup.h"
#include "pc/monitor.h"
#include "pc/renderer.h"

#include <type_traits>

static const live_screens_host* host = nullptr;

const screen_frame& render_screen()
{
    return host->render_screen();
}

void monitor_attach(void (*screen_changed)())
{
    host->monitor_attach(screen_changed);
}

void console_attach_keys(int16_t (*test)(), int16_t (*read)())
{
    host->console_attach_keys(test, read);
}

int16_t standard_input_key_test()
{
    return host->standard_input_key_test();
}

int16_t standard_input_key_read()
{
    return host->standard_input_key_read();
}

void signal_cleanup_screen_text(const char* text)
{
    host->signal_cleanup_screen_text(text);
}

static constexpr live_screens screens = {
    window_screen_start,  window_screen_picture, window_screen_hold,
    window_screen_stop,   terminal_screen_start, terminal_screen_picture,
    terminal_screen_hold, terminal_screen_stop,  window_screen_closed,
};

extern "C" [[gnu::visibility("default")]] const live_screens*
kavrel_screens_entry(const live_screens_host* given)
{
    if (!given || given->interface != live_screens_interface)
        return nullptr;
    host = given;
    return &screens;
}
static_assert(std::is_same_v<decltype(&kavrel_screens_entry), live_screens_entry_function>);
