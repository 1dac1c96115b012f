#include "archive/walk.h"

#include "archive/member_header.h"
#include "archive/member_output.h"
#include "display/display.h"
#include "settings/selection.h"
#include "settings/settings.h"

#include "platform/console.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

static const char invalid_header_message[] = "  invalid file header -- skipping remainder of file\n";

// The member name: at most L bytes, no more than the header holds, ending at
// a NUL. A name length larger than the header allows is thus cut to what the
// header holds.
static void make_member_name(const member_header& header, char* name)
{
    std::size_t room = header.size > header_field::name ? header.size - header_field::name : 0;
    std::size_t length = std::min<std::size_t>(header.store[header_field::name_length], room);
    const uint8_t* stored = header.store + header_field::name;
    std::size_t n = 0;
    while (n < length && stored[n] != 0) {
        name[n] = static_cast<char>(stored[n]);
        ++n;
    }
    name[n] = '\0';
}

enum class header_read { ok, skip, end, invalid, short_read };

// Reads the size byte and the header behind it. The tests of the size byte
// and of the read are waived for a header that the "@" argument points at.
static header_read read_header(std::FILE* archive, member_header& header)
{
    bool pointed_at = direct_spec.header_offset != -1;
    int byte = std::fgetc(archive);
    if (std::feof(archive) || byte == EOF)
        return header_read::end;
    uint8_t size = static_cast<uint8_t>(byte);   // the size byte is tested unsigned
    if (!pointed_at && size == 0)
        return header_read::skip;   // also the 0 byte that closes an archive
    if (!pointed_at && (size < smallest_header_size || size > largest_header_size))
        return header_read::invalid;
    size = std::min(size, largest_header_size);

    header = member_header{};
    header.store[header_field::size] = static_cast<uint8_t>(byte);
    header.size = size;
    if (std::fread(header.store + 1, std::size_t{size} + 1, 1, archive) != 1 && !pointed_at)
        return header_read::short_read;
    return header_read::ok;
}

// The walk cannot go on in this archive: its message, one more failure.
static uint32_t abandon_archive(const char* message, uint32_t failures)
{
    print_to(member_message_stream(), "%s", message);
    return failures + 1;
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

// The next header starts right after this member's packed data; the stream
// stands at the data. Computed from the stored packed size, before any
// override, and in 64 bits: a huge or negative packed size must not wrap
// back into the archive.
static long long next_header_position(std::FILE* archive, const member_header& header)
{
    return static_cast<long long>(std::ftell(archive)) + header_i32(header, header_field::packed_size);
}

enum class next_header_seek { moved, backwards, past_end };

// Moves the stream to the next header. `backwards` when that would not move
// past the header just read: the walk would come back here forever.
// `past_end` when the next header would start beyond the end of the file:
// the archive is cut short inside the member's data. A header that starts
// exactly at the end is the end of an archive without its closing 0 byte.
static next_header_seek seek_next_header(std::FILE* archive, long header_start, long long next_header)
{
    if (direct_spec.data_offset != -1) {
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

// The member the walk stands at: listed or put out when it is selected.
// Returns its failures; `data_ended` tells whether it failed, and said so,
// because its data ended early.
static uint32_t visit_member(std::FILE* archive, member_header& header, const char* name,
                             const pattern_node* patterns, bool& data_ended)
{
    data_ended = false;
    bool selected = !direct_spec.name.empty() || member_selected(name, patterns);
    if (!selected)
        return 0;
    if (run_mode & run_list) {
        list_member(header, name);
        return 0;
    }
    uint32_t failed = output_member(archive, header, name);
    data_ended = output_data_ended();
    return failed;
}

// The members from the stream's position on; the failure count.
static uint32_t walk_members(std::FILE* archive, const pattern_node* patterns)
{
    uint32_t failures = 0;
    member_header header;
    char name[longest_member_name + 1];
    // Files sent by modem were padded with 0x1A bytes to whole blocks, and
    // 0x1A reads as a valid size byte. After the 0 byte that closes an
    // archive, a header whose checksum does not hold (or that the file cuts
    // short) is such padding, not a member. Archives written one after the
    // other into one file still walk on: their headers' checksums hold.
    bool after_end_byte = false;

    while (!std::feof(archive)) {
        long header_start = std::ftell(archive);
        header_read result = read_header(archive, header);
        if (result == header_read::end)
            break;
        if (result == header_read::skip) {
            after_end_byte = true;
            continue;
        }
        if (result == header_read::invalid)
            return abandon_archive(invalid_header_message, failures);
        bool padding = after_end_byte && (result == header_read::short_read || !header_checksum_ok(header));
        if (padding)
            break;
        if (result == header_read::short_read)
            return abandon_archive("  unexpected eof\n", failures);
        after_end_byte = false;

        make_member_name(header, name);
        long long next_header = next_header_position(archive, header);
        bool data_ended = false;
        failures += visit_member(archive, header, name, patterns, data_ended);
        next_header_seek moved = seek_next_header(archive, header_start, next_header);
        direct_spec_numbers_clear();   // the "@" numbers serve the first member only
        // The member the "@" name asked for was the last: where a next
        // header would be does not matter.
        if (!direct_spec.name.empty())
            break;
        if (moved == next_header_seek::backwards)
            return abandon_archive(invalid_header_message, failures);
        // A member cut short by the end of the file has already been counted.
        if (moved == next_header_seek::past_end)
            return data_ended ? failures : abandon_archive("  unexpected eof\n", failures);
    }
    return failures;
}

uint32_t walk_archive(std::FILE* archive, const pattern_node* patterns)
{
    if (direct_spec.header_offset != -1)
        std::fseek(archive, direct_spec.header_offset, SEEK_SET);
    uint32_t failures = walk_members(archive, patterns);
    // The last picture may still be showing (no key awaited); the screen
    // goes back to text, and the viewer knows that no picture mode is left.
    if (output_kind == output_pictures) {
        set_video_mode(3);
        current_video_mode = 0;
    }
    return failures;
}
