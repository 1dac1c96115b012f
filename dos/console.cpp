#include "dos/console.h"

#include "dos/signal_cleanup.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

static int16_t read_one_byte()
{
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return byte;
        if (got == 0 || errno != EINTR)
            return -1;
    }
}

// Puts the terminal into raw mode (one key, no echo), its settings kept in
// `saved` and in the signals' registry, which puts them back if a signal
// ends or stops the process meanwhile; false when standard input is no
// terminal.
static bool enter_raw_mode(termios& saved)
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    signal_cleanup_terminal_modes(&saved);
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return true;
}

static void leave_raw_mode(const termios& saved)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    signal_cleanup_terminal_modes(nullptr);
}

static int16_t read_terminal_key()
{
    termios saved{};
    if (!enter_raw_mode(saved))
        return read_one_byte();
    int16_t key = read_one_byte();
    leave_raw_mode(saved);
    return key;
}

// How long one key test waits for a key before it answers "none".
static constexpr int key_test_wait_ms = 100;

static int16_t test_terminal_key(int wait_ms)
{
    termios saved{};
    bool raw = enter_raw_mode(saved);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, wait_ms);
    if (raw)
        leave_raw_mode(saved);
    // Readable, hung up or closed: a key, or the end that the read reports.
    return ready != 0 ? 0xFF : 0;
}

// A terminal belongs to the program while its process group is the
// terminal's foreground one.
static bool terminal_in_background()
{
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp();
}

int16_t standard_input_key_test()
{
    return terminal_in_background() ? 0 : test_terminal_key(0);
}

int16_t standard_input_key_read()
{
    return terminal_in_background() ? -1 : read_terminal_key();
}

static int16_t (*attached_test)() = nullptr;
static int16_t (*attached_read)() = nullptr;

void console_attach_keys(int16_t (*test)(), int16_t (*read)())
{
    attached_test = test;
    attached_read = read;
}

static int16_t read_key()
{
    return attached_read ? attached_read() : read_terminal_key();
}

int16_t dos_key_test()
{
    return attached_test ? attached_test() : test_terminal_key(key_test_wait_ms);
}

int16_t read_key_echo()
{
    int16_t key = read_key();
    if (key >= 0) {
        std::fputc(key, stderr);
        std::fflush(stderr);
    }
    return key;
}

int16_t read_key_no_echo()
{
    return read_key();
}

void standard_descriptors_start()
{
    // One poll that does not wait tells all three: a closed descriptor comes
    // back as POLLNVAL. open takes the lowest free descriptor, which is the
    // closed one.
    pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (poll(standard, 3, 0) < 0)
        return;
    for (const pollfd& descriptor : standard) {
        if ((descriptor.revents & POLLNVAL) && open("/dev/null", O_RDONLY) != descriptor.fd)
            return;
    }
}

static bool is_control_byte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

const char* terminal_safe(std::FILE* stream, const char* text)
{
    if (!isatty(fileno(stream)))
        return text;
    static std::string shown;
    shown = text;
    for (char& c : shown) {
        if (is_control_byte(static_cast<unsigned char>(c)))
            c = '?';
    }
    return shown.c_str();
}

void output_failed(output_state& output)
{
    if (!output.failed)
        output.error = errno;
    output.failed = true;
}

void flush_standard_output(output_state& output)
{
    if (std::fflush(stdout) != 0)
        output_failed(output);
}

void report_output_failure(const output_state& output)
{
    std::fprintf(stderr, "kavrel: write error: %s\n", std::strerror(output.error));
}

void print_to(output_state& output, std::FILE* stream, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    if (written < 0 && stream == stdout)
        output_failed(output);
}

void put_to(output_state& output, std::FILE* stream, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout)
        output_failed(output);
}
