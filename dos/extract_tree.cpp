/*
 * Opens or makes directories one component at a time, and checks and timestamps names inside them.
 * A stored path is first split into parts, which tree_directory_open walks down from the target's
 * descriptor; the descriptor it returns can then serve the entry check and the time setting. Only
 * the user's own target goes by ordinary path lookup. Failures travel in errno, so it is saved
 * before a call that could change it.
 */
#include "dos/extract_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

static bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

static bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Each missing directory of the user's path is made in turn, as "mkdir -p"
// does; one that is there already is no error.
static bool make_parents(const std::string& directory)
{
    // Starting at 1 keeps a leading "/" from giving an empty prefix; "a/b" makes "a" at 1, then
    // "a/b" at 3.
    for (std::size_t at = 1; at <= directory.size(); ++at) {
        if (at < directory.size() && directory[at] != '/')
            continue;
        std::string prefix = directory.substr(0, at);
        // EEXIST also covers a plain file in the way; the next mkdir or the caller's final open
        // then fails with ENOTDIR.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

int extract_target_open(const std::string& directory)
{
    if (directory.empty())
        return AT_FDCWD;
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    if (!make_parents(directory))
        return -1;
    return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void extract_directory_close(int directory_fd)
{
    // AT_FDCWD is negative, so this one test passes over both it and -1.
    if (directory_fd >= 0)
        close(directory_fd);
}

std::vector<std::string> member_path_parts(std::string_view stored_path)
{
    // A drive names no place under the target.
    if (stored_path.size() >= 2 && stored_path[1] == ':' && is_letter(stored_path[0]))
        stored_path.remove_prefix(2);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A ".." is dropped, not resolved: "C:\A\..\B.TXT" gives "A" and "B.TXT".
    while (start <= stored_path.size()) {
        std::size_t end = start;
        while (end < stored_path.size() && !is_separator(stored_path[end]))
            ++end;
        std::string_view part = stored_path.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..")
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

static constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One part under its parent: opened, or made and then opened. A link in
// its place fails with ELOOP and a file with ENOTDIR; neither is gone
// through.
static int open_part(int parent_fd, const std::string& part)
{
    int fd = openat(parent_fd, part.c_str(), directory_flags);
    if (fd < 0 && errno == ENOTDIR) {
        // The system says ENOTDIR for a link too: tell the two apart.
        struct stat st;
        bool link = fstatat(parent_fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        errno = link ? ELOOP : ENOTDIR;
        return -1;
    }
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // EEXIST means the directory appeared since the first open; the second open still refuses a
    // link or file there.
    if (mkdirat(parent_fd, part.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    return openat(parent_fd, part.c_str(), directory_flags);
}

tree_directory tree_directory_open(int target_fd, std::span<const std::string> parts)
{
    tree_directory result;
    // The walk closes each parent as it descends, so it starts from a descriptor of its own and
    // leaves the caller's target_fd open.
    int fd = AT_FDCWD == target_fd ? openat(AT_FDCWD, ".", directory_flags) : dup(target_fd);
    if (fd < 0) {
        result.error = errno;
        result.blocked = ".";
        return result;
    }
    for (const std::string& part : parts) {
        result.blocked += result.blocked.empty() ? part : "/" + part;
        int next = open_part(fd, part);
        // Saved first because close may overwrite errno.
        int error = errno;
        close(fd);
        if (next < 0) {
            result.error = error;
            return result;
        }
        fd = next;
    }
    result.fd = fd;
    result.blocked.clear();
    return result;
}

static bool same_file(const struct stat& st, std::FILE* keep)
{
    struct stat kept;
    // Device and inode together identify the file, so another hard link to the archive is
    // recognised too.
    return keep && fstat(fileno(keep), &kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino;
}

extract_entry extract_entry_at(int directory_fd, const std::string& name, std::FILE* keep)
{
    struct stat st;
    if (fstatat(directory_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? extract_entry::none : extract_entry::other;
    if (S_ISDIR(st.st_mode))
        return extract_entry::directory;
    if (!S_ISREG(st.st_mode) || same_file(st, keep))
        return extract_entry::other;
    return extract_entry::regular_file;
}

bool extract_set_time_at(int directory_fd, const std::string& name, std::time_t when)
{
    // The first element is the access time, the second the modification time in whole seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (name.empty())
        return futimens(directory_fd, times) == 0;
    return utimensat(directory_fd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
