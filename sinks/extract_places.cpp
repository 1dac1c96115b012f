#include "sinks/extract_places.h"

#include "dos/console.h"
#include "dos/dos_file_time.h"
#include "dos/dos_path.h"
#include "dos/extract_tree.h"
#include "dos/temporary_file.h"
#include "names/name_text.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

static std::string joined_parts(std::span<const std::string> parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += path.empty() ? part : "/" + part;
    return path;
}

// Why a directory could not be made, in words a reader of the message
// can act on.
static const char* directory_failure(int error)
{
    if (error == ENOTDIR || error == EEXIST)
        return "a file is in the way";
    if (error == ELOOP)
        return "a link is in the way";
    return std::strerror(error);
}

// terminal_safe shows one text at a time (its result is overwritten by the
// next call): the directory's name is kept before the member's is made.
static void report_directory(output_state& output, const tree_directory& opened, const std::string& shown)
{
    const std::string blocked = terminal_safe(stdout, opened.blocked.c_str());
    print_to(output, stdout, "could not create directory '%s' for '%s': %s\n", blocked.c_str(),
             terminal_safe(stdout, shown.c_str()), directory_failure(opened.error));
}

// The stored path as the disk names it: the member's text with each part
// in the locale's set, or the stored bytes when the run keeps them.
static std::string disk_path_of(const member_entry& member, const run_settings& options)
{
    if (!member.text)
        return member.name;
    return disk_name_of(member.text->path, locale_charset_for(options, member.text->path));
}

// The same as a view, made in `room` only where the locale's set differs
// from the text's UTF-8: the common case copies nothing.
static std::string_view disk_path_view(const member_entry& member, const run_settings& options,
                                       std::string& room)
{
    if (!member.text)
        return member.name;
    const std::string& locale_charset = locale_charset_for(options, member.text->path);
    if (locale_charset == "UTF-8")
        return member.text->path;
    room = disk_name_of(member.text->path, locale_charset);
    return room;
}

// The parts of the path made under the target, in the disk's names.
static std::vector<std::string> disk_parts_of(const member_entry& member, const run_settings& options)
{
    return member_path_parts(disk_path_of(member, options));
}

bool extract_place_of(extractor& state, const member_entry& member, const run_settings& options,
                      extract_place& place)
{
    place.directory_fd = state.target_fd;
    place.owned = false;
    if (!member.direct.name.empty()) {
        // The "@" name is the user's own, taken as given.
        place.shown = member.direct.name;
        place.name = state.target_fd == AT_FDCWD ? host_path(member.direct.name) : member.direct.name;
        return true;
    }
    std::string room;
    const std::string_view path = disk_path_view(member, options, room);
    // The bare name as a C string gives it: up to a NUL that a UTF-16 name
    // may hold.
    const std::string_view up_to_nul = path.substr(0, path.find('\0'));
    const std::string_view bare = up_to_nul.substr(dos_name_offset(up_to_nul));
    if (!options.tree) {
        // Written over the last member's: a name as long as the last is
        // made without a call to grow the string.
        place.shown.resize(bare.size());
        if (!bare.empty())
            std::memcpy(place.shown.data(), bare.data(), bare.size());
        host_path_into(bare, place.name);
        return true;
    }
    std::vector<std::string> parts = member_path_parts(path);
    place.shown = joined_parts(parts);
    place.name.clear();
    if (parts.empty() || bare.empty() || bare == "." || bare == "..")
        return true;   // the path ends as a directory's: no name to create, and the member fails as such
    place.name = parts.back();
    if (parts.size() == 1)
        return true;
    tree_directory opened =
        tree_directory_open(state.target_fd, std::span<const std::string>(parts).first(parts.size() - 1));
    if (opened.fd < 0) {
        report_directory(member.input.standard_output, opened, place.shown);
        return false;
    }
    place.directory_fd = opened.fd;
    place.owned = true;
    return true;
}

void extract_place_close(extract_place& place)
{
    if (place.owned)
        extract_directory_close(place.directory_fd);
    place.owned = false;
    place.directory_fd = AT_FDCWD;
}

void hint_directories(extractor& state, const member_entry& member, const run_settings& options)
{
    if (options.tree || state.directory_hint_given || !member.direct.name.empty())
        return;
    // The name as text, where the run reads one: a Shift_JIS name's second
    // byte may be 5Ch, which is no directory separator there.
    const char* name = member.text ? member.text->path.c_str() : member.name;
    if (dos_name_offset(name) == 0)
        return;
    state.directory_hint_given = true;
    std::fputs("kavrel: members have directories; --tree recreates them\n", stderr);
}

bool member_time_of(const member_header& header, std::time_t& when)
{
    when = static_cast<std::time_t>(header.unix_time);
    return header.unix_time_given || dos_local_time(header.dos_date, header.dos_time, when);
}

member_result make_directory_entry(extractor& state, member_entry& member, const run_settings& options)
{
    member_result result;
    if (std::strchr(member.name, '|'))
        return result;   // a link, which is never made
    std::vector<std::string> parts = disk_parts_of(member, options);
    std::string shown = joined_parts(parts);
    print_to(member.input.standard_output, stdout, "  %s [0]\n", terminal_safe(stdout, member.name));
    if (member.input.standard_output.failed || parts.empty())
        return result;   // the target itself
    tree_directory opened = tree_directory_open(state.target_fd, parts);
    if (opened.fd < 0) {
        result.failed = 1;
        report_directory(member.input.standard_output, opened, shown);
        return result;
    }
    extract_directory_close(opened.fd);
    std::time_t when = 0;
    if (member_time_of(member.header, when))
        state.made_directories.push_back(made_directory{std::move(parts), when});
    return result;
}

void extractor_archive_end(extractor& state)
{
    // Deepest first, though a directory's time changes with what is made
    // in it, not with the times set in it.
    for (auto made = state.made_directories.rbegin(); made != state.made_directories.rend(); ++made) {
        tree_directory opened = tree_directory_open(state.target_fd, made->parts);
        if (opened.fd < 0)
            continue;
        if (!extract_set_time_at(opened.fd, "", made->when))
            std::fprintf(stderr, "kavrel: cannot set the date of '%s': %s\n",
                         terminal_safe(stderr, joined_parts(made->parts).c_str()), std::strerror(errno));
        extract_directory_close(opened.fd);
    }
    state.made_directories.clear();
}

// "._NAME" for the last part of a path.
static std::string beside(const std::string& path, const char* separators)
{
    std::size_t cut = path.find_last_of(separators);
    cut = cut == std::string::npos ? 0 : cut + 1;
    return path.substr(0, cut) + "._" + path.substr(cut);
}

uint32_t write_apple_double(const extract_place& place, const mac_binary& header,
                            std::span<const uint8_t> resource_fork, std::FILE* archive, output_state& output)
{
    // macOS names it so on disks that have no forks; an existing one goes
    // with the file it belongs to.
    const std::string name = beside(place.name, "/");
    const std::string shown = beside(place.shown, "\\/");
    std::vector<uint8_t> bytes = apple_double_of(header, resource_fork);
    temporary_file file;
    extract_entry entry = extract_entry_at(place.directory_fd, name, archive);
    bool written = entry != extract_entry::other && entry != extract_entry::directory &&
                   temporary_file_create_at(file, place.directory_fd, name) &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size();
    if (!written) {
        temporary_file_remove(file);
        print_to(output, stdout, "could not create file '%s'\n", terminal_safe(stdout, shown.c_str()));
        return 1;
    }
    if (!temporary_file_close(file) || !temporary_file_rename(file)) {
        int error = errno;
        temporary_file_remove(file);
        print_to(output, stdout, "  write error -- %s: %s\n", terminal_safe(stdout, shown.c_str()),
                 std::strerror(error));
        return 1;
    }
    return 0;
}
