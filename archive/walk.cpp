#include "archive/walk.h"

#include "archive/header_format.h"
#include "archive/member_header.h"
#include "settings/selection.h"
#include "settings/settings.h"

#include "dos/console.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

static const char invalid_header_message[] = "  invalid file header -- skipping remainder of file\n";

enum class header_read { ok, skip, end, invalid, short_read };

static std::size_t read_archive(void* archive, uint8_t* into, std::size_t wanted)
{
    return std::fread(into, 1, wanted, static_cast<std::FILE*>(archive));
}

// A header that the "@" argument points at is taken as the walk always took
// a level-0 header there: no test of its size byte, a size above 98 read as
// 98, and a read that falls short goes on with the bytes there were. A
// header of level 1 to 3 there is read with its usual tests.
static bool read_pointed_level0(std::FILE* archive, std::vector<uint8_t>& bytes)
{
    std::size_t wanted = level_field::level + 1;
    std::size_t had = bytes.size();
    bytes.resize(wanted);
    bytes.resize(had + read_archive(archive, bytes.data() + had, wanted - had));
    uint8_t level = header_level_of(bytes);
    if (level >= 1 && level <= highest_header_level)
        return false;
    std::size_t length = std::size_t{std::min(bytes[header_field::size], largest_header_size)} + uncounted_bytes;
    had = bytes.size();
    if (had > length) {
        // Read ahead for the level: the header ends before it.
        std::fseek(archive, -static_cast<long>(had - length), SEEK_CUR);
        bytes.resize(length);
    } else if (had < length) {
        bytes.resize(length);
        bytes.resize(had + read_archive(archive, bytes.data() + had, length - had));
    }
    return true;
}

// Reads the header at the stream's position; `bytes` holds what was read.
static header_read read_header(std::FILE* archive, std::vector<uint8_t>& bytes, member_header& header,
                               const direct_member_spec& direct)
{
    bool pointed_at = direct.header_offset != -1;
    int byte = std::fgetc(archive);
    if (std::feof(archive) || byte == EOF)
        return header_read::end;
    if (!pointed_at && byte == 0)
        return header_read::skip;   // also the 0 byte that closes an archive
    bytes.assign(1, static_cast<uint8_t>(byte));
    if (pointed_at && read_pointed_level0(archive, bytes)) {
        header = parse_header(bytes);
        header.data_offset = bytes.size();   // where the stream stands, also after a short read
        return header_read::ok;
    }
    header_bytes_read result = read_header_bytes(bytes, read_archive, archive);
    if (result == header_bytes_read::invalid)
        return header_read::invalid;
    if (result == header_bytes_read::cut)
        return header_read::short_read;
    header = parse_header(bytes);
    return header_read::ok;
}

// Transfer padding after the closing 0 byte: 0x1A bytes read as a size
// byte in range and a level no archiver wrote.
static bool padding_bytes(const std::vector<uint8_t>& bytes)
{
    uint8_t size = bytes[header_field::size];
    return size >= smallest_header_size && size <= largest_header_size &&
           header_level_of(bytes) > highest_header_level;
}

// The walk cannot go on in this archive: its message, one more failure.
static walk_result abandon_archive(const char* message, uint32_t failures, const run_settings& options,
                                   const member_input& input)
{
    walk_result result{failures + 1, std::nullopt};
    if (!print_member_message(options, input.archive_path, "%s", message))
        result.stop = run_stop{standard_output_failure_status};
    return result;
}

// The length of the archive file, or the largest position when it cannot
// be told.
static long long archive_length(std::FILE* archive)
{
    struct stat st;
    if (fstat(fileno(archive), &st) != 0 || !S_ISREG(st.st_mode))
        return LLONG_MAX;
    return st.st_size;
}

// The next header starts right after this member's packed data. Computed
// from the stored packed size, before any override, and in 64 bits: a huge
// or negative packed size must not wrap back into the archive.
static long long next_header_position(long header_start, const member_header& header)
{
    return static_cast<long long>(header_start) + static_cast<long long>(header.data_offset) + header.packed_size;
}

enum class next_header_seek { moved, backwards, past_end };

// Moves the stream to the next header. `backwards` when that would not move
// past the header just read: the walk would come back here forever.
// `past_end` when the next header would start beyond the end of the file:
// the archive is cut short inside the member's data. A header that starts
// exactly at the end is the end of an archive without its closing 0 byte.
static next_header_seek seek_next_header(std::FILE* archive, long header_start, long long next_header,
                                         const direct_member_spec& direct)
{
    if (direct.data_offset != -1) {
        // The member's data was sought elsewhere: the walk goes on one byte
        // before wherever the stream stands now.
        std::fseek(archive, -1, SEEK_CUR);
        return next_header_seek::moved;
    }
    if (next_header <= header_start)
        return next_header_seek::backwards;
    if (next_header > archive_length(archive))
        return next_header_seek::past_end;
    std::fseek(archive, static_cast<long>(next_header), SEEK_SET);
    return next_header_seek::moved;
}

// The member the walk stands at: listed or handed to the sink when it is
// selected.
static member_result visit_member(member_entry& member, const member_place& place, const run_settings& options,
                                  const member_sink& sink)
{
    bool selected = !member.direct.name.empty() || member_selected(member.name, options.selection);
    if (!selected)
        return {};
    if (member.direct.name.empty())
        mark_matching_patterns(member.name, options.selection, member.input.patterns_matched);
    if (options.action == run_action::list) {
        member_result listed;
        bool written = options.json_list ? list_member_json(member.header, place)
                                         : list_member(member.header, member.name, options);
        if (!written)
            listed.stop = run_stop{standard_output_failure_status};
        return listed;
    }
    // A directory entry (or a link, from some Unix archivers) has no data:
    // no link is ever made, and nothing is typed or shown; only the
    // extractor that recreates the tree makes its directory.
    if (member.header.method == "-lhd-" && !makes_directories(options))
        return {};
    member_result result = sink.take(sink.state, member, options);
    member_input_finish(member.input);
    return result;
}

// The members from the stream's position on.
static walk_result walk_members(member_input& input, const run_settings& options, const member_sink& sink)
{
    std::FILE* archive = input.archive;
    uint32_t failures = 0;
    direct_member_spec direct = options.direct;
    member_header header;
    std::vector<uint8_t> bytes;
    // Files sent by modem were padded with 0x1A bytes to whole blocks, and
    // 0x1A reads as a valid size byte. After the 0 byte that closes an
    // archive, a header whose checksum does not hold (or that the file cuts
    // short) is such padding, not a member. Archives written one after the
    // other into one file still walk on: their headers' checksums hold.
    bool after_end_byte = false;
    uint64_t header_index = 0;   // of the headers read, for the JSON list

    while (!std::feof(archive)) {
        long header_start = std::ftell(archive);
        header_read result = read_header(archive, bytes, header, direct);
        if (result == header_read::end)
            break;
        if (result == header_read::skip) {
            after_end_byte = true;
            continue;
        }
        if (result == header_read::invalid)
            return after_end_byte && padding_bytes(bytes)
                       ? walk_result{failures, std::nullopt}
                       : abandon_archive(invalid_header_message, failures, options, input);
        bool padding = after_end_byte && (result == header_read::short_read || !header.header_ok);
        if (padding)
            break;
        if (result == header_read::short_read)
            return abandon_archive("  unexpected eof\n", failures, options, input);
        after_end_byte = false;

        long long next_header = next_header_position(header_start, header);
        const std::string name = header.name;   // member output may change the header's sizes, never its name
        member_entry member{header, name.c_str(), input, direct};
        member_place place{input.archive_path, header_index++, static_cast<uint64_t>(header_start)};
        member_result visited = visit_member(member, place, options, sink);
        failures += visited.failed;
        if (visited.stop)
            return {failures, visited.stop};
        next_header_seek moved = seek_next_header(archive, header_start, next_header, direct);
        direct = direct_numbers_cleared(direct);   // the "@" numbers serve the first member only
        // The member the "@" name asked for was the last: where a next
        // header would be does not matter.
        if (!direct.name.empty())
            break;
        if (moved == next_header_seek::backwards)
            return abandon_archive(invalid_header_message, failures, options, input);
        // A member cut short by the end of the file has already been counted.
        if (moved == next_header_seek::past_end)
            return visited.data_ended ? walk_result{failures, std::nullopt}
                                      : abandon_archive("  unexpected eof\n", failures, options, input);
    }
    return {failures, std::nullopt};
}

walk_result walk_archive(member_input& input, const run_settings& options, const member_sink& sink)
{
    if (options.direct.header_offset != -1)
        std::fseek(input.archive, options.direct.header_offset, SEEK_SET);
    return walk_members(input, options, sink);
}
