#include "dos/temporary_file.h"

#include "dos/signal_cleanup.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

// The length of the directory part of `path`, with its closing "/"; 0 for
// the current directory.
static std::size_t directory_length_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// A member's output name is the part of its stored name after the last "\"
// and "/", so that a name holding a "\" is none that an archive's member can
// be extracted to; the random part makes it one that no other run guesses.
// The name is made in place, beside the directory of `final_name`.
static void make_temporary_name(std::string& name, const std::string& final_name, int attempt)
{
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
        // Still unlikely to be taken; a name that is gets another attempt.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        random = (static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(now.tv_nsec) ^
                  static_cast<uint64_t>(now.tv_sec) << 40) +
                 static_cast<uint64_t>(attempt);
    }
    static constexpr char prefix[] = ".kavrel\\";
    static constexpr char hex_digits[] = "0123456789abcdef";
    constexpr std::size_t digits = 16;
    const std::size_t directory = directory_length_of(final_name);
    name.assign(final_name, 0, directory);
    name.append(prefix, sizeof prefix - 1);
    name.resize(directory + sizeof prefix - 1 + digits);
    char* hex = name.data() + directory + sizeof prefix - 1;
    for (std::size_t i = 0; i < digits; ++i)
        hex[i] = hex_digits[(random >> (4 * (digits - 1 - i))) & 0xF];
}

bool temporary_file_create(temporary_file& file, const std::string& final_name)
{
    return temporary_file_create_at(file, AT_FDCWD, final_name);
}

// The directory that holds `path`, as a name that openat takes: "." for
// one without a directory part.
static std::string directory_of(const std::string& path)
{
    std::size_t length = directory_length_of(path);
    return length == 0 ? std::string(".") : path.substr(0, length);
}

// Gives `file` a temporary name beside its final one, known to the signal
// handler from the moment it exists: `make` makes something at the name it
// is given and says 0, or the errno (EEXIST: the name is taken, another is
// tried). 0, or the errno of the last attempt.
template <typename make_at_name>
static int take_temporary_name(temporary_file& file, make_at_name make)
{
    signal_cleanup_start();   // before the name exists that a signal must remove
    std::string name;
    int reason = EEXIST;
    for (int attempt = 0; attempt < 16 && reason == EEXIST; ++attempt) {
        make_temporary_name(name, file.final_name, attempt);
        reason = make(name);
    }
    if (reason == 0) {
        signal_cleanup_temporary(name, file.directory_fd);
        file.name = std::move(name);
    }
    return reason;
}

// A new, empty file under a temporary name: its descriptor, or -1 with
// errno set.
static int create_named(temporary_file& file)
{
    int fd = -1;
    int reason = take_temporary_name(file, [&](const std::string& name) {
        fd = openat(file.directory_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0666);
        return fd >= 0 ? 0 : errno;
    });
    if (reason != 0)
        errno = reason;
    return fd;
}

// Creates the temporary and opens its descriptor; the stream too when
// `with_stream`. An unnamed one is open for reading too, so that it can be
// copied out where it cannot be linked.
static bool create_temporary(temporary_file& file, int directory_fd, const std::string& final_name,
                             bool with_stream)
{
    file.stream = nullptr;
    file.descriptor = -1;
    file.name.clear();
    file.final_name = final_name;
    file.directory_fd = directory_fd;
    file.unnamed = false;
    if (file.unnamed_allowed) {
        file.descriptor =
            openat(directory_fd, directory_of(final_name).c_str(), O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, 0666);
        file.unnamed = file.descriptor >= 0;
    }
    if (!file.unnamed)   // not on this file system, or not here: a temporary name
        file.descriptor = create_named(file);
    if (file.descriptor < 0)
        return false;
    if (!with_stream)
        return true;
    file.stream = fdopen(file.descriptor, "wb");
    if (!file.stream) {
        int reason = errno;
        temporary_file_remove(file);
        errno = reason;
        return false;
    }
    return true;
}

bool temporary_file_create_at(temporary_file& file, int directory_fd, const std::string& final_name)
{
    return create_temporary(file, directory_fd, final_name, true);
}

bool temporary_file_open_at(temporary_file& file, int directory_fd, const std::string& final_name)
{
    return create_temporary(file, directory_fd, final_name, false);
}

// Closes what is open of the file: the stream, which closes its descriptor,
// or the descriptor alone. False with errno set when that fails.
static bool close_open_file(temporary_file& file)
{
    bool closed = true;
    if (file.stream)
        closed = std::fclose(file.stream) == 0;
    else if (file.descriptor >= 0)
        closed = close(file.descriptor) == 0;
    file.stream = nullptr;
    file.descriptor = -1;
    return closed;
}

bool temporary_file_close(temporary_file& file)
{
    if (!file.unnamed)
        return close_open_file(file);
    // Kept open for its link: only what the stream holds is written now.
    if (file.stream && std::fflush(file.stream) != 0)
        return false;
    return true;
}

// Links the unnamed file to `name` in its directory: 0, or the errno of the
// last way tried. Linking by the descriptor alone is refused with ENOENT to
// a process without CAP_DAC_READ_SEARCH on older kernels; the name under
// /proc links the same file wherever /proc is mounted.
static int link_unnamed(const temporary_file& file, const std::string& name)
{
    int reason = ENOENT;
    if (file.link_by_descriptor) {
        if (linkat(file.descriptor, "", file.directory_fd, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        reason = errno;
    }
    if (reason == ENOENT && file.link_by_proc) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", file.descriptor);
        if (linkat(AT_FDCWD, path, file.directory_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        reason = errno;
    }
    return reason;
}

// Writes the unnamed file's bytes to the named temporary open as `to`.
static bool copy_unnamed(int from, int to)
{
    uint8_t buffer[16384];
    for (off_t at = 0;;) {
        ssize_t got = pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t put = 0; put < got;) {
            ssize_t wrote = write(to, buffer + put, std::size_t(got - put));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            put += wrote;
        }
        at += got;
    }
}

// Gives the unnamed file a temporary name beside its final one and closes
// it, as if it had been made so: linked where the final name is taken (a
// file to be replaced), copied where it cannot be linked at all. False with
// errno set, everything then removed.
static bool name_unnamed(temporary_file& file, int link_reason)
{
    int reason = link_reason;
    if (link_reason == EEXIST)
        reason = take_temporary_name(file, [&](const std::string& name) { return link_unnamed(file, name); });
    if (reason != 0) {
        int copy = create_named(file);
        bool copied = copy >= 0 && copy_unnamed(file.descriptor, copy);
        reason = errno;
        if (copy >= 0 && close(copy) != 0 && copied) {
            copied = false;
            reason = errno;
        }
        if (!copied) {
            temporary_file_remove(file);
            errno = reason;
            return false;
        }
    }
    file.unnamed = false;
    if (!close_open_file(file)) {
        temporary_file_remove(file);
        return false;
    }
    return true;
}

bool temporary_file_rename(temporary_file& file)
{
    if (file.unnamed) {
        int reason = link_unnamed(file, file.final_name);
        if (reason == 0) {
            file.unnamed = false;
            return close_open_file(file);
        }
        if (!name_unnamed(file, reason))
            return false;
    }
    if (renameat(file.directory_fd, file.name.c_str(), file.directory_fd, file.final_name.c_str()) == 0) {
        signal_cleanup_temporary("", AT_FDCWD);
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
    close_open_file(file);   // an unnamed file is gone with its descriptor
    file.unnamed = false;
    if (!file.name.empty())
        unlinkat(file.directory_fd, file.name.c_str(), 0);
    signal_cleanup_temporary("", AT_FDCWD);
    file.name.clear();
    errno = reason;
}
