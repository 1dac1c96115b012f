#include "screen/screen.h"

#include "platform/renderer.h"
#include "screen/backends.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

static bool png_open = false;
static bool window_open = false;
static bool terminal_open = false;
static bool stop_registered = false;

// Opens one named screen of the list; false after its message.
static bool open_screen(std::string_view name)
{
    if (name.substr(0, 4) == "png:" && name.size() > 4)
        return png_open = png_screen_start(std::string(name.substr(4)));
    if (name == "window")
        return window_open = window_screen_start(false);
    if (name == "terminal")
        return terminal_open = terminal_screen_start();
    std::fprintf(stderr, "kavrel: unknown KAVREL_SCREEN value '%.*s' (use png:DIR, window or terminal)\n",
                 static_cast<int>(name.size()), name.data());
    return false;
}

static bool display_available()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

static void open_default_screen()
{
    if (display_available() && (window_open = window_screen_start(true)))
        return;
    if (isatty(STDOUT_FILENO) && (terminal_open = terminal_screen_start()))
        return;
    std::fputs("kavrel: no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files\n",
               stderr);
}

bool screen_start(const char* setting)
{
    if (!stop_registered) {
        std::atexit(screen_stop);
        stop_registered = true;
    }
    if (!setting || !*setting) {
        open_default_screen();
        return true;
    }
    std::string_view rest = setting;
    while (true) {
        std::size_t comma = rest.find(',');
        if (!open_screen(rest.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

void screen_picture(const char* member_name)
{
    if (!png_open && !window_open && !terminal_open)
        return;
    const screen_frame& frame = render_screen();
    if (png_open)
        png_screen_picture(frame, member_name);
    if (window_open)
        window_screen_picture(frame);
    if (terminal_open)
        terminal_screen_picture(frame);
}

void screen_hold()
{
    if (window_open)
        window_screen_hold();
    if (terminal_open)
        terminal_screen_hold();
}

void screen_stop()
{
    if (window_open)
        window_screen_stop();
    if (terminal_open)
        terminal_screen_stop();
    window_open = terminal_open = png_open = false;
}
