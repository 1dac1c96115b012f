/*
 * Looks for a member header from a reader's position on. find_header scans a block at a time for
 * the dash that opens a method name and hands each candidate to header_holds_at, which tests the
 * cheap signs first and the header's own checksum last. Where a header runs past the bytes held,
 * header_holds_here has the reader hold more until the answer is settled. The reader's position
 * marks how far the search has come, and on success it stands at the header found.
 */
#include "archive/header_search.h"

#include "archive/header_format.h"
#include "archive/header_levels.h"

#include <algorithm>
#include <cstring>

static bool letter_or_digit(uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool method_name_shape(std::span<const uint8_t> bytes)
{
    if (bytes.size() < header_field::method + method_length)
        return false;
    const uint8_t* m = bytes.data() + header_field::method;
    return m[0] == '-' && letter_or_digit(m[1]) && letter_or_digit(m[2]) && letter_or_digit(m[3]) && m[4] == '-';
}

// "-pms-" also fits the shape that method_name_shape accepts, so it has to be ruled out by name.
bool self_extractor_stub(std::span<const uint8_t> bytes)
{
    return bytes.size() >= header_field::method + method_length &&
           std::memcmp(bytes.data() + header_field::method, "-pms-", method_length) == 0;
}

// `length` is set only with needs_more and is then larger than bytes.size(), so each retry with
// that many bytes gets further. With `file_ends_here` set, a header that is cut short fails
// instead.
header_place header_holds_at(std::span<const uint8_t> bytes, bool file_ends_here, uint64_t& length)
{
    if (!method_name_shape(bytes) || self_extractor_stub(bytes))
        return header_place::fails;
    if (bytes.size() <= level_field::level)
        return file_ends_here ? header_place::fails : (length = level_field::level + 1, header_place::needs_more);
    if (header_level_of(bytes) > highest_header_level)
        return header_place::fails;
    header_extent extent;
    for (;;) {
        extent = header_extent_of(bytes, extent);
        if (extent.state == header_state::invalid)
            return header_place::fails;
        if (extent.state == header_state::complete)
            break;
        length = extent.length;
        return file_ends_here ? header_place::fails : header_place::needs_more;
    }
    // Cut to the extent, so that the member data behind the header stays out of the CRC. A level 2
    // or 3 header without a CRC extension passes with no sum checked.
    member_header header = parse_header(bytes.first(std::size_t(extent.length)));
    return header.header_ok ? header_place::holds : header_place::fails;
}

bool header_holds_here(archive_reader& reader)
{
    uint64_t length = level_field::level + 1;
    for (;;) {
        std::span<const uint8_t> held = archive_reader_hold(reader, std::size_t(length));
        header_place place = header_holds_at(held, held.size() < length, length);
        if (place != header_place::needs_more)
            return place == header_place::holds;
    }
}

// How many bytes the search holds at a time, beyond a header's first 21.
static constexpr std::size_t search_step = 16384;

std::optional<uint64_t> find_header(archive_reader& reader)
{
    const uint64_t start = archive_reader_position(reader);
    const uint64_t limit = start + header_search_reach;
    for (;;) {
        uint64_t here = archive_reader_position(reader);
        if (here >= limit)
            return std::nullopt;
        // The 21 extra bytes keep the level byte of the last offset in reach: 16383 + 20 = 16403,
        // within the 16405 held.
        std::size_t wanted = search_step + level_field::level + 1;
        std::span<const uint8_t> held = archive_reader_hold(reader, wanted);
        bool ends = held.size() < wanted;   // the file ends within these bytes
        if (held.size() <= header_field::method + method_length)
            return std::nullopt;
        // The offsets to try here: every one whose level byte is held, or
        // every one at the end of the file; none at or past the limit.
        std::size_t tried = ends ? held.size() : search_step;
        // The limit bounds where a header may start, not where it ends.
        tried = std::size_t(std::min<uint64_t>(tried, limit - here));
        const uint8_t* base = held.data();
        std::size_t at = 0;
        while (at < tried && at + header_field::method + method_length <= held.size()) {
            // A method name's first "-" stands at offset 2.
            std::size_t looked = std::min(tried - at, held.size() - at - header_field::method);
            const void* dash = std::memchr(base + at + header_field::method, '-', looked);
            if (!dash)
                break;
            // Steps back from the dash to the header's start: a dash at index 10 makes 8 the next
            // offset.
            at = std::size_t(static_cast<const uint8_t*>(dash) - base) - header_field::method;
            if (at >= tried)
                break;
            uint64_t length = 0;
            header_place place = header_holds_at(held.subspan(at), ends, length);
            if (place == header_place::holds) {
                archive_reader_move_to(reader, here + at);
                return here + at;
            }
            if (place == header_place::needs_more) {
                // A header longer than the bytes held: hold all of it there.
                archive_reader_move_to(reader, here + at);
                if (header_holds_here(reader))
                    return here + at;
                archive_reader_move_to(reader, here + at + 1);
                break;   // the bytes held have moved: look on from the next offset
            }
            ++at;
        }
        // Skips the block only if no candidate moved the reader; otherwise offsets after that
        // candidate would go untried. At the end of the file the next pass holds too little and
        // gives up.
        if (archive_reader_position(reader) == here)
            archive_reader_move_to(reader, here + tried);
    }
}
