/*
 * Turns the command-line paths into the list of members to pack, reading metadata, directories and
 * link targets but no file contents. gather_inputs passes each argument to add_input, which runs
 * lstat, lets kind_allowed judge the type and has describe fill in times, attributes, size and
 * stored name. For a directory, paths_under then lists the tree and each sorted path takes the
 * same route. A refusal prints its reason and returns false, which travels straight up, so the
 * first one ends the run. The device and inode noted here let the writer check that it opens the
 * same file.
 */
#include "tools/pack_inputs.h"

#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "encoder/member_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

static bool refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "lzhpack: %s: %s\n", path.c_str(), why);
    return false;
}

struct dos_words {
    uint16_t time;
    uint16_t date;
};

// MS-DOS dates count years from 1980 in 7 bits, so 1980 to 2107; times keep
// seconds in 2-second steps.
static dos_words dos_words_from(std::time_t when)
{
    // MS-DOS stamps hold local time without a zone, hence localtime_r; its tm_year counts from
    // 1900.
    std::tm local{};
    // A time before 1980, or one that cannot be converted, becomes the earliest stamp: a file
    // dated 1970 gets 1980-01-01 00:00:00.
    if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980)
        return {dos_time_word(0, 0, 0), dos_date_word(1980, 1, 1)};
    if (local.tm_year + 1900 > 2107)
        return {dos_time_word(23, 59, 58), dos_date_word(2107, 12, 31)};
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;   // a leap second
    return {dos_time_word(local.tm_hour, local.tm_min, seconds),
            dos_date_word(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

// Level 2 stores the time as a 32-bit count of seconds since 1970.
static uint32_t unix_seconds(std::time_t when)
{
    // Negative times are caught first; cast to uint64_t they would be huge and end at UINT32_MAX
    // instead of 0.
    if (when < 0)
        return 0;
    if (static_cast<uint64_t>(when) > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(when);
}

// A leading "./" and a trailing "/" say nothing about the member and are
// left out.
static std::string cleaned_path(const std::string& path)
{
    std::string name = path;
    // Repeats for stacked prefixes and takes a run of slashes with the dot: "././/a/" becomes "a/"
    // here and "a" below. A bare "./" is too short for this loop and ends as ".", which add_input
    // looks for.
    while (name.size() > 2 && name[0] == '.' && name[1] == '/')
        name.erase(0, name.find_first_not_of('/', 1));
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

// Archives of the time separate directories with '\\'.
static std::string stored_name(const std::string& path)
{
    std::string name = cleaned_path(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// The path's parts between its "/".
static std::vector<std::string> parts_of(const std::string& path)
{
    std::vector<std::string> parts;
    // An empty path still gives one empty part, so the result is never empty and store_name may
    // call back() on it. At the last part end is npos, and substr takes the rest.
    for (std::size_t start = 0;;) {
        std::size_t end = path.find('/', start);
        parts.push_back(path.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The bytes the headers hold for the member's name, in the run's set.
static bool store_name(const std::string& path, const input_rules& rules, pack_source& source)
{
    std::vector<std::string> directory = parts_of(cleaned_path(path));
    std::string file;
    // A directory's parts all count as directory and its file name stays empty; a file d/e/f
    // splits into the parts d and e and the name f.
    if (source.kind != entry_kind::directory) {
        file = directory.back();
        directory.pop_back();
    }
    packed_name name = packed_name_of(directory, file, source.link_target, rules.names, rules.level);
    if (!name.refusal.empty()) {
        std::string why = name.refusal;
        // The hint is added only when the charset is what stands in the way.
        if (name.set_lacks_it)
            why += " (--names=CHARSET chooses the set)";
        return refuse(path, why.c_str());
    }
    source.stored = std::move(name.parts);
    source.system_id = name.system_id;
    return true;
}

// Why a name does not fit the level's header.
static const char* name_limit_text(uint8_t level)
{
    static_assert(max_name_bytes == 76 && level1_longest_name == 230, "the texts state the limits");
    if (level == 0)
        return "name longer than 76 bytes";
    if (level == 1)
        return "last part of the name longer than 230 bytes";
    return "name longer than a header holds";
}

// Fills input from one lstat result. The kind and the link target must be set before store_name,
// which uses both, and source_name_fits is asked only once the source is complete.
static bool describe(const std::string& path, const struct stat& status, const input_rules& rules,
                     pack_input& input)
{
    input.path = path;
    input.device = status.st_dev;
    input.inode = status.st_ino;
    pack_source& source = input.source;
    source.name = stored_name(path);
    dos_words stamp = dos_words_from(status.st_mtime);
    source.dos_time = stamp.time;
    source.dos_date = stamp.date;
    source.unix_time = unix_seconds(status.st_mtime);
    // The low 16 bits hold the file type along with the permissions: a regular file with mode 0644
    // gives octal 100644.
    source.unix_mode = static_cast<uint16_t>(status.st_mode & 0xFFFF);
    // The starting value for files and links; the directory branch replaces it, so a directory is
    // never marked read-only.
    source.attributes = dos_attribute_archive;
    if (!(status.st_mode & S_IWUSR))
        source.attributes |= dos_attribute_read_only;   // the owner cannot write
    if (S_ISDIR(status.st_mode)) {
        source.kind = entry_kind::directory;
        source.attributes = dos_attribute_directory;
    } else if (S_ISLNK(status.st_mode)) {
        source.kind = entry_kind::link;
        // The size from lstat can be 0 on some file systems or out of date by now, and readlink
        // cuts a long target without an error, so the buffer has 4096 bytes to spare. readlink
        // writes no closing null; the length it returns is what counts.
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 1 + 4096);
        ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return refuse(path, std::strerror(errno));
        source.link_target.assign(target.data(), static_cast<std::size_t>(length));
    } else {
        // Set for files alone; directories and links keep 0 and add nothing to the writer's total.
        input.size = static_cast<uint64_t>(status.st_size);
        if (input.size > largest_member_size(rules.level))
            return refuse(path, "4 GiB or larger, more than a level-0 or level-1 header holds (-l 2 holds it)");
    }
    if (!store_name(path, rules, source))
        return false;
    if (!source_name_fits(source, rules.level))
        return refuse(path, name_limit_text(rules.level));
    return true;
}

// What lstat says the path is; only files and directories are packed, and
// links when they are to be stored.
static bool kind_allowed(const std::string& path, const struct stat& status, const input_rules& rules)
{
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return true;
    if (S_ISLNK(status.st_mode))
        return rules.links ? true : refuse(path, "symbolic link, not followed (--links stores it as a link entry)");
    if (S_ISFIFO(status.st_mode))
        return refuse(path, "FIFO, not a regular file or a directory");
    if (S_ISSOCK(status.st_mode))
        return refuse(path, "socket, not a regular file or a directory");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return refuse(path, "device, not a regular file or a directory");
    return refuse(path, "not a regular file or a directory");
}

// The paths under a directory, at any depth, without following links.
static bool paths_under(const std::string& directory, std::vector<std::string>& paths)
{
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr)
        return refuse(directory, std::strerror(errno));
    std::vector<std::string> here;
    // readdir returns null at the end and on an error alike, and only errno tells them apart. It
    // is saved after the loop, before closedir can change it.
    errno = 0;
    while (dirent* entry = readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        here.push_back((directory.back() == '/' ? directory : directory + "/") + entry->d_name);
    }
    int failure = errno;
    // Closed before the recursion below, so a deep tree has only one directory stream open at a
    // time.
    closedir(stream);
    if (failure != 0)
        return refuse(directory, std::strerror(failure));
    for (const std::string& path : here) {
        paths.push_back(path);
        struct stat status {};
        // A failed lstat is passed over: the path is already listed, and add_input looks at it
        // again and reports a failure that lasts.
        if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && !paths_under(path, paths))
            return false;
    }
    return true;
}

// Appends the member for one path. It returns true without appending for a directory that gets no
// entry of its own: any directory at level 0, and "." at the other levels.
static bool add_input(const std::string& path, const input_rules& rules, std::vector<pack_input>& inputs)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return refuse(path, std::strerror(errno));
    if (!kind_allowed(path, status, rules))
        return false;
    // Level 0 has no directory entries: a directory stands for its files.
    if (S_ISDIR(status.st_mode) && (rules.level == 0 || stored_name(path) == "."))
        return true;
    pack_input input;
    if (!describe(path, status, rules, input))
        return false;
    inputs.push_back(std::move(input));
    return true;
}

// A path named twice gives two members, as nothing is merged. On false, inputs may still hold the
// members gathered before the refusal.
bool gather_inputs(const std::vector<std::string>& arguments, const input_rules& rules,
                   std::vector<pack_input>& inputs)
{
    for (const std::string& argument : arguments) {
        if (!add_input(argument, rules, inputs))
            return false;
        struct stat status {};
        if (lstat(argument.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        std::vector<std::string> under;
        if (!paths_under(argument, under))
            return false;
        // A directory sorts ahead of what is under it, being a prefix of those paths, but a
        // neighbour can come between: "a", "a.txt", "a/x", since '.' is one byte value below '/'.
        std::sort(under.begin(), under.end());   // std::string compares bytes as unsigned
        for (const std::string& path : under)
            if (!add_input(path, rules, inputs))
                return false;
    }
    return true;
}
