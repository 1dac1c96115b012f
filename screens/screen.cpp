#include "screens/screen.h"

#include "dos/console.h"
#include "dos/signal_cleanup.h"
#include "pc/pc.h"
#include "screens/backends.h"
#include "screens/live_screens.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

// What the live screens call in the program, for the machine and the
// screens they were given.
static const screen_frame& render_machine(void* machine)
{
    return render_screen(*static_cast<pc_machine*>(machine));
}

static void attach_to_monitor(void* machine, void (*screen_changed)(void* screen), void* screen)
{
    pc_attach_monitor(*static_cast<pc_machine*>(machine), screen_changed, screen);
}

// The window's display has gone: the other screens are closed (the window
// is left as it is) before the run ends.
static void end_on_display_lost(void* screens)
{
    auto& set = *static_cast<screen_set*>(screens);
    set.window = nullptr;
    screen_stop(set);
    if (set.display_lost)
        set.display_lost();
}

static live_screens_host host_for(screen_set& screens, pc_machine& machine)
{
    live_screens_host host;
    host.machine = &machine;
    host.render_screen = render_machine;
    host.monitor_attach = attach_to_monitor;
    host.standard_input_key_test = standard_input_key_test;
    host.standard_input_key_read = standard_input_key_read;
    host.signal_cleanup_screen_text = signal_cleanup_screen_text;
    host.screens = &screens;
    host.display_lost = end_on_display_lost;
    return host;
}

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
static std::string load_module(screen_set& screens)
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
        screens.live = entry ? entry(&screens.host) : nullptr;
        return screens.live ? "" : path + ": built for another kavrel";
    }
    return std::string("no ") + module_name + " in " + directory + " or " + installed;
}

// Loads the live screens once; false when they cannot be, after a line
// saying why unless `quiet`.
static bool live_screens_loaded(screen_set& screens, bool quiet)
{
    if (!screens.load_tried) {
        screens.load_tried = true;
        screens.load_failure = load_module(screens);
    }
    if (!screens.live && !quiet)
        std::fprintf(stderr, "kavrel: cannot load the live screens: %s\n", screens.load_failure.c_str());
    return screens.live;
}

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

// Opens one named screen of the checked list; false after its message. A
// screen named twice is opened once.
static bool open_screen(screen_set& screens, std::string_view name)
{
    if (names_png_directory(name))
        return (screens.png = png_screen_start(std::string(name.substr(png_prefix.size())))) != nullptr;
    if (name == "window")
        return screens.window ||
               (live_screens_loaded(screens, false) &&
                (screens.window = screens.live->window_start(&screens.host, false, &screens.named_displays)));
    return screens.terminal || (live_screens_loaded(screens, false) &&
                                (screens.terminal = screens.live->terminal_start(&screens.host)));
}

static void open_default_screen(screen_set& screens, const screen_displays& displays)
{
    if ((displays.x11 || displays.wayland) && live_screens_loaded(screens, true) &&
        (screens.window = screens.live->window_start(&screens.host, true, &displays)))
        return;
    if (isatty(STDOUT_FILENO) && live_screens_loaded(screens, true) &&
        (screens.terminal = screens.live->terminal_start(&screens.host)))
        return;
    std::fputs("kavrel: no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files\n",
               stderr);
}

bool screen_start(screen_set& screens, pc_machine& machine, const char* setting,
                  const screen_displays& displays, void (*lost)())
{
    screens.machine = &machine;
    screens.host = host_for(screens, machine);
    screens.display_lost = lost;
    screens.named_displays = displays;
    if (!setting || !*setting) {
        open_default_screen(screens, displays);
        return true;
    }
    if (!screen_list_valid(setting))
        return false;
    std::string_view rest = setting;
    while (true) {
        std::size_t comma = rest.find(',');
        if (!open_screen(screens, rest.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        rest.remove_prefix(comma + 1);
    }
}

void screen_picture(screen_set& screens, const char* member_name)
{
    if (screens.png || screens.window || screens.terminal)
        screen_picture_frame(screens, render_screen(*screens.machine), member_name);
}

void screen_picture_frame(screen_set& screens, const screen_frame& frame, const char* member_name)
{
    if (screens.png && !png_screen_picture(*screens.png, frame, member_name))
        ++screens.pictures_lost;
    if (screens.window)
        screens.live->window_picture(screens.window, frame);
    if (screens.terminal)
        screens.live->terminal_picture(screens.terminal, frame);
}

bool screen_closed(const screen_set& screens)
{
    return screens.window && screens.live->window_closed(screens.window);
}

unsigned screen_pictures_lost(const screen_set& screens)
{
    return screens.pictures_lost;
}

int16_t screen_key_test(screen_set& screens)
{
    return screens.window ? screens.live->window_key_test(screens.window) : dos_key_test();
}

int16_t screen_key_read(screen_set& screens)
{
    return screens.window ? screens.live->window_key_read(screens.window) : read_key_no_echo();
}

void screen_hold(screen_set& screens)
{
    if (screens.window)
        screens.live->window_hold(screens.window);
    if (screens.terminal)
        screens.live->terminal_hold(screens.terminal);
}

void screen_stop(screen_set& screens)
{
    if (screens.window)
        screens.live->window_stop(screens.window);
    if (screens.terminal)
        screens.live->terminal_stop(screens.terminal);
    screens.window = nullptr;
    screens.terminal = nullptr;
    screens.png = nullptr;
}
