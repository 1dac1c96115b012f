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

// Creates the temporary and opens its descriptor; the stream too when
// `with_stream`.
static bool create_temporary(temporary_file& file, int directory_fd, const std::string& final_name,
                             bool with_stream)
{
    file.stream = nullptr;
    file.descriptor = -1;
    file.name.clear();
    file.final_name = final_name;
    file.directory_fd = directory_fd;
    signal_cleanup_start();   // before the file exists that a signal must remove
    std::string name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        make_temporary_name(name, final_name, attempt);
        int fd = openat(directory_fd, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        signal_cleanup_temporary(name, directory_fd);
        file.descriptor = fd;
        file.name = std::move(name);
        if (!with_stream)
            return true;
        file.stream = fdopen(fd, "wb");
        if (!file.stream) {
            int reason = errno;
            temporary_file_remove(file);
            errno = reason;
            return false;
        }
        return true;
    }
    return false;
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
    return close_open_file(file);
}

bool temporary_file_rename(temporary_file& file)
{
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
    close_open_file(file);
    if (!file.name.empty())
        unlinkat(file.directory_fd, file.name.c_str(), 0);
    signal_cleanup_temporary("", AT_FDCWD);
    file.name.clear();
    errno = reason;
}
