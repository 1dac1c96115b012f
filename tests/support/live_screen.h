// What the tests of the live screens look through: an X server of their
// own with screenshots, keys and a window close sent the way a desktop
// sends them, RGB images and PNG files, and a terminal multiplexer whose
// screen can be read back.
#pragma once

#include "tests/support/png_file.h"
#include "tests/support/scratch.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

bool write_png(const std::string& path, const rgb_image& image);

// One pixel as 0xRRGGBB.
inline uint32_t rgb_at(const rgb_image& image, int x, int y)
{
    const uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// An Xvfb server on a display number it picks itself, so that tests can run
// side by side; stopped by the destructor.
struct x_server {
    int pid = -1;
    std::string display;   // ":N"
    ~x_server();
};

// Starts the server with one screen of the given size; empty on success,
// else why it cannot run here.
std::string start_x_server(x_server& server, int width, int height);

// Runs an X client (xdotool, xwd ...) from PATH on the server, with a time limit.
run_result run_x_client(const x_server& server, const std::vector<std::string>& command);

// The window named `title`, once it is mapped; 0 when none appears in time.
unsigned long wait_for_window(const x_server& server, const std::string& title);

// The whole screen, read with xwd.
bool take_screenshot(const x_server& server, rgb_image& image);

// What a window manager does when the window's close button is pressed:
// WM_DELETE_WINDOW through WM_PROTOCOLS.
bool close_window(const x_server& server, unsigned long window);

// A tmux server of the test's own, with one session whose window has a
// fixed size and runs `shell_command` through sh.
struct tmux_session {
    std::string socket;
    ~tmux_session();
};

std::string start_tmux(tmux_session& session, int columns, int rows, const std::string& shell_command);
run_result run_tmux(const tmux_session& session, const std::vector<std::string>& command);

// The pane as it shows now; `escapes` keeps the colours as SGR sequences,
// `history` adds the lines that have scrolled off above.
std::string capture_pane(const tmux_session& session, bool escapes, bool history = false);

// How long a test waits at most for what it looks for on a live screen, and
// the time limit of the X and tmux clients it runs: long enough for a
// machine of two cores, loaded, running the sanitizer build (a wait ends as
// soon as its condition holds).
constexpr int screen_wait_s = 60;

void pause_ms(int ms);

// Checks `done` every `step_ms` until it holds, for at most `limit_s`
// seconds of the clock (however long each check takes); whether it held.
template <typename Condition>
bool wait_until(Condition done, int limit_s = screen_wait_s, int step_ms = 50)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pause_ms(step_ms);
    }
}

// Waits until `done` holds for the pane's plain text with its history, for
// at most `limit_s` seconds; the last capture is left in `screen`.
template <typename Condition>
bool wait_for_pane(const tmux_session& session, Condition done, std::string& screen,
                   int limit_s = screen_wait_s);

// Waits until `path` exists, for at most `limit_s` seconds.
bool wait_for_file(const std::string& path, int limit_s = screen_wait_s);

// The processor time a running process has used so far, user and system,
// in milliseconds; -1 when it is gone.
long cpu_time_ms(int pid);

// The first child of a process (the program a pane's shell runs); -1 when
// it has none.
int first_child(int pid);

template <typename Condition>
bool wait_for_pane(const tmux_session& session, Condition done, std::string& screen, int limit_s)
{
    return wait_until(
        [&] {
            screen = capture_pane(session, false, true);
            return done(screen);
        },
        limit_s);
}
