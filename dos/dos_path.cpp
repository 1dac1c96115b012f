#include "dos/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

static bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

static bool same_letters(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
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
    // readdir promises no order, so taking the smallest name makes the choice repeatable: "GAMES"
    // wins over "Games".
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

// The top bit of each byte of the word that equals `byte`, and no other:
// XORed with it those bytes are 0, and a byte v is 0 exactly when
// ((v & 7Fh) + 7Fh) | v has its top bit clear (no carry crosses a byte).
static uint64_t bytes_equal(uint64_t word, uint8_t byte)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t low7 = ones * 0x7F;
    uint64_t v = word ^ (ones * byte);
    return ~(((v & low7) + low7) | v) & (ones << 7);
}

// Eight bytes at a time from the end, the last separator the highest byte
// that matches; a word that would start before the path starts at it,
// overlapping bytes already found to hold none. A path shorter than eight
// is a loop of its own: find_last_of looks each byte up in the set with a
// library call.
std::size_t dos_name_offset(std::string_view dos_path)
{
    const char* at = dos_path.data();
    std::size_t end = dos_path.size();
    if (end < 8) {
        while (end > 0 && !is_separator(at[end - 1]))
            --end;
        return end;
    }
    for (;;) {
        std::size_t start = end >= 8 ? end - 8 : 0;
        uint64_t word;
        std::memcpy(&word, at + start, sizeof word);
        uint64_t found = bytes_equal(word, '\\') | bytes_equal(word, '/');
        if (found)
            return start + static_cast<std::size_t>(63 - std::countl_zero(found)) / 8 + 1;
        if (start == 0)
            return 0;
        end = start;
    }
}

// For "C:a.lzh" this gives 2, where dos_name_offset gives 0.
std::size_t dos_directory_length(std::string_view dos_path)
{
    std::size_t cut = dos_path.find_last_of("\\/:");
    return cut == std::string_view::npos ? 0 : cut + 1;
}

// Whether the path holds a "\", "/" or ":", eight bytes at a time; the last
// load ends with the path, overlapping the one before, and a path shorter
// than eight is two overlapping loads of half its width or less (the bytes
// a shorter load leaves 0 equal none of the three).
static bool holds_path_syntax(std::string_view path)
{
    const char* at = path.data();
    const std::size_t size = path.size();
    auto load = [](const char* from, std::size_t width) {
        uint64_t word = 0;
        std::memcpy(&word, from, width);
        return word;
    };
    auto syntax = [](uint64_t word) {
        return (bytes_equal(word, '\\') | bytes_equal(word, '/') | bytes_equal(word, ':')) != 0;
    };
    if (size >= 8) {
        for (std::size_t offset = 0; offset + 8 < size; offset += 8)
            if (syntax(load(at + offset, 8)))
                return true;
        return syntax(load(at + size - 8, 8));
    }
    if (size >= 4)
        return syntax(load(at, 4)) || syntax(load(at + size - 4, 4));
    if (size >= 2)
        return syntax(load(at, 2)) || syntax(load(at + size - 2, 2));
    return size == 1 && syntax(load(at, 1));
}

std::string host_path(std::string_view dos_path)
{
    std::string path;
    host_path_into(dos_path, path);
    return path;
}

void host_path_into(std::string_view dos_path, std::string& into)
{
    // A bare name (that of every file extracted without --tree) is itself.
    if (!holds_path_syntax(dos_path)) {
        into.resize(dos_path.size());   // as long as the last: no call
        if (!dos_path.empty())
            std::memcpy(into.data(), dos_path.data(), dos_path.size());
        return;
    }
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
    into = std::move(result);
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
    // The check is made on the open descriptor, so it holds for the very file that is read.
    // F_SETFL with 0 then clears O_NONBLOCK.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    // After fdopen succeeds the stream owns the descriptor, so it is closed here only when there
    // is no stream.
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

