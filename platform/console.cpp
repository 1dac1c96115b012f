/*
 * Reads one key from standard input, with or without an echo to standard error. On a terminal,
 * line buffering and echo are off for just that read, then the saved settings and signal handlers
 * come back. The signal handler shares those settings and the raw flag, so a signal during the
 * wait also restores the terminal.
 */
#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

// The terminal's settings while a key is awaited in raw mode, so that a
// signal arriving meanwhile can put them back before the process ends.
static termios saved_terminal;
static volatile std::sig_atomic_t terminal_is_raw = 0;

static void restore_terminal()
{
    if (terminal_is_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
        terminal_is_raw = 0;
    }
}

static void restore_and_reraise(int signal_number)
{
    restore_terminal();
    // The signal is blocked while its handler runs, so the raised one takes its default action on
    // return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};

static int16_t read_one_byte()
{
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return byte;
        // An interrupted read is retried; end of input or another error gives -1.
        if (got == 0 || errno != EINTR)
            return -1;
    }
}

static int16_t read_key()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0)
        return read_one_byte();

    struct sigaction restore_action {};
    restore_action.sa_handler = restore_and_reraise;
    struct sigaction previous[std::size(caught_signals)];
    for (std::size_t i = 0; i < std::size(caught_signals); ++i)
        sigaction(caught_signals[i], &restore_action, &previous[i]);

    termios raw = saved_terminal;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set before the switch, so that a signal arriving between the two steps still restores the
    // settings.
    terminal_is_raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int16_t key = read_one_byte();
    restore_terminal();

    for (std::size_t i = 0; i < std::size(caught_signals); ++i)
        sigaction(caught_signals[i], &previous[i], nullptr);
    return key;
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
