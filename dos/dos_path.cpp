#include "dos/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

static bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

static bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return dos_upper(x) == dos_upper(y); });
}

static bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `component` but for case; the
// first in byte order when several do. Empty when there is none.
static std::string find_without_case(const std::string& directory, std::string_view component)
{
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return {};
    std::vector<std::string> hits;
    while (dirent* entry = readdir(dir)) {
        if (same_letters(entry->d_name, component))
            hits.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (hits.empty())
        return {};
    return *std::min_element(hits.begin(), hits.end());
}

static std::string join(const std::string& directory, std::string_view name)
{
    if (directory.empty())
        return std::string(name);
    if (directory.back() == '/')
        return directory + std::string(name);
    return directory + "/" + std::string(name);
}

// A loop of its own: find_last_of looks each byte up in the set with a
// library call.
std::size_t dos_name_offset(std::string_view dos_path)
{
    std::size_t offset = dos_path.size();
    while (offset > 0 && !is_separator(dos_path[offset - 1]))
        --offset;
    return offset;
}

std::size_t dos_directory_length(std::string_view dos_path)
{
    std::size_t cut = dos_path.find_last_of("\\/:");
    return cut == std::string_view::npos ? 0 : cut + 1;
}

std::string host_path(std::string_view dos_path)
{
    // A bare name (that of every file extracted without --tree) is itself.
    if (std::none_of(dos_path.begin(), dos_path.end(), [](char c) { return is_separator(c) || c == ':'; }))
        return std::string(dos_path);
    // A drive letter and its colon name the current directory.
    if (dos_path.size() >= 2 && dos_path[1] == ':' &&
        ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') || (dos_path[0] >= 'a' && dos_path[0] <= 'z')))
        dos_path.remove_prefix(2);

    std::string result;
    if (!dos_path.empty() && is_separator(dos_path.front()))
        result = "/";

    std::size_t start = 0;
    while (start <= dos_path.size()) {
        std::size_t end = start;
        while (end < dos_path.size() && !is_separator(dos_path[end]))
            ++end;
        std::string_view component = dos_path.substr(start, end - start);
        bool last = end >= dos_path.size();
        if (last) {
            // The name itself, as typed; a path ending in a separator keeps it,
            // so that such a name still fails to open as a file.
            if (component.empty() && !result.empty() && result.back() != '/')
                result += '/';
            else
                result = join(result, component);
            break;
        }
        if (!component.empty()) {
            std::string typed = join(result, component);
            if (!exists(typed) && component != "." && component != "..") {
                std::string found = find_without_case(result, component);
                if (!found.empty())
                    typed = join(result, found);
            }
            result = typed;
        }
        start = end + 1;
    }
    return result;
}

std::FILE* dos_fopen_regular(std::string_view dos_path)
{
    // Opened without waiting, so that a FIFO cannot block before it is
    // told apart from a file.
    int fd = open(host_path(dos_path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    std::FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

static bool same_file(const struct stat& st, std::FILE* keep)
{
    struct stat kept;
    return keep && fstat(fileno(keep), &kept) == 0 && kept.st_dev == st.st_dev && kept.st_ino == st.st_ino;
}

dos_entry dos_output_entry(std::string_view dos_path, std::FILE* keep)
{
    struct stat st;
    if (lstat(host_path(dos_path).c_str(), &st) != 0)
        return errno == ENOENT ? dos_entry::none : dos_entry::other;
    if (!S_ISREG(st.st_mode) || same_file(st, keep))
        return dos_entry::other;
    return dos_entry::regular_file;
}

