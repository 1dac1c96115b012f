#include "dos/dos_search.h"

#include "dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

// One part (name or extension). Characters after a "*" are never looked at,
// as in MS-DOS. The directory search's rules, for archive names; member
// names are matched by the program's own rules (settings/selection.cpp),
// which differ from these at "?" and at dots.
static bool part_matches(std::string_view pattern, std::string_view text)
{
    std::size_t t = 0;
    for (char p : pattern) {
        if (p == '*')
            return true;
        if (p == '?') {
            if (t < text.size())
                ++t;   // "?" also matches the end of the part
            continue;
        }
        if (t >= text.size() || dos_upper(text[t]) != dos_upper(p))
            return false;
        ++t;
    }
    return t == text.size();
}

static void split_at_last_dot(std::string_view s, std::string_view& base, std::string_view& extension)
{
    std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        base = s;
        extension = {};
    } else {
        base = s.substr(0, dot);
        extension = s.substr(dot + 1);
    }
}

bool dos_name_matches(std::string_view pattern, std::string_view name)
{
    std::string_view pattern_base, pattern_extension, name_base, name_extension;
    split_at_last_dot(pattern, pattern_base, pattern_extension);
    split_at_last_dot(name, name_base, name_extension);
    return part_matches(pattern_base, name_base) && part_matches(pattern_extension, name_extension);
}

static bool is_directory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int16_t find_first(std::string_view pattern, uint16_t attributes, find_record& record)
{
    record = find_record{};
    std::size_t cut = dos_directory_length(pattern);
    std::string_view directory_part = pattern.substr(0, cut);
    std::string_view name_pattern = pattern.substr(cut);

    std::string directory = host_path(directory_part);
    if (directory.empty())
        directory = ".";
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!dos_name_matches(name_pattern, name))
            continue;
        // Dot files stand for hidden files; "." and ".." are directories.
        bool hidden = name.front() == '.' && name != "." && name != "..";
        if (hidden && !(attributes & dos_attribute_hidden))
            continue;
        if (!(attributes & dos_attribute_directory) && is_directory(directory + "/" + std::string(name)))
            continue;
        record.names.emplace_back(name);
    }
    closedir(dir);
    std::sort(record.names.begin(), record.names.end());
    return find_next(record);
}

// A name whose matches are the names equal to it but for case. Without a
// "." a pattern also matches the same name with a "." after it, and a "."
// at the end matches the name without it ("ARC." finds "ARC").
static bool names_one_file(std::string_view name, uint16_t attributes)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return false;
    if (name.find_first_of("*?") != std::string_view::npos)
        return false;
    return name.front() != '.' || (attributes & dos_attribute_hidden);
}

int16_t find_first_named(std::string_view pattern, uint16_t attributes, find_record& record)
{
    std::size_t cut = dos_directory_length(pattern);
    std::string_view name = pattern.substr(cut);
    if (names_one_file(name, attributes)) {
        // The path the scan would test the entry under.
        std::string directory = host_path(pattern.substr(0, cut));
        if (directory.empty())
            directory = ".";
        struct stat st;
        if (stat((directory + "/" + std::string(name)).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            record = find_record{};
            record.names.emplace_back(name);
            return find_next(record);
        }
    }
    return find_first(pattern, attributes, record);
}

int16_t find_next(find_record& record)
{
    if (record.next >= record.names.size())
        return -1;
    record.name = record.names[record.next++];
    return 0;
}
