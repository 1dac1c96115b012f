/*
 * Drives live screens from outside, mostly through separate programs looked up in PATH, with Xlib
 * used directly only to ask a window to close. A server has to be started first: starting fills in
 * the display name or the socket path, and the later calls find their server by it. The start
 * functions return an empty string on success and a reason otherwise. Each server is stopped by
 * the destructor of its struct, which must therefore outlive the calls made on it.
 */
#include "tests/support/live_screen.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

long cpu_time_ms(int pid)
{
    std::string stat;
    try {
        bytes content = read_file("/proc/" + std::to_string(pid) + "/stat");
        stat.assign(content.begin(), content.end());
    } catch (const std::exception&) {
        return -1;
    }
    // After the command name in parentheses: state, then fields 4 to 13,
    // then utime and stime in clock ticks.
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return -1;
    // The search ran from the end because a command name may itself hold a ')'. Adding 2 steps
    // over the parenthesis and the space after it.
    std::istringstream fields(stat.substr(at + 2));
    std::string field;
    long user = 0, system = 0;
    // Eleven reads, for fields 3 to 13, leave the stream just before field 14, utime.
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    fields >> user >> system;
    // Ticks become milliseconds, multiplied first so that the division loses little: at 100 ticks
    // a second, 7 ticks give 70 ms.
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

// The kernel's list for the main thread is read, so children started by other threads do not
// appear.
int first_child(int pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    if (!file_exists(path))
        return -1;
    bytes content = read_file(path);
    std::istringstream children(std::string(content.begin(), content.end()));
    int child = -1;
    // On an empty list the read fails before it parses a number, so `child` keeps its -1.
    children >> child;
    return child;
}

bool wait_for_file(const std::string& path, int limit_s)
{
    return wait_until([&] { return file_exists(path); }, limit_s, 20);
}

bool write_png(const std::string& path, const rgb_image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows are packed without padding, as rgb_image
    // holds them.
    return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
}

// A program from PATH, as the shell would find it.
static std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path && *path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= directories.size();) {
        std::size_t end = directories.find(':', start);
        // The last directory has no ':' after it. In "/usr/bin:/bin" the second pass takes 13, the
        // length, as its end, and the next start, 14, ends the loop.
        if (end == std::string::npos)
            end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

x_server::~x_server()
{
    // The pid is -1 when no server was started or fork failed, and kill with -1 would signal every
    // process the user may signal. Waiting after the signal reaps the child, so no zombie stays
    // behind.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string start_x_server(x_server& server, int width, int height)
{
    std::string binary = find_program("Xvfb");
    if (binary.empty())
        return "Xvfb is not installed";
    int announce[2];
    if (pipe(announce) != 0)
        return "no pipe";
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server.pid = fork();
    if (server.pid == 0) {
        // -displayfd: the server takes the first free display number and
        // writes it to the descriptor once it accepts clients.
        close(announce[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::string fd = std::to_string(announce[1]);
        execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-cc", "4",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early shows as end of
    // file at once, instead of holding the read up until the deadline.
    close(announce[1]);
    // A server that never gets ready is not waited for without end.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(screen_wait_s);
    for (char c = 0; c != '\n';) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd ready{announce[0], POLLIN, 0};
        // Each byte gets only the time still left, so the limit covers the whole number rather
        // than starting again per byte.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
            read(announce[0], &c, 1) != 1)
            break;
        if (c != '\n')
            number += c;
    }
    close(announce[0]);
    if (number.empty())
        return "Xvfb did not start";
    server.display = ":" + number;
    return "";
}

run_result run_x_client(const x_server& server, const std::vector<std::string>& command)
{
    run_options options;
    options.environment = {"DISPLAY=" + server.display};
    options.time_limit_s = screen_wait_s;
    std::string binary = find_program(command.at(0));
    return run_program(binary.empty() ? command[0] : binary, {command.begin() + 1, command.end()}, "/",
                       options);
}

unsigned long wait_for_window(const x_server& server, const std::string& title)
{
    unsigned long window = 0;
    wait_until(
        [&] {
            run_result found = run_x_client(server, {"xdotool", "search", "--onlyvisible", "--name", title});
            // Several matches come one to a line, and stoul stops at the first line's end, so the
            // first window listed is taken.
            if (found.status == 0 && !found.out.empty())
                window = std::stoul(found.out);
            return window != 0;
        },
        screen_wait_s, 100);
    return window;
}

// XWD: a header of big-endian 32-bit fields, the window's name, the colour
// map, then the pixels row by row in the server's byte order.
static uint32_t xwd_field(const std::string& file, int index)
{
    // The index counts 32-bit fields, not bytes: field 4, the width, starts at byte 16.
    const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + index * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Counts the zero bits below the mask's lowest set bit: 0xFF00 gives 8. The test for a zero mask
// keeps the loop from running forever.
static int mask_shift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool take_screenshot(const x_server& server, rgb_image& image)
{
    run_result shot = run_x_client(server, {"xwd", "-root", "-silent"});
    const std::string& file = shot.out;
    // The fields read below end with number 19, at byte 80, so 100 bytes cover them all.
    if (shot.status != 0 || file.size() < 100)
        return false;
    uint32_t header_size = xwd_field(file, 0), bits_per_pixel = xwd_field(file, 11);
    uint32_t bytes_per_line = xwd_field(file, 12), byte_order = xwd_field(file, 7);
    uint32_t masks[3] = {xwd_field(file, 14), xwd_field(file, 15), xwd_field(file, 16)};
    uint32_t colours = xwd_field(file, 19);
    image.width = xwd_field(file, 4);
    image.height = xwd_field(file, 5);
    // Each colour map entry takes 12 bytes: a header of 160 bytes and 256 colours put the pixels
    // at 3232.
    std::size_t pixels = header_size + colours * 12;
    // 24-bit pixels come in three bytes or in four (xwd writes three when
    // the screen holds windows of more than one visual).
    std::size_t step = bits_per_pixel / 8;
    // Rows may be padded, so the size is checked, and rows are stepped over, by bytes_per_line
    // rather than by width times step.
    if ((step != 3 && step != 4) || file.size() < pixels + std::size_t(bytes_per_line) * image.height)
        return false;
    image.rgb.resize(std::size_t(image.width) * image.height * 3);
    for (std::size_t y = 0; y < image.height; ++y)
        for (std::size_t x = 0; x < image.width; ++x) {
            const auto* p =
                reinterpret_cast<const uint8_t*>(file.data()) + pixels + y * bytes_per_line + x * step;
            uint32_t value = 0;
            // Byte order 0 means the lowest byte comes first: 10 20 30 in hex becomes 0x302010,
            // and 0x102030 in the other order.
            for (std::size_t i = 0; i < step; ++i)
                value |= uint32_t(p[i]) << 8 * (byte_order == 0 ? i : step - 1 - i);
            uint8_t* out = &image.rgb[(y * image.width + x) * 3];
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = static_cast<uint8_t>((value & masks[channel]) >> mask_shift(masks[channel]));
        }
    return true;
}

// The message goes straight to the window's own client. True says only that it was sent, not that
// the program has closed the window, so a caller must wait for that separately.
bool close_window(const x_server& server, unsigned long window)
{
    Display* display = XOpenDisplay(server.display.c_str());
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

tmux_session::~tmux_session()
{
    // An empty socket means that no start got far enough to make a directory. The server is
    // stopped first, since it is reached through the socket that the removal deletes; the whole
    // parent directory goes with it.
    if (!socket.empty()) {
        run_tmux(*this, {"kill-server"});
        std::filesystem::remove_all(std::filesystem::path(socket).parent_path());
    }
}

run_result run_tmux(const tmux_session& session, const std::vector<std::string>& command)
{
    // The private socket keeps the session apart from any tmux server the user runs, and the empty
    // configuration keeps the user's settings from changing the screen.
    std::vector<std::string> args = {"-S", session.socket, "-f", "/dev/null"};
    args.insert(args.end(), command.begin(), command.end());
    run_options options;
    options.time_limit_s = screen_wait_s;
    std::string binary = find_program("tmux");
    return run_program(binary.empty() ? "tmux" : binary, args, "/", options);
}

std::string start_tmux(tmux_session& session, int columns, int rows, const std::string& shell_command)
{
    if (find_program("tmux").empty())
        return "tmux is not installed";
    // Set before tmux runs, so that the destructor removes the scratch directory even when the
    // start fails.
    session.socket = make_scratch_dir() + "/tmux";
    run_result started = run_tmux(session, {"new-session", "-d", "-x", std::to_string(columns), "-y",
                                            std::to_string(rows), "sh", "-c", shell_command});
    if (started.status != 0)
        return "tmux did not start: " + started.err;
    return "";
}

std::string capture_pane(const tmux_session& session, bool escapes, bool history)
{
    std::vector<std::string> command = {"capture-pane", "-p", "-N"};   // -N: with trailing spaces
    if (escapes)
        command.push_back("-e");
    // A start line of "-" means the beginning of the history; without it only the visible lines
    // are captured.
    if (history)
        command.insert(command.end(), {"-S", "-"});
    return run_tmux(session, command).out;
}
