#include "tools/safe_output.h"

#include "dos/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

// The temporary is the one file of the run that a signal must remove: it
// is registered with the program's one signal registry before it exists, so
// that a signal between the two leaves nothing behind. A write past the file
// size limit fails with EFBIG instead of ending the run (SIGXFSZ ignored,
// which the registry leaves as it is): it is reported and removes the
// temporary like any failed write.
static void arm(const std::string& temporary)
{
    std::signal(SIGXFSZ, SIG_IGN);
    signal_cleanup_temporary(temporary, AT_FDCWD);
}

static void disarm()
{
    signal_cleanup_temporary("", AT_FDCWD);
}

static std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool safe_output_open(safe_output& output, const std::string& path)
{
    if (path.size() + 32 >= 4096) {   // the longest name the registry keeps
        errno = ENAMETOOLONG;
        return false;
    }
    output.path = path;
    const std::string directory = directory_of(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "/.lzhpack-%ld-%d.tmp", static_cast<long>(getpid()), attempt);
        std::string temporary = directory + suffix;
        // The handler must know the name before the file exists, so that a
        // signal between the two leaves nothing behind.
        arm(temporary);
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            output.fd = fd;
            output.temporary = temporary;
            return true;
        }
        disarm();
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes all the bytes, at `offset` when one is given, else where the file
// stands; false with errno set when a call fails or writes nothing.
static bool write_whole(int fd, std::optional<uint64_t> offset, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = offset ? pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(*offset))
                                 : write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        if (offset)
            *offset += static_cast<uint64_t>(written);
    }
    return true;
}

bool safe_output_write_at(safe_output& output, uint64_t offset, std::span<const uint8_t> bytes)
{
    return write_whole(output.fd, offset, bytes);
}

bool safe_output_write(safe_output& output, std::span<const uint8_t> bytes)
{
    return write_whole(output.fd, std::nullopt, bytes);
}

bool safe_output_commit(safe_output& output)
{
    int fd = output.fd;
    output.fd = -1;
    if (close(fd) != 0 || rename(output.temporary.c_str(), output.path.c_str()) != 0) {
        int saved = errno;
        unlink(output.temporary.c_str());
        disarm();
        errno = saved;
        return false;
    }
    disarm();
    return true;
}

void safe_output_abandon(safe_output& output)
{
    if (output.fd >= 0)
        close(output.fd);
    output.fd = -1;
    if (!output.temporary.empty())
        unlink(output.temporary.c_str());
    disarm();
}
