// The registry lives at file scope because a signal handler can reach
// nothing else. Every field is written with the signal's flag cleared
// first and set last, so that the handler never reads half of one.
#include "dos/signal_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

static char temporary_name[4096];
static volatile std::sig_atomic_t temporary_kept = 0;
static termios terminal_modes;
static volatile std::sig_atomic_t terminal_modes_kept = 0;
static std::atomic<const char*> screen_text{nullptr};
static struct sigaction stop_action_before;   // while SIGTSTP is caught
static bool stop_caught = false;
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads it");

// Default action: the process ends (with or without a core file). SIGKILL
// cannot be caught; the real-time signals are added by signal_cleanup_start.
static constexpr int ending_signals[] = {
    SIGHUP, SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
};

static void clean_up_and_reraise(int signal_number)
{
    if (terminal_modes_kept) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal_modes);
        terminal_modes_kept = 0;
    }
    if (signal_number != SIGTSTP) {   // a stopped process goes on later with its files
        if (const char* text = screen_text.load()) {
            ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
            (void)ignored;
        }
        if (temporary_kept)
            unlink(temporary_name);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static void catch_signal(int signal_number)
{
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = clean_up_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void signal_cleanup_start()
{
    for (int signal_number : ending_signals)
        catch_signal(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        catch_signal(signal_number);
}

void signal_cleanup_temporary(const std::string& name)
{
    temporary_kept = 0;
    if (name.empty() || name.size() >= sizeof temporary_name)
        return;
    std::memcpy(temporary_name, name.c_str(), name.size() + 1);
    temporary_kept = 1;
}

// SIGTSTP is caught only while the terminal is raw: at other times the stop
// needs nothing put back.
void signal_cleanup_terminal_modes(const termios* saved)
{
    terminal_modes_kept = 0;
    if (saved) {
        terminal_modes = *saved;
        terminal_modes_kept = 1;
    }
    if (saved && !stop_caught) {
        struct sigaction action {};
        action.sa_handler = clean_up_and_reraise;
        sigemptyset(&action.sa_mask);
        stop_caught = sigaction(SIGTSTP, nullptr, &stop_action_before) == 0 &&
                      stop_action_before.sa_handler != SIG_IGN && sigaction(SIGTSTP, &action, nullptr) == 0;
    } else if (!saved && stop_caught) {
        sigaction(SIGTSTP, &stop_action_before, nullptr);
        stop_caught = false;
    }
}

void signal_cleanup_screen_text(const char* text)
{
    screen_text.store(text);
}
