#include "archive/walk.h"

#include "archive/header_format.h"
#include "archive/header_levels.h"
#include "archive/header_search.h"
#include "archive/list_lines.h"
#include "archive/mac_binary.h"
#include "decoder/member_cursor.h"
#include "settings/selection.h"
#include "settings/settings.h"

#include "dos/console.h"

#include <algorithm>
#include <span>
#include <string>

static const char invalid_header_message[] = "  invalid file header -- skipping remainder of file\n";

enum class header_read { ok, skip, end, invalid, short_read };

// A header that the "@" argument points at is taken as the walk always took
// a level-0 header there: no test of its size byte, a size above 98 read as
// 98, and a header that the end of the archive cuts short goes on with the
// bytes there are. A header of level 1 to 3 there is read with its usual
// tests. False for those.
static bool read_pointed_level0(archive_reader& reader, member_header& header)
{
    std::span<const uint8_t> held = archive_reader_hold(reader, level_field::level + 1);
    uint8_t level = header_level_of(held.first(std::min<std::size_t>(held.size(), level_field::level + 1)));
    if (level >= 1 && level <= highest_header_level)
        return false;
    std::size_t length = std::size_t{std::min(held[header_field::size], largest_header_size)} + uncounted_bytes;
    held = archive_reader_hold(reader, length);
    std::span<const uint8_t> bytes = held.first(std::min(held.size(), length));
    parse_header_into(bytes, header);
    header.data_offset = bytes.size();   // where the walk stands, also after a cut header
    archive_reader_move_to(reader, archive_reader_position(reader) + bytes.size());
    return true;
}

// Reads the header at the reader's position, from the reader's own bytes,
// asking for as many as header_extent_of says the header has. `first` shows
// the header's first bytes (for the padding test) while they are held.
static header_read read_header(archive_reader& reader, member_header& header, const direct_member_spec& direct,
                               std::span<const uint8_t>& first)
{
    bool pointed_at = direct.header_offset != -1;
    std::span<const uint8_t> held = archive_reader_hold(reader, 1);
    if (held.empty())
        return header_read::end;
    if (!pointed_at && held[0] == 0) {
        archive_reader_move_to(reader, archive_reader_position(reader) + 1);
        return header_read::skip;   // also the 0 byte that closes an archive
    }
    if (pointed_at && read_pointed_level0(reader, header))
        return header_read::ok;
    // Fewer than the 21 bytes up to the level at the end: a level-0 start.
    held = archive_reader_hold(reader, level_field::level + 1);
    header_extent extent;
    for (;;) {
        extent = header_extent_of(held, extent);
        first = held.first(std::min<std::size_t>(held.size(), level_field::level + 1));
        if (extent.state == header_state::invalid)
            return header_read::invalid;
        if (extent.state == header_state::complete)
            break;
        held = archive_reader_hold(reader, std::size_t(extent.length));
        if (held.size() < extent.length) {
            first = held.first(std::min<std::size_t>(held.size(), level_field::level + 1));
            return header_read::short_read;
        }
    }
    parse_header_into(held.first(std::size_t(extent.length)), header);
    archive_reader_move_to(reader, archive_reader_position(reader) + extent.length);
    return header_read::ok;
}

// Transfer padding after the closing 0 byte: 0x1A bytes read as a size
// byte in range and a level no archiver wrote.
static bool padding_bytes(std::span<const uint8_t> bytes)
{
    uint8_t size = bytes[header_field::size];
    return size >= smallest_header_size && size <= largest_header_size &&
           header_level_of(bytes) > highest_header_level;
}

// The one place where a failed standard output becomes the run's stop:
// its message, once, and status 255. Any other stop stands as it came.
static std::optional<run_stop> stop_after(const member_input& input, std::optional<run_stop> stop)
{
    if (!input.standard_output.failed)
        return stop;
    report_output_failure(input.standard_output);
    return run_stop{standard_output_failure_status};
}

// The walk cannot go on in this archive: its message, one more failure.
static walk_result abandon_archive(const char* message, uint32_t failures, const run_settings& options,
                                   member_input& input)
{
    print_member_message(options, input, "%s", message);
    return walk_result{failures + 1, stop_after(input, std::nullopt)};
}

// Where the next header starts: right after this member's packed data,
// from the stored packed size, before any override. `backwards` when that
// would not move past the header just read (the walk would come back here
// forever); `past_end` when it would start beyond the end of the archive,
// which is then cut short inside the member's data (a header that starts
// exactly at the end is the end of an archive without its closing 0 byte).
struct next_header {
    uint64_t position = 0;
    bool backwards = false;
    bool past_end = false;
};

static next_header next_header_after(uint64_t header_start, const member_header& header, uint64_t archive_length)
{
    next_header next;
    uint64_t data_start = header_start + header.data_offset;   // both within the archive
    if (sizes_signed(header)) {
        // A level-0 packed size of 2 GiB or more steps back.
        int64_t step = static_cast<int32_t>(static_cast<uint32_t>(header.packed_size));
        int64_t position = static_cast<int64_t>(data_start) + step;
        next.backwards = position <= static_cast<int64_t>(header_start);
        next.position = next.backwards ? 0 : static_cast<uint64_t>(position);
    } else if (header.packed_size > UINT64_MAX - data_start) {
        next.past_end = true;   // no archive reaches so far, and the sum must not wrap
        return next;
    } else {
        next.position = data_start + header.packed_size;
    }
    next.past_end = !next.backwards && next.position > archive_length;
    return next;
}

// How the archive's names are read, decided from its headers before its
// first member, when the run uses its names as text at all. An archive of
// ASCII names (most of them) needs no pass: every decision reads them
// alike, so that only the JSON list, which names the set, always makes it.
static void decide_names(member_input& input, const run_settings& options)
{
    input.names.reset();
    input.names_pending = false;
    if (!names_converted(options, options.output_is_terminal))
        return;
    if (options.names.how == names_setting::kind::automatic && !options.json_list) {
        input.names = names_decision{options.names};
        input.names_pending = true;
        input.names_from = archive_reader_position(input.reader);
        return;
    }
    input.names = archive_names_decision(input.reader, options.names);
}

// The member's names as text under the archive's decision, when there is
// one, made in `room`; the first byte name beyond ASCII has the decision
// made, from the archive's first header, the reader then back where it
// stood.
static const member_text* input_member_text(member_input& input, const member_header& header, member_text& room)
{
    if (!input.names)
        return nullptr;
    if (input.names_pending && byte_names_beyond_ascii(header)) {
        input.names_pending = false;
        uint64_t position = archive_reader_position(input.reader);
        archive_reader_move_to(input.reader, input.names_from);
        input.names = archive_names_decision(input.reader, input.names->setting);
        archive_reader_move_to(input.reader, position);
    }
    return member_text_into(header, *input.names, room) ? &room : nullptr;
}

// The MacBinary header at the start of a member the walk stands at, for the
// list: only a member written on a Mac, of 128 bytes or more and a method
// decoded here, is looked at; its first 128 bytes are decoded, and the
// reader then stands where that decoding left it. None when the header
// does not hold.
static std::optional<mac_binary> mac_binary_of_member(member_input& input, const member_header& header)
{
    bool from_mac = header.os_given && header.os_id == 'm' && header.original_size >= mac_binary_header_size;
    member_method method = header.method;
    if (!from_mac || !member_method_decoded(method) || !member_input_start(input, method, header.original_size))
        return std::nullopt;
    std::array<uint8_t, mac_binary_header_size> first{};
    std::size_t got = 0;
    member_cursor cursor = member_cursor_over(input.decoder);
    for (int16_t byte; got < first.size() && (byte = member_cursor_next(cursor)) >= 0;)
        first[got++] = static_cast<uint8_t>(byte);
    member_cursor_close(cursor);
    member_input_finish(input);
    if (got < first.size())
        return std::nullopt;
    return mac_binary_of(first, header.original_size);
}

// The JSON line of a member, with its Mac forks and codes when its data
// begins with a MacBinary header that holds (not where an "@" data offset
// puts its data elsewhere).
static void list_member_json_with_mac(member_entry& member, const member_place& place)
{
    std::optional<mac_binary> mac;
    if (member.direct.data_offset == -1)
        mac = mac_binary_of_member(member.input, member.header);
    list_member_json(member.input.standard_output, member.header, place, member.text, mac ? &*mac : nullptr);
}

// The member the walk stands at: listed or handed to the sink when it is
// selected.
static member_result visit_member(member_entry& member, const member_place& place, const run_settings& options,
                                  const member_sink& sink)
{
    // Only patterns read the text in the locale's set.
    std::optional<std::string> pattern_text;
    if (member.text && !options.selection.patterns.empty())
        pattern_text = pattern_text_of(*member.text, locale_charset_for(options, member.text->path));
    bool selected = !member.direct.name.empty() || member_selected(member.name, pattern_text, options.selection);
    if (!selected)
        return {};
    if (member.direct.name.empty())
        mark_matching_patterns(member.name, pattern_text, options.selection, member.input.patterns_matched);
    if (options.action == run_action::list) {
        if (options.json_list)
            list_member_json_with_mac(member, place);
        else
            list_member(member.input.standard_output, member.header, member.name, options, member.text);
        return {};
    }
    // A directory entry (or a link, from some Unix archivers) has no data:
    // no link is ever made, and nothing is typed or shown; only the
    // extractor that recreates the tree makes its directory.
    if (member.header.method == member_method::directory && !makes_directories(options))
        return {};
    member_result result = sink.take(sink.state, member, options);
    member_input_finish(member.input);
    return result;
}

// The walk goes on from the next header, or, after a member whose data the
// "@" argument placed elsewhere, one byte before wherever the decoder left
// the reader.
static void move_to_next_header(archive_reader& reader, const next_header& next, const direct_member_spec& direct)
{
    if (direct.data_offset != -1) {
        uint64_t position = archive_reader_position(reader);
        if (position > 0)
            archive_reader_move_to(reader, position - 1);
        return;
    }
    if (!next.backwards && !next.past_end)
        archive_reader_move_to(reader, next.position);
}

// How the walk finds archives inside another file. A file that begins with
// a header that holds is walked as it always was. In one that begins with
// other bytes (a program, a transfer's prefix) the walk starts at the first
// whole header the search finds, and after each archive's end byte the
// search looks for another. A file that begins as a header would but does
// not hold is a damaged archive: the damage is reported as ever, and the
// walk then goes on from the first whole header after its start.
struct archive_search {
    bool inside_file = false;    // the archive was found after other bytes
    bool damaged_start = false;  // the file begins with a header that does not hold
    bool header_held = false;    // a header that holds has been read
};

static archive_search start_archive_search(archive_reader& reader)
{
    archive_search search;
    if (header_holds_here(reader))
        return search;
    std::span<const uint8_t> first = archive_reader_hold(reader, header_field::method + method_length);
    if (method_name_shape(first) && !self_extractor_stub(first)) {
        search.damaged_start = true;
        return search;
    }
    if (find_header(reader))
        search.inside_file = true;
    else
        archive_reader_move_to(reader, 0);   // no archive inside: the file is read as it is
    return search;
}

// After an archive's end byte in a file that held it among other bytes:
// true when the search finds another archive, the reader then at its header.
static bool found_next_archive(archive_reader& reader, const archive_search& search)
{
    return search.inside_file && find_header(reader);
}

// After the damage at the start of a file is reported, before any header
// held: true when a whole header stands after the damaged one's start, the
// reader then at it.
static bool resumed_after_damage(archive_reader& reader, archive_search& search)
{
    if (!search.damaged_start || search.header_held)
        return false;
    search.damaged_start = false;
    archive_reader_move_to(reader, 1);
    if (!find_header(reader))
        return false;
    search.inside_file = true;
    return true;
}

// The members from the reader's position on.
static walk_result walk_members(member_input& input, const run_settings& options, const member_sink& sink,
                                archive_search search)
{
    archive_reader& reader = input.reader;
    uint32_t failures = 0;
    direct_member_spec direct = options.direct;
    member_header header;
    member_text text_room;   // each member's text, in the room the last one had
    // Files sent by modem were padded with 0x1A bytes to whole blocks, and
    // 0x1A reads as a valid size byte. After the 0 byte that closes an
    // archive, a header whose checksum does not hold (or that the file cuts
    // short) is such padding, not a member. Archives written one after the
    // other into one file still walk on: their headers' checksums hold.
    bool after_end_byte = false;
    uint64_t header_index = 0;   // of the headers read, for the JSON list
    // The walk cannot go on from here: its message and one more failure;
    // at a damaged start, the walk may go on from the next whole header
    // (no value then).
    auto give_up = [&](const char* message) -> std::optional<walk_result> {
        walk_result given_up = abandon_archive(message, failures, options, input);
        if (given_up.stop || !resumed_after_damage(reader, search))
            return given_up;
        failures = given_up.failures;
        after_end_byte = false;
        direct = direct_numbers_cleared(direct);
        return std::nullopt;
    };

    for (;;) {
        uint64_t header_start = archive_reader_position(reader);
        std::span<const uint8_t> first;
        header_read result = read_header(reader, header, direct, first);
        if (result == header_read::end)
            break;
        if (result == header_read::skip) {
            after_end_byte = true;
            if (search.inside_file && !found_next_archive(reader, search))
                break;
            continue;
        }
        if (result == header_read::invalid) {
            if (after_end_byte && padding_bytes(first))
                return walk_result{failures, std::nullopt};
            if (auto given_up = give_up(invalid_header_message))
                return *given_up;
            continue;
        }
        bool padding = after_end_byte && (result == header_read::short_read || !header.header_ok);
        if (padding)
            break;
        if (result == header_read::short_read) {
            if (auto given_up = give_up("  unexpected eof\n"))
                return *given_up;
            continue;
        }
        // An original size that no file can have: the header is damaged,
        // and its packed size cannot be trusted to find the next one.
        if (!member_sizes_possible(header)) {
            if (auto given_up = give_up(invalid_header_message))
                return *given_up;
            continue;
        }
        after_end_byte = false;
        search.header_held = search.header_held || header.header_ok;

        next_header next = next_header_after(header_start, header, reader.length);
        // Member output may change the header's sizes, never its name.
        const member_text* text = input_member_text(input, header, text_room);
        member_entry member{header, header.name.c_str(), input, direct, text};
        member_place place{input.archive_path, header_index++, header_start};
        member_result visited = visit_member(member, place, options, sink);
        failures += visited.failed;
        visited.stop = stop_after(input, visited.stop);
        if (visited.stop)
            return {failures, visited.stop};
        bool data_placed = direct.data_offset != -1;
        move_to_next_header(reader, next, direct);
        direct = direct_numbers_cleared(direct);   // the "@" numbers serve the first member only
        // The member the "@" name asked for was the last: where a next
        // header would be does not matter.
        if (!direct.name.empty())
            break;
        if (data_placed)
            continue;
        if (next.backwards) {
            if (auto given_up = give_up(invalid_header_message))
                return *given_up;
            continue;
        }
        // A member cut short by the end of the file has already been counted.
        if (next.past_end) {
            if (visited.data_ended) {
                if (!resumed_after_damage(reader, search))
                    return walk_result{failures, std::nullopt};
                after_end_byte = false;
                continue;
            }
            if (auto given_up = give_up("  unexpected eof\n"))
                return *given_up;
        }
    }
    return {failures, std::nullopt};
}

walk_result walk_archive(member_input& input, const run_settings& options, const member_sink& sink)
{
    // A negative "@" offset moves nowhere, as a seek there never did.
    if (options.direct.header_offset >= 0)
        archive_reader_move_to(input.reader, static_cast<uint64_t>(options.direct.header_offset));
    // The "@" offsets say where the member is: nothing is searched for.
    archive_search search = options.direct_member ? archive_search{} : start_archive_search(input.reader);
    // The names are decided from the headers of the archive the search found.
    decide_names(input, options);
    return walk_members(input, options, sink, search);
}
