// A window as the PC's monitor. It follows the emulated card through the
// monitor hook, so that a picture is seen while it is drawn and a mode
// change as it happens, and it is the keyboard: the viewer's key test and
// key reads take the keys pressed in the window. Closing the window ends
// the program like "q".
#include "screens/backends.h"

#include "dos/code_page_437.h"
#include "pc/renderer.h"
#include "screens/live_screens.h"
#include "screens/screen.h"
#include "screens/window_layout.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

// The window's state, made by its start and handed back to the program.
struct window_screen {
    const live_screens_host* host = nullptr;   // the program's functions and machine
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;   // the last frame shown, at the mode's resolution
    int texture_width = 0;
    int texture_height = 0;

    // Keys pressed in the window and not yet read, as DOS would return them.
    uint8_t key_queue[16] = {};
    unsigned keys_waiting = 0;
    unsigned key_head = 0;
    // A key found on standard input, which is read from there next.
    bool input_key_waiting = false;

    // While a held picture is shown, the close ends the wait instead of the program.
    bool holding = false;
    bool closed_while_holding = false;
    bool closed = false;   // closed while no picture was held

    // The X server went away (a logout, a dropped ssh tunnel): the window and
    // its renderer are left as they are, for SDL would wait on the dead
    // connection for ever while it closes them.
    int (*error_handler_before)(Display*, XErrorEvent*) = nullptr;   // Xlib's, or SDL's
    bool display_gone = false;

    long last_redraw_ms = 0;
    bool redraw_pending = false;
};

// Redraws while the card is busy are at most this often apart.
static constexpr long redraw_interval_ms = 30;

static long coarse_clock_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

static void queue_key(window_screen& w, uint8_t key)
{
    if (w.keys_waiting == std::size(w.key_queue))
        return;   // a full keyboard buffer drops the key, as the BIOS did
    w.key_queue[(w.key_head + w.keys_waiting++) % std::size(w.key_queue)] = key;
}

static uint8_t next_key(window_screen& w)
{
    uint8_t key = w.key_queue[w.key_head];
    w.key_head = (w.key_head + 1) % std::size(w.key_queue);
    --w.keys_waiting;
    return key;
}

// The code page 437 byte of a typed character, so that an accented letter
// arrives as the PC keyboard's code for it; 0 for a character it lacks.
static uint8_t code_page_437_code(char32_t code_point)
{
    if (code_point < 0x80)
        return static_cast<uint8_t>(code_point);
    for (unsigned code = 0x80; code < 256; ++code)
        if (code_page_437[code] == code_point)
            return static_cast<uint8_t>(code);
    return 0;
}

static void queue_text(window_screen& w, const char* text)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    while (*byte) {
        char32_t code_point = *byte++;
        int continuation = code_point >= 0xF0 ? 3 : code_point >= 0xE0 ? 2 : code_point >= 0xC0 ? 1 : 0;
        if (continuation)
            code_point &= 0x3F >> continuation;
        for (; continuation > 0 && (*byte & 0xC0) == 0x80; --continuation)
            code_point = (code_point << 6) | (*byte++ & 0x3F);
        queue_key(w, code_page_437_code(code_point));
    }
}

// Keys that type no text: Enter, Esc, Backspace, Tab and the control
// letters give their ASCII codes; a function, cursor or editing key is one
// key with code 0 (where DOS gave 0 and then the scan code).
static void queue_key_press(window_screen& w, const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: queue_key(w, 13); return;
    case SDLK_ESCAPE: queue_key(w, 27); return;
    case SDLK_BACKSPACE: queue_key(w, 8); return;
    case SDLK_TAB: queue_key(w, 9); return;
    default: break;
    }
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        queue_key(w, static_cast<uint8_t>(key.sym - SDLK_a + 1));
        return;
    }
    bool modifier = key.sym == SDLK_LSHIFT || key.sym == SDLK_RSHIFT || key.sym == SDLK_LCTRL ||
                    key.sym == SDLK_RCTRL || key.sym == SDLK_LALT || key.sym == SDLK_RALT ||
                    key.sym == SDLK_LGUI || key.sym == SDLK_RGUI || key.sym == SDLK_CAPSLOCK ||
                    key.sym == SDLK_NUMLOCKCLEAR || key.sym == SDLK_SCROLLLOCK || key.sym == SDLK_MODE;
    if ((key.sym & SDLK_SCANCODE_MASK) && !modifier)
        queue_key(w, 0);
}

static void present(window_screen& w)
{
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(w.renderer, &output_width, &output_height);
    picture_rect place = window_picture_rect(w.texture_width, w.texture_height, output_width, output_height);
    if (w.texture && place.width > 0) {
        SDL_SetTextureScaleMode(w.texture, place.whole_pixels ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect target{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &target);
    }
    SDL_RenderPresent(w.renderer);
}

// A frame into the texture and onto the window.
static void show(window_screen& w, const screen_frame& frame)
{
    w.redraw_pending = false;
    w.last_redraw_ms = coarse_clock_ms();
    if (frame.width == 0 || frame.height == 0 || !frame.rgb)
        return;
    if (!w.texture || w.texture_width != frame.width || w.texture_height != frame.height) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      frame.width, frame.height);
        w.texture_width = w.texture ? frame.width : 0;
        w.texture_height = w.texture ? frame.height : 0;
    }
    if (w.texture)
        SDL_UpdateTexture(w.texture, nullptr, frame.rgb, frame.width * 3);
    present(w);
}

// The card's screen as it is now.
static void redraw(window_screen& w)
{
    show(w, w.host->render_screen(w.host->machine));
}

static void handle_event(window_screen& w, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        if (!w.holding)
            w.closed = true;
        else
            w.closed_while_holding = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            present(w);
        break;
    case SDL_TEXTINPUT: queue_text(w, event.text.text); break;
    case SDL_KEYDOWN: queue_key_press(w, event.key.keysym); break;
    default: break;
    }
}

static void handle_waiting_events(window_screen& w)
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(w, event);
}

// The monitor hook: called after every change of the card, so it only looks
// at a coarse clock unless a redraw is due.
static void card_changed(void* screen)
{
    window_screen& w = *static_cast<window_screen*>(screen);
    w.redraw_pending = true;
    if (coarse_clock_ms() - w.last_redraw_ms < redraw_interval_ms)
        return;
    redraw(w);
    handle_waiting_events(w);
}

// The keys come from the window and from standard input: a terminal's
// keys, or the bytes and then the end of a pipe or a file, so that a script
// that starts the viewer with a display is never left waiting.

// Standard input is looked at between short sleeps on the window's events.
static constexpr int event_wait_ms = 20;

static void wait_for_events(window_screen& w)
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, event_wait_ms)) {
        handle_event(w, event);
        handle_waiting_events(w);
    }
}

static bool key_waiting(window_screen& w)
{
    if (w.keys_waiting == 0 && !w.input_key_waiting)
        w.input_key_waiting = w.host->standard_input_key_test() != 0;
    return w.keys_waiting > 0 || w.input_key_waiting;
}

// The DOS key test on the window: sleeps on the window's events for up to a
// tenth of a second, then says whether a key is waiting.
int16_t window_screen_key_test(window_screen* window)
{
    window_screen& w = *window;
    if (w.closed)
        return 0xFF;   // the end of input, which the next read reports
    if (w.redraw_pending)
        redraw(w);
    for (int slept_ms = 0; slept_ms < 100 && !w.closed && !key_waiting(w); slept_ms += event_wait_ms)
        wait_for_events(w);
    return w.closed || key_waiting(w) ? 0xFF : 0;
}

int16_t window_screen_key_read(window_screen* window)
{
    window_screen& w = *window;
    if (w.closed)
        return -1;
    if (w.redraw_pending)
        redraw(w);
    while (!w.closed && !key_waiting(w))
        wait_for_events(w);
    if (w.closed)
        return -1;
    if (w.keys_waiting > 0)
        return next_key(w);
    w.input_key_waiting = false;
    return w.host->standard_input_key_read();
}

// A window of 4:3 that leaves room for the desktop around it.
static void initial_size(int& width, int& height)
{
    static constexpr int sizes[][2] = {{1280, 960}, {960, 720}, {640, 480}};
    SDL_DisplayMode desktop;
    bool known = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
    for (const auto& size : sizes) {
        width = size[0];
        height = size[1];
        if (!known || (width * 10 <= desktop.w * 9 && height * 10 <= desktop.h * 9))
            return;
    }
}

// The video drivers to try: those of the displays the environment names (so
// that no other is tried and none complains), or whatever SDL_VIDEODRIVER
// asks for.
static const char* display_drivers(const screen_displays& displays)
{
    if (displays.video_driver_named)
        return nullptr;
    bool x11 = displays.x11, wayland = displays.wayland;
    return x11 && wayland ? "x11,wayland" : x11 ? "x11" : wayland ? "wayland" : "";
}

static bool shows_on_a_display(const char* driver)
{
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

// Xlib's handler of a broken connection takes no argument: the window that
// watches its display is kept here, the one state of the module at file
// scope. There is one window in a process.
static window_screen* watching_window = nullptr;

// Xlib calls this when the connection to the X server breaks, at any read
// or write of it, and ends the process itself if it returns.
static int display_closed(Display*)
{
    std::fputs("kavrel: the window's display closed\n", stderr);
    if (window_screen* w = watching_window) {
        w->display_gone = true;
        if (w->host->display_lost)
            w->host->display_lost(w->host->screens);
    }
    return 0;   // Xlib ends the process itself
}

// A request about a window that is already gone (SDL may still have one on
// its way when the window closes at "q") is answered with BadWindow, and
// Xlib's own handler would end the process with status 1. Such an answer
// harms nothing and is passed over; every other error goes to the handler
// there was before.
static int request_failed(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    window_screen* w = watching_window;
    return w && w->error_handler_before ? w->error_handler_before(display, error) : 0;
}

static void watch_the_display(window_screen& w)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11) {
        watching_window = &w;
        XSetIOErrorHandler(display_closed);
        w.error_handler_before = XSetErrorHandler(request_failed);
    }
}

static window_screen* fail(window_screen* w, bool quiet, const char* what)
{
    if (!quiet)
        std::fprintf(stderr, "kavrel: cannot open a window: %s: %s\n", what, SDL_GetError());
    window_screen_stop(w);
    return nullptr;
}

window_screen* window_screen_start(const live_screens_host* host, bool quiet, const screen_displays* displays)
{
    // Ctrl-C in the terminal that started the program still ends it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* drivers = display_drivers(*displays);
    if (drivers && !*drivers) {
        if (!quiet)
            std::fputs("kavrel: cannot open a window: no display\n", stderr);
        return nullptr;
    }
    if (drivers)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (!quiet)
            std::fprintf(stderr, "kavrel: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    // Without a display SDL falls back on drivers that draw into memory: a
    // window there is seen by no one and its keys never come.
    if (!shows_on_a_display(SDL_GetCurrentVideoDriver())) {
        if (!quiet)
            std::fputs("kavrel: cannot open a window: no display\n", stderr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return nullptr;
    }
    auto* w = new window_screen{};
    w->host = host;
    int width = 640, height = 480;
    initial_size(width, height);
    w->window = SDL_CreateWindow("kavrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE);
    if (!w->window)
        return fail(w, quiet, "window");
    watch_the_display(*w);
    w->renderer = SDL_CreateRenderer(w->window, -1, 0);
    if (!w->renderer)
        w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer)
        return fail(w, quiet, "renderer");
    SDL_StartTextInput();
    redraw(*w);
    present(*w);
    host->monitor_attach(host->machine, card_changed, w);
    return w;
}

void window_screen_picture(window_screen* window, const screen_frame& frame)
{
    show(*window, frame);
    handle_waiting_events(*window);
}

void window_screen_hold(window_screen* window)
{
    window_screen& w = *window;
    if (w.closed)
        return;
    w.holding = true;
    // The picture shown last may be no rendering of the card (a PCX picture
    // as its file holds it): it stays unless the card has changed since.
    if (w.redraw_pending)
        redraw(w);
    else
        present(w);
    while (!w.closed_while_holding && window_screen_key_test(window) == 0) {
    }
    w.holding = false;
}

// A window whose display has gone is left as it is (see display_gone) and
// not freed: the process is ending.
void window_screen_stop(window_screen* window)
{
    window_screen& w = *window;
    w.host->monitor_attach(w.host->machine, nullptr, nullptr);
    if (w.display_gone)
        return;
    if (watching_window == window)
        watching_window = nullptr;
    if (w.texture)
        SDL_DestroyTexture(w.texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    if (w.window)
        SDL_DestroyWindow(w.window);
    delete window;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool window_screen_closed(const window_screen* window)
{
    return window->closed;
}
