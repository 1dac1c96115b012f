#include "dos/temporary_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The temporary being written, kept where a signal handler may read it: a
// fixed buffer, and a flag set only while the buffer holds a whole name.
static char name_on_signal[4096];
static volatile std::sig_atomic_t name_on_signal_set = 0;

static void keep_name_for_signals(const std::string& name)
{
    name_on_signal_set = 0;
    if (name.size() >= sizeof name_on_signal)
        return;
    std::memcpy(name_on_signal, name.c_str(), name.size() + 1);
    name_on_signal_set = 1;
}

void temporary_file_remove_on_signal()
{
    if (name_on_signal_set)
        unlink(name_on_signal);
}

// The directory part of `path`, with its closing "/"; empty for the current
// directory.
static std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A member's output name is the part of its stored name after the last "\"
// and "/", so that a name holding a "\" is none that an archive's member can
// be extracted to; the random part makes it one that no other run guesses.
static std::string temporary_name(const std::string& directory)
{
    static uint64_t count = 0;
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random)
        random = static_cast<uint64_t>(getpid()) << 32 ^ ++count;   // still unique within the run
    char name[40];
    std::snprintf(name, sizeof name, ".kavrel\\%016llx", static_cast<unsigned long long>(random));
    return directory + name;
}

bool temporary_file_create(temporary_file& file, const std::string& final_name)
{
    file = temporary_file{};
    file.final_name = final_name;
    std::string directory = directory_of(final_name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporary_name(directory);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        keep_name_for_signals(name);
        file.stream = fdopen(fd, "wb");
        file.name = name;
        if (!file.stream) {
            int reason = errno;
            close(fd);
            temporary_file_remove(file);
            errno = reason;
            return false;
        }
        return true;
    }
    return false;
}

bool temporary_file_close(temporary_file& file)
{
    if (!file.stream)
        return true;
    bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    return closed;
}

bool temporary_file_rename(temporary_file& file)
{
    if (rename(file.name.c_str(), file.final_name.c_str()) == 0) {
        name_on_signal_set = 0;
        file.name.clear();
        return true;
    }
    int reason = errno;
    temporary_file_remove(file);
    errno = reason;
    return false;
}

void temporary_file_remove(temporary_file& file)
{
    int reason = errno;
    if (file.stream)
        std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.name.empty())
        unlink(file.name.c_str());
    name_on_signal_set = 0;
    file.name.clear();
    errno = reason;
}

static constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

static void remove_and_reraise(int signal_number)
{
    temporary_file_remove_on_signal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void temporary_file_signals_start()
{
    // Each handler goes in with the call that tells the one before it, and
    // one that was ignored is put back. The signals are held meanwhile, so
    // that an ignored one cannot arrive between the two calls and end the
    // run: putting back SIG_IGN discards it.
    sigset_t removing, before;
    sigemptyset(&removing);
    for (int signal_number : removing_signals)
        sigaddset(&removing, signal_number);
    sigprocmask(SIG_BLOCK, &removing, &before);
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int signal_number : removing_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
            sigaction(signal_number, &previous, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
