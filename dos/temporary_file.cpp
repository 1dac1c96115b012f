#include "dos/temporary_file.h"

#include "dos/signal_cleanup.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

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
static std::string temporary_name(const std::string& directory, int attempt)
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
    char name[40];
    std::snprintf(name, sizeof name, ".kavrel\\%016llx", static_cast<unsigned long long>(random));
    return directory + name;
}

bool temporary_file_create(temporary_file& file, const std::string& final_name)
{
    return temporary_file_create_at(file, AT_FDCWD, final_name);
}

bool temporary_file_create_at(temporary_file& file, int directory_fd, const std::string& final_name)
{
    file = temporary_file{};
    file.final_name = final_name;
    file.directory_fd = directory_fd;
    std::string directory = directory_of(final_name);
    signal_cleanup_start();   // before the file exists that a signal must remove
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporary_name(directory, attempt);
        int fd = openat(directory_fd, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        signal_cleanup_temporary(name, directory_fd);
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
    if (file.stream)
        std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.name.empty())
        unlinkat(file.directory_fd, file.name.c_str(), 0);
    signal_cleanup_temporary("", AT_FDCWD);
    file.name.clear();
    errno = reason;
}
