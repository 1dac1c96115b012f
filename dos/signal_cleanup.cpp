// The registry lives at file scope because a signal handler can reach
// nothing else. Every entry is written with its flag cleared first and set
// last, so that the handler never reads half of one.
#include "dos/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

struct signal_registry {
    char temporary_name[4096] = {};
    volatile std::sig_atomic_t temporary_directory = AT_FDCWD;   // the name is relative to it
    volatile std::sig_atomic_t temporary_kept = 0;
    termios terminal_modes{};
    volatile std::sig_atomic_t terminal_modes_kept = 0;
    std::atomic<const char*> screen_text{nullptr};
    struct sigaction stop_action_before {};   // while SIGTSTP is caught
    bool stop_caught = false;
    bool installed = false;   // the handlers are in
};
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads it");

static signal_registry registry;

// Default action: the process ends (with or without a core file). SIGKILL
// cannot be caught; the real-time signals are added by signal_cleanup_start.
static constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
};

static void clean_up_and_reraise(int signal_number)
{
    if (registry.terminal_modes_kept) {
        tcsetattr(STDIN_FILENO, TCSANOW, &registry.terminal_modes);
        registry.terminal_modes_kept = 0;
    }
    if (signal_number != SIGTSTP) {   // a stopped process goes on later with its files
        if (const char* text = registry.screen_text.load()) {
            ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
            (void)ignored;
        }
        if (registry.temporary_kept)
            unlinkat(registry.temporary_directory, registry.temporary_name, 0);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

static struct sigaction cleaning_action()
{
    struct sigaction action {};
    action.sa_handler = clean_up_and_reraise;
    sigemptyset(&action.sa_mask);
    return action;
}

// Each handler goes in with the call that tells the one before it, and the
// one before is put back when it was not the default: a signal ignored at
// the start stays ignored, and one that the program around these functions
// catches for itself (a test harness's timer) stays its own. The signals
// are held meanwhile, so that none arrives between the two calls.
static void catch_signal(int signal_number, const struct sigaction& action)
{
    struct sigaction previous {};
    if (sigaction(signal_number, &action, &previous) != 0)
        return;
    bool was_default = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
    if (!was_default)
        sigaction(signal_number, &previous, nullptr);
}

// The handlers go in when there is first something to clean up, so that a
// run that writes no file and leaves the terminal alone (a list, a typed
// member) spends no system calls on them.
void signal_cleanup_start()
{
    if (registry.installed)
        return;
    registry.installed = true;
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    struct sigaction action = cleaning_action();
    for (int signal_number : ending_signals)
        catch_signal(signal_number, action);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        catch_signal(signal_number, action);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void signal_cleanup_temporary(const std::string& name, int directory_fd)
{
    signal_cleanup_start();
    registry.temporary_kept = 0;
    if (name.empty() || name.size() >= sizeof registry.temporary_name)
        return;
    registry.temporary_directory = directory_fd;
    std::memcpy(registry.temporary_name, name.c_str(), name.size() + 1);
    registry.temporary_kept = 1;
}

// SIGTSTP is caught only while the terminal is raw: at other times the stop
// needs nothing put back. Ignored, it stays ignored.
void signal_cleanup_terminal_modes(const termios* saved)
{
    signal_cleanup_start();
    registry.terminal_modes_kept = 0;
    if (saved) {
        registry.terminal_modes = *saved;
        registry.terminal_modes_kept = 1;
    }
    if (saved && !registry.stop_caught) {
        struct sigaction action = cleaning_action();
        registry.stop_caught = sigaction(SIGTSTP, nullptr, &registry.stop_action_before) == 0 &&
                               registry.stop_action_before.sa_handler != SIG_IGN &&
                               sigaction(SIGTSTP, &action, nullptr) == 0;
    } else if (!saved && registry.stop_caught) {
        sigaction(SIGTSTP, &registry.stop_action_before, nullptr);
        registry.stop_caught = false;
    }
}

void signal_cleanup_screen_text(const char* text)
{
    signal_cleanup_start();
    registry.screen_text.store(text);
}
