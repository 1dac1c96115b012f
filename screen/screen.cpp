#include "screen/screen.h"

#include "dos/console.h"
#include "dos/signal_cleanup.h"
#include "pc/monitor.h"
#include "pc/renderer.h"
#include "screen/backends.h"
#include "screen/live_screens.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

// The window and the terminal, once their module is loaded.
static const live_screens* live = nullptr;
static bool load_tried = false;
static std::string load_failure;

static const live_screens_host host = {live_screens_interface,  render_screen,
                                       monitor_attach,          console_attach_keys,
                                       standard_input_key_test, standard_input_key_read,
                                       signal_cleanup_screen_text};

static constexpr char module_name[] = "kavrel-screens.so";

// The running program's directory, from /proc/self/exe; empty if unknown.
static std::string program_directory()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof path)
        return "";
    return std::filesystem::path(std::string(path, length)).parent_path();
}

// The module is looked for beside the program (the build directory) and in
// the installed place relative to it, KAVREL_SCREENS_DIR being the way from
// the programs' directory to the libraries' kavrel/. Never in the current
// directory or where the environment says: outside input does not choose
// the code that runs. Empty on success, else why not.
static std::string load_module()
{
    std::string directory = program_directory();
    if (directory.empty())
        return "the program's own path is unknown";
    std::string installed = (std::filesystem::path(directory) / KAVREL_SCREENS_DIR).lexically_normal();
    for (const std::string& place : {directory, installed}) {
        std::string path = place + "/" + module_name;
        if (access(path.c_str(), F_OK) != 0)
            continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return dlerror();
        auto entry = reinterpret_cast<live_screens_entry_function>(dlsym(module, live_screens_entry_name));
        live = entry ? entry(&host) : nullptr;
        return live ? "" : path + ": built for another kavrel";
    }
    return std::string("no ") + module_name + " in " + directory + " or " + installed;
}

// Loads the live screens once; false when they cannot be, after a line
// saying why unless `quiet`.
static bool live_screens_loaded(bool quiet)
{
    if (!load_tried) {
        load_tried = true;
        load_failure = load_module();
    }
    if (!live && !quiet)
        std::fprintf(stderr, "kavrel: cannot load the live screens: %s\n", load_failure.c_str());
    return live;
}

static bool png_open = false;
static bool window_open = false;
static bool terminal_open = false;
static bool stop_registered = false;
static unsigned pictures_lost = 0;

static constexpr std::string_view png_prefix = "png:";

static bool names_png_directory(std::string_view name)
{
    return name.substr(0, png_prefix.size()) == png_prefix && name.size() > png_prefix.size();
}

// The whole list is checked before any screen opens, so that a mistake in
// it leaves nothing created: every entry one of the three, and one PNG
// directory at most.
static bool screen_list_valid(std::string_view list)
{
    bool png_named = false;
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        std::string_view name = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (names_png_directory(name)) {
            if (png_named) {
                std::fputs("kavrel: KAVREL_SCREEN names more than one png:DIR\n", stderr);
                return false;
            }
            png_named = true;
        } else if (name != "window" && name != "terminal") {
            std::fprintf(stderr,
                         "kavrel: unknown KAVREL_SCREEN value '%.*s' (use png:DIR, window or terminal)\n",
                         static_cast<int>(name.size()), name.data());
            return false;
        }
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

// What ends the run when the window's display goes away, and the displays
// the environment names, as screen_start was given them.
static void (*display_lost)() = nullptr;
static screen_displays named_displays;

// Opens one named screen of the checked list; false after its message.
static bool open_screen(std::string_view name)
{
    if (names_png_directory(name))
        return png_open = png_screen_start(std::string(name.substr(png_prefix.size())));
    if (name == "window")
        return window_open = live_screens_loaded(false) && live->window_start(false, &named_displays, display_lost);
    return terminal_open = live_screens_loaded(false) && live->terminal_start();
}

static void open_default_screen(const screen_displays& displays)
{
    if ((displays.x11 || displays.wayland) && live_screens_loaded(true) &&
        (window_open = live->window_start(true, &displays, display_lost)))
        return;
    if (isatty(STDOUT_FILENO) && live_screens_loaded(true) && (terminal_open = live->terminal_start()))
        return;
    std::fputs("kavrel: no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files\n",
               stderr);
}

bool screen_start(const char* setting, const screen_displays& displays, void (*lost)())
{
    display_lost = lost;
    named_displays = displays;
    if (!stop_registered) {
        std::atexit(screen_stop);
        stop_registered = true;
    }
    if (!setting || !*setting) {
        open_default_screen(displays);
        return true;
    }
    if (!screen_list_valid(setting))
        return false;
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
    if (png_open || window_open || terminal_open)
        screen_picture_frame(render_screen(), member_name);
}

void screen_picture_frame(const screen_frame& frame, const char* member_name)
{
    if (png_open && !png_screen_picture(frame, member_name))
        ++pictures_lost;
    if (window_open)
        live->window_picture(frame);
    if (terminal_open)
        live->terminal_picture(frame);
}

bool screen_closed()
{
    return window_open && live->window_closed();
}

unsigned screen_pictures_lost()
{
    return pictures_lost;
}

void screen_hold()
{
    if (window_open)
        live->window_hold();
    if (terminal_open)
        live->terminal_hold();
}

void screen_stop()
{
    if (window_open)
        live->window_stop();
    if (terminal_open)
        live->terminal_stop();
    window_open = terminal_open = png_open = false;
}
