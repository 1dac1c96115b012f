// A window as the PC's monitor. It follows the emulated card through the
// monitor hook, so that a picture is seen while it is drawn and a mode
// change as it happens, and it is the keyboard: the viewer's key test and
// key reads take the keys pressed in the window. Closing the window ends
// the program like "q".
#include "screen/backends.h"

#include "dos/console.h"
#include "pc/monitor.h"
#include "pc/renderer.h"
#include "dos/code_page_437.h"
#include "screen/screen.h"
#include "screen/window_layout.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

static SDL_Window* window = nullptr;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;   // the last frame shown, at the mode's resolution
static int texture_width = 0;
static int texture_height = 0;

// Keys pressed in the window and not yet read, as DOS would return them.
static uint8_t key_queue[16];
static unsigned keys_waiting = 0;
static unsigned key_head = 0;

// While a held picture is shown, the close ends the wait instead of the program.
static bool holding = false;
static bool closed_while_holding = false;
static bool closed = false;   // closed while no picture was held

// The X server went away (a logout, a dropped ssh tunnel): the window and
// its renderer are left as they are, for SDL would wait on the dead
// connection for ever while it closes them.
static bool display_gone = false;

// Redraws while the card is busy are at most this often apart.
static constexpr long redraw_interval_ms = 30;
static long last_redraw_ms = 0;
static bool redraw_pending = false;

static long coarse_clock_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

static void queue_key(uint8_t key)
{
    if (keys_waiting == std::size(key_queue))
        return;   // a full keyboard buffer drops the key, as the BIOS did
    key_queue[(key_head + keys_waiting++) % std::size(key_queue)] = key;
}

static uint8_t next_key()
{
    uint8_t key = key_queue[key_head];
    key_head = (key_head + 1) % std::size(key_queue);
    --keys_waiting;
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

static void queue_text(const char* text)
{
    const auto* byte = reinterpret_cast<const unsigned char*>(text);
    while (*byte) {
        char32_t code_point = *byte++;
        int continuation = code_point >= 0xF0 ? 3 : code_point >= 0xE0 ? 2 : code_point >= 0xC0 ? 1 : 0;
        if (continuation)
            code_point &= 0x3F >> continuation;
        for (; continuation > 0 && (*byte & 0xC0) == 0x80; --continuation)
            code_point = (code_point << 6) | (*byte++ & 0x3F);
        queue_key(code_page_437_code(code_point));
    }
}

// Keys that type no text: Enter, Esc, Backspace, Tab and the control
// letters give their ASCII codes; a function, cursor or editing key is one
// key with code 0 (where DOS gave 0 and then the scan code).
static void queue_key_press(const SDL_Keysym& key)
{
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: queue_key(13); return;
    case SDLK_ESCAPE: queue_key(27); return;
    case SDLK_BACKSPACE: queue_key(8); return;
    case SDLK_TAB: queue_key(9); return;
    default: break;
    }
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        queue_key(static_cast<uint8_t>(key.sym - SDLK_a + 1));
        return;
    }
    bool modifier = key.sym == SDLK_LSHIFT || key.sym == SDLK_RSHIFT || key.sym == SDLK_LCTRL ||
                    key.sym == SDLK_RCTRL || key.sym == SDLK_LALT || key.sym == SDLK_RALT ||
                    key.sym == SDLK_LGUI || key.sym == SDLK_RGUI || key.sym == SDLK_CAPSLOCK ||
                    key.sym == SDLK_NUMLOCKCLEAR || key.sym == SDLK_SCROLLLOCK || key.sym == SDLK_MODE;
    if ((key.sym & SDLK_SCANCODE_MASK) && !modifier)
        queue_key(0);
}

static void present()
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    picture_rect place = window_picture_rect(texture_width, texture_height, output_width, output_height);
    if (texture && place.width > 0) {
        SDL_SetTextureScaleMode(texture, place.whole_pixels ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect target{place.x, place.y, place.width, place.height};
        SDL_RenderCopy(renderer, texture, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
}

// A frame into the texture and onto the window.
static void show(const screen_frame& frame)
{
    redraw_pending = false;
    last_redraw_ms = coarse_clock_ms();
    if (frame.width == 0 || frame.height == 0 || !frame.rgb)
        return;
    if (!texture || texture_width != frame.width || texture_height != frame.height) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                    frame.height);
        texture_width = texture ? frame.width : 0;
        texture_height = texture ? frame.height : 0;
    }
    if (texture)
        SDL_UpdateTexture(texture, nullptr, frame.rgb, frame.width * 3);
    present();
}

// The card's screen as it is now.
static void redraw()
{
    show(render_screen());
}

static void handle_event(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        if (!holding)
            closed = true;
        else
            closed_while_holding = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            present();
        break;
    case SDL_TEXTINPUT: queue_text(event.text.text); break;
    case SDL_KEYDOWN: queue_key_press(event.key.keysym); break;
    default: break;
    }
}

static void handle_waiting_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
}

// The monitor hook: called after every change of the card, so it only looks
// at a coarse clock unless a redraw is due.
static void card_changed()
{
    redraw_pending = true;
    if (coarse_clock_ms() - last_redraw_ms < redraw_interval_ms)
        return;
    redraw();
    handle_waiting_events();
}

// The keys come from the window and from standard input: a terminal's
// keys, or the bytes and then the end of a pipe or a file, so that a script
// that starts the viewer with a display is never left waiting. A key found
// on standard input is read from there next.
static bool input_key_waiting = false;

// Standard input is looked at between short sleeps on the window's events.
static constexpr int event_wait_ms = 20;

static void wait_for_events()
{
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, event_wait_ms)) {
        handle_event(event);
        handle_waiting_events();
    }
}

static bool key_waiting()
{
    if (keys_waiting == 0 && !input_key_waiting)
        input_key_waiting = standard_input_key_test() != 0;
    return keys_waiting > 0 || input_key_waiting;
}

// The DOS key test on the window: sleeps on the window's events for up to a
// tenth of a second, then says whether a key is waiting.
static int16_t window_key_test()
{
    if (closed)
        return 0xFF;   // the end of input, which the next read reports
    if (redraw_pending)
        redraw();
    for (int slept_ms = 0; slept_ms < 100 && !closed && !key_waiting(); slept_ms += event_wait_ms)
        wait_for_events();
    return closed || key_waiting() ? 0xFF : 0;
}

static int16_t window_key_read()
{
    if (closed)
        return -1;
    if (redraw_pending)
        redraw();
    while (!closed && !key_waiting())
        wait_for_events();
    if (closed)
        return -1;
    if (keys_waiting > 0)
        return next_key();
    input_key_waiting = false;
    return standard_input_key_read();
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

// What the program does when the display goes away: end the run.
static void (*end_on_display_lost)() = nullptr;

// Xlib calls this when the connection to the X server breaks, at any read
// or write of it, and ends the process itself if it returns.
static int display_closed(Display*)
{
    display_gone = true;
    std::fputs("kavrel: the window's display closed\n", stderr);
    if (end_on_display_lost)
        end_on_display_lost();
    return 0;   // Xlib ends the process itself
}

static void watch_the_display()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        XSetIOErrorHandler(display_closed);
}

static bool fail(bool quiet, const char* what)
{
    if (!quiet)
        std::fprintf(stderr, "kavrel: cannot open a window: %s: %s\n", what, SDL_GetError());
    window_screen_stop();
    return false;
}

bool window_screen_start(bool quiet, const screen_displays* displays, void (*display_lost)())
{
    end_on_display_lost = display_lost;
    if (window)
        return true;   // named twice in the list: one window
    // Ctrl-C in the terminal that started the program still ends it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* drivers = display_drivers(*displays);
    if (drivers && !*drivers) {
        if (!quiet)
            std::fputs("kavrel: cannot open a window: no display\n", stderr);
        return false;
    }
    if (drivers)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (!quiet)
            std::fprintf(stderr, "kavrel: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back on drivers that draw into memory: a
    // window there is seen by no one and its keys never come.
    if (!shows_on_a_display(SDL_GetCurrentVideoDriver())) {
        if (!quiet)
            std::fputs("kavrel: cannot open a window: no display\n", stderr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return false;
    }
    int width = 640, height = 480;
    initial_size(width, height);
    window = SDL_CreateWindow("kavrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE);
    if (!window)
        return fail(quiet, "window");
    watch_the_display();
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return fail(quiet, "renderer");
    keys_waiting = key_head = 0;
    input_key_waiting = false;
    holding = closed_while_holding = closed = false;
    SDL_StartTextInput();
    redraw();
    present();
    monitor_attach(card_changed);
    console_attach_keys(window_key_test, window_key_read);
    return true;
}

void window_screen_picture(const screen_frame& frame)
{
    show(frame);
    handle_waiting_events();
}

void window_screen_hold()
{
    if (!window || closed)
        return;
    holding = true;
    // The picture shown last may be no rendering of the card (a PCX picture
    // as its file holds it): it stays unless the card has changed since.
    if (redraw_pending)
        redraw();
    else
        present();
    while (!closed_while_holding && window_key_test() == 0) {
    }
    holding = false;
}

void window_screen_stop()
{
    monitor_attach(nullptr);
    console_attach_keys(nullptr, nullptr);
    if (display_gone)
        return;
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texture_width = texture_height = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

bool window_screen_closed()
{
    return closed;
}
