/*
 * Turns arbitrary bytes into runs of the archive walk, the header reader, extraction, the
 * decoders, the picture viewer and the Macintosh header parser, and reports whether the results
 * hold together. An input function usually splits a short prefix of settings off its data, runs
 * the code on the rest and fills a run record, which a matching check judges afterwards. A return
 * of false mostly means that the input was too short or would produce too much output, not that
 * something failed. Extraction changes the current directory and keeps its answers and its root in
 * file-wide variables, and the console's key functions are shared, so only one input can run at a
 * time.
 */
#include "tests/fuzz/fuzz_inputs.h"

#include "archive/header_format.h"
#include "archive/header_levels.h"
#include "archive/header_search.h"
#include "archive/list_lines.h"
#include "archive/mac_binary.h"
#include "archive/member_header.h"
#include "archive/walk.h"
#include "decoder/lz_ring_decoder.h"
#include "decoder/member_decoder.h"
#include "decoder/static_huffman_decoder.h"
#include "pc/pc.h"
#include "pc/renderer.h"
#include "screens/screen.h"
#include "settings/selection.h"
#include "settings/settings.h"
#include "sinks/member_output.h"
#include "tests/support/chunked_source.h"
#include "viewer/display.h"

#include "dos/console.h"
#include "tests/support/reference_lhx_decoder.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace walk_prefix {
// Byte positions of the settings in front of the archive: flags at 0, a two-byte header offset at
// 1, a two-byte data offset at 3 and a three-byte original size at 5. The archive itself begins at
// 8.
constexpr std::size_t flags = 0;
constexpr std::size_t header_offset = 1;
constexpr std::size_t data_offset = 3;
constexpr std::size_t original_size = 5;
constexpr std::size_t size = 8;
}   // namespace walk_prefix

// The low two bits of the flags choose the mode: 0 lists, 1 lists narrowly, 2 and 3 both type. The
// other bits say which settings are used. Flags of 0x25, for example, give a narrow list with a
// header offset and a name.
constexpr uint8_t mode_mask = 0x03;
constexpr uint8_t mode_narrow_list = 0x01;
constexpr uint8_t header_offset_given = 0x04;
constexpr uint8_t data_offset_given = 0x08;
constexpr uint8_t original_size_given = 0x10;
constexpr uint8_t name_given = 0x20;
// Keeps 20 of the 24 bits of a stored size, so a member claims at most 1,048,575 bytes and one
// input cannot ask for an endless decode.
constexpr uint32_t original_size_mask = 0xFFFFF;

// Walks the archive from its bytes in memory, through the same reader and
// walk as a run over a file. Always true: memory needs no file made.
static bool walk_in_memory(const uint8_t* archive, std::size_t size, const run_settings& options)
{
    // The object is only default-initialized, so fields without an initializer hold nothing
    // defined yet; the open call has to come before the walk uses it.
    auto input = std::make_unique_for_overwrite<member_input>();
    auto files = std::make_unique<extractor>();
    member_input_open_memory(*input, {archive, size}, "fuzz.lzh");
    // The sink carries a plain pointer to the extractor, which therefore has to live until the
    // walk is over. Typing is given no context.
    member_sink sink = options.output == output_kind::files ? member_sink{extract_member, files.get()}
                                                            : member_sink{type_member, nullptr};
    walk_archive(*input, options, sink);
    std::fflush(stdout);
    return true;
}

// Reads all eight prefix bytes without a test, so the caller checks the size first. Offsets are
// taken modulo the archive size plus one, which lets them point at any byte or just past the last,
// and avoids a division by zero for an empty archive: with 100 bytes, a field of 517 becomes 517 %
// 101 = 12.
static run_settings walk_options(const uint8_t* prefix, std::size_t archive_size)
{
    run_settings options;
    options.selection = selection_of(0, nullptr);
    direct_member_spec& direct_spec = options.direct;
    uint8_t flags = prefix[walk_prefix::flags];
    bool typing = (flags & mode_mask) >= 2;
    options.action = typing ? run_action::decode : run_action::list;
    options.output = typing ? output_kind::console : output_kind::files;
    options.narrow_list = (flags & mode_mask) == mode_narrow_list;
    // Only a named member ends the walk: after typing an unnamed one the walk
    // goes on from wherever the decoder stopped reading, which the typing
    // budget cannot foresee.
    bool data_offset_usable = !typing || (flags & name_given);
    // Set by any of the four bits, even when the data offset is then left out because a typed
    // member has no name. Such a run has a direct member whose fields all keep their defaults.
    if (flags & (header_offset_given | data_offset_given | original_size_given | name_given))
        options.direct_member = true;
    if (flags & header_offset_given)
        direct_spec.header_offset =
            static_cast<int32_t>(read_le(prefix + walk_prefix::header_offset, 2) % (archive_size + 1));
    if ((flags & data_offset_given) && data_offset_usable)
        direct_spec.data_offset =
            static_cast<int32_t>(read_le(prefix + walk_prefix::data_offset, 2) % (archive_size + 1));
    // After the mask the value is never negative, so it cannot be mistaken for the -1 that stands
    // for "no size given".
    if (flags & original_size_given)
        direct_spec.original_size =
            static_cast<int32_t>(read_le(prefix + walk_prefix::original_size, 3) & original_size_mask);
    if (flags & name_given)
        direct_spec.name = "FUZZ.OUT";
    return options;
}

namespace {
// A cursor over bytes that the caller owns: `next` moves towards `end`, and `taken` counts what
// was handed out, which tells how far a header read went.
struct memory_input {
    const uint8_t* next;
    const uint8_t* end;
    std::size_t taken = 0;
};
}   // namespace

// Gives fewer bytes than wanted when the input runs short, and 0 at its end: with 5 bytes left, a
// request for 8 copies 5 and returns 5.
static std::size_t read_memory(void* context, uint8_t* into, std::size_t wanted)
{
    auto& input = *static_cast<memory_input*>(context);
    std::size_t n = std::min<std::size_t>(wanted, static_cast<std::size_t>(input.end - input.next));
    std::memcpy(into, input.next, n);
    input.next += n;
    input.taken += n;
    return n;
}

// The header at `start` as the walk reads it, and the number of bytes read
// for it; false where the walk would end. A header the "@" argument points
// at is taken as level 0 unless its level byte is 1 to 3, as the walk takes it.
static bool walk_header(const uint8_t* archive, std::size_t size, std::size_t start, bool pointed,
                        member_header& header, std::size_t& length)
{
    // Copies just enough to reach the level byte, or less where the archive ends first. `start`
    // has to lie inside the archive, since its first byte is read below without a further test.
    std::vector<uint8_t> bytes(archive + start, archive + std::min(size, start + level_field::level + 1));
    uint8_t level = header_level_of(bytes);
    if (pointed && (level < 1 || level > highest_header_level)) {
        // The length comes from the header's own size byte, capped at the largest header size,
        // plus the bytes that the size does not count. It is cut at the archive's end, so the
        // parser never gets a span reaching past it.
        length = std::min<std::size_t>(std::size_t{std::min(archive[start], largest_header_size)} + uncounted_bytes,
                                       size - start);
        header = parse_header(std::span<const uint8_t>(archive + start, length));
        return true;
    }
    // Reading goes on behind the bytes already copied. The reader adds the rest to `bytes`, so its
    // size afterwards is the length of the whole header.
    memory_input input{archive + start + bytes.size(), archive + size};
    if (read_header_bytes(bytes, read_memory, &input) != header_bytes_read::complete)
        return false;
    header = parse_header(bytes);
    length = bytes.size();
    return true;
}

// Follows the walk from header to header, with its tests of the headers and
// its next-header positions, and adds up the bytes that typing or
// extracting every member would produce.
static bool output_within_budget(const uint8_t* archive, std::size_t size, const run_settings& options)
{
    // This loop has to stay in step with walk_archive: if the walk went on where the loop stops,
    // typing could produce more than was counted. Every way the walk can end gives true; only a
    // sum above the budget gives false.
    const direct_member_spec& direct_spec = options.direct;
    bool first = true;
    // A header offset of -1 means that none was given, and the walk then starts at byte 0.
    bool pointed = direct_spec.header_offset != -1;
    long long start = pointed ? direct_spec.header_offset : 0;
    uint64_t typed = 0;
    while (start < static_cast<long long>(size)) {
        // Zero bytes between members are stepped over singly. At an offset given by the settings a
        // zero is taken as the header's first byte instead.
        if (!pointed && archive[start] == 0) {
            ++start;
            continue;
        }
        member_header header;
        std::size_t length = 0;
        if (!walk_header(archive, size, static_cast<std::size_t>(start), pointed, header, length))
            break;
        if (!member_sizes_possible(header))
            break;   // the walk ends at such a header
        // A size given directly replaces the header's for the first member only. Other sizes are
        // cut to one more than the budget, which is enough to exceed it and keeps the 64-bit sum
        // from wrapping however large the header's claim is.
        typed += first && direct_spec.original_size != -1 ? static_cast<uint32_t>(direct_spec.original_size)
                                                          : std::min<uint64_t>(header.original_size, output_budget + 1);
        if (typed > output_budget)
            return false;
        // Level 0 steps by a signed packed size; past the end, the walk ends.
        long long step = sizes_signed(header) ? static_cast<int32_t>(static_cast<uint32_t>(header.packed_size))
                         : header.packed_size > size ? static_cast<long long>(size) + 1
                                                     : static_cast<long long>(header.packed_size);
        // A signed size can lead backwards: from 100, with a header of 30 bytes and a packed size
        // of -100, the next position is 30. An unsigned size larger than the archive was already
        // cut to a step past its end, so the addition cannot overflow.
        long long next = start + static_cast<long long>(length) + step;
        // A named member is the last one. A next position that does not advance has to end the
        // loop too, or the same headers would be counted again and again.
        if (!direct_spec.name.empty() || next <= start)
            break;
        start = next;
        // Cleared only after a member, not after skipped zeros, so the directly given size still
        // goes to the first member found.
        first = false;
        pointed = false;
    }
    return true;
}

bool walk_fuzz_input(const uint8_t* data, std::size_t size)
{
    // An input of exactly the prefix's size is still used, as a walk over an empty archive.
    if (size < walk_prefix::size)
        return false;
    const uint8_t* archive = data + walk_prefix::size;
    std::size_t archive_size = size - walk_prefix::size;
    const run_settings options = walk_options(data, archive_size);
    // Only typing needs the budget: the other modes list and decode no member to the console.
    if (options.output == output_kind::console && !output_within_budget(archive, archive_size, options))
        return false;
    return walk_in_memory(archive, archive_size, options);
}

// The line parses as one JSON object whose path_hex is the stored path's
// bytes.
static bool json_line_keeps_path(const std::string& line, const std::string& path)
{
    // With exceptions turned off, a line that does not parse gives a discarded value, which is not
    // an object and so fails the next test. A missing path_hex reads as null and fails it as well.
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object() || !object["path_hex"].is_string())
        return false;
    const std::string hex = object["path_hex"];
    // Has to come before the loop, which takes two digits for every byte of the path and would run
    // past a shorter text.
    if (hex.size() != path.size() * 2)
        return false;
    // The path's character is made unsigned before it is compared; where char is signed, a byte of
    // 0xE9 would otherwise be -23 and never equal the parsed 233.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (std::stoi(hex.substr(2 * i, 2), nullptr, 16) != static_cast<uint8_t>(path[i]))
            return false;
    return true;
}

// Where a whole header first holds in these bytes, tried offset by offset.
static std::optional<uint64_t> first_header_tried_singly(std::span<const uint8_t> bytes)
{
    // The lowest offset wins because the loop returns at the first hit. Offsets from
    // header_search_reach on are not tried, so the result can be held against find_header's.
    for (std::size_t at = 0; at < bytes.size() && at < header_search_reach; ++at) {
        uint64_t length = 0;
        if (header_holds_at(bytes.subspan(at), true, length) == header_place::holds)
            return at;
    }
    return std::nullopt;
}

// Checks the search in two ways: the reader must be left standing on the header it reported, and
// the offset must equal the one found by trying each in turn. Finding nothing has to agree as
// well.
static bool search_finds_first_header(std::span<const uint8_t> bytes)
{
    archive_reader reader;
    archive_reader_open_memory(reader, bytes);
    std::optional<uint64_t> found = find_header(reader);
    if (found && (archive_reader_position(reader) != *found || !header_holds_here(reader)))
        return false;
    // The slow search is run only for inputs of up to 65,536 bytes, to keep the time for one input
    // short; above that, the reader's position is the only evidence.
    return bytes.size() > (std::size_t{64} << 10) || found == first_header_tried_singly(bytes);
}

bool header_fuzz_input(const uint8_t* data, std::size_t size, header_run& run)
{
    if (size == 0)
        return false;
    // The first byte is already in `header` when the reading starts, so the input begins at the
    // second, and the count of bytes read further down adds one.
    memory_input input{data + 1, data + size};
    std::vector<uint8_t> header = {data[0]};
    header_bytes_read result = read_header_bytes(header, read_memory, &input);
    run.input_size = size;
    run.result = static_cast<int>(result);
    run.read = input.taken + 1;
    run.kept = header.size();
    // The size is compared first, so that std::equal never looks past the end of the input.
    run.same_bytes = header.size() <= size && std::equal(header.begin(), header.end(), data);
    run.search_ok = search_finds_first_header({data, size});
    // Only a complete header is parsed. For other results the fields keep the values the record
    // had, and header_run_ok does not look at them.
    if (result == header_bytes_read::complete) {
        member_header fields = parse_header(header);
        run.data_offset = fields.data_offset;
        run.name_size = fields.name.size();
        run.json_ok = json_line_keeps_path(member_json_line(fields, {"fuzz.lzh", 0, 0}), fields.name);
    }
    return true;
}

// Some rules hold for every result: nothing is read past the input, the kept bytes are the input's
// own, and the search agrees. A complete header must also keep every byte it read and place its
// data right behind: after 30 bytes read, 30 are kept and the data offset is 30.
bool header_run_ok(const header_run& run)
{
    if (run.read > run.input_size || !run.same_bytes || !run.search_ok)
        return false;
    if (run.result != static_cast<int>(header_bytes_read::complete))
        return true;
    return run.kept == run.read && run.data_offset == run.kept && run.name_size <= run.kept && run.json_ok;
}

namespace extract_prefix {
// One byte of flags and three keys that answer the program's questions stand before the archive,
// which begins at byte 4.
constexpr std::size_t flags = 0;
constexpr std::size_t answers = 1;
constexpr std::size_t answer_count = 3;
constexpr std::size_t size = 4;
}   // namespace extract_prefix

constexpr uint8_t traps_wanted = 0x01;

static std::string extract_root;   // holds "inside" and nothing else
// Points into the input of the current run, which the caller owns, so it means nothing once that
// run has returned.
static const uint8_t* answer_keys = nullptr;
static std::size_t answers_left = 0;

// Gives the same answer after the three keys are used up; the end of input shows only in the -1
// from fuzz_key.
static int16_t fuzz_key_waiting()
{
    return 0xFF;
}

// The count is tested before the pointer is used, so a fourth question gets -1 and not the first
// byte of the archive.
static int16_t fuzz_key()
{
    if (answers_left == 0)
        return -1;   // the end of input
    --answers_left;
    return *answer_keys++;
}

// May be called any number of times: once the root is set, later calls return at once. The root's
// name is stored only after both directories exist.
void extract_fuzz_start()
{
    if (!extract_root.empty())
        return;
    // mkdtemp writes the chosen name over the X's, so this has to be an array of its own and not a
    // pointer to a literal.
    char templ[] = "/tmp/kavrel-fuzz-extract-XXXXXX";
    if (!mkdtemp(templ) || mkdir((std::string(templ) + "/inside").c_str(), 0700) != 0)
        std::abort();
    extract_root = templ;
    // Runs at a normal exit only; std::abort skips it, so the directory stays behind after a
    // failed input. The error code keeps remove_all from throwing while the process ends.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(extract_root, ignored);
    });
}

// Seen from "inside", this names a file directly in the root that does not exist. Writing through
// the link would create it there, where only_inside_in_root finds it.
static const char trap_link_target[] = "../escaped";

// Empties the current directory, then sets the traps when asked.
static void prepare_inside(bool traps)
{
    // Emptying goes by the full path, but the traps are made by relative names, so the caller must
    // already have changed into this directory. Leftovers have to go first, because symlink and
    // mkfifo fail on a name that exists. remove_all deletes a link itself and not its target.
    std::filesystem::path inside = extract_root + "/inside";
    for (const auto& entry : std::filesystem::directory_iterator(inside))
        std::filesystem::remove_all(entry.path());
    if (!traps)
        return;
    if (symlink(trap_link_target, "LINK") != 0 || mkfifo("FIFO", 0600) != 0)
        std::abort();
    // An ordinary file for a member to meet. It may rightly be replaced, so traps_kept does not
    // look at it.
    std::FILE* old = std::fopen("OLD", "wb");
    if (!old || std::fputs("old", old) < 0 || std::fclose(old) != 0)
        std::abort();
}

// Uses lstat, which looks at the link itself; stat would follow it to a target that is not there.
// A link or FIFO that was replaced by another kind of file counts as changed.
static bool traps_kept()
{
    struct stat st;
    // Two bytes longer than the ten characters of the target: readlink may fill 11, so a longer
    // target returns 11 and not 10 and is noticed. The zeros end the text, as readlink adds none.
    char target[sizeof trap_link_target + 1] = {};
    return lstat("LINK", &st) == 0 && S_ISLNK(st.st_mode) &&
           readlink("LINK", target, sizeof target - 1) == sizeof trap_link_target - 1 &&
           std::strcmp(target, trap_link_target) == 0 && lstat("FIFO", &st) == 0 && S_ISFIFO(st.st_mode);
}

// Looks at the names directly in the root and does not descend, which is enough for a file that
// climbed one level out of "inside".
static bool only_inside_in_root()
{
    for (const auto& entry : std::filesystem::directory_iterator(extract_root)) {
        if (entry.path().filename() != "inside")
            return false;
    }
    return true;
}

extract_outcome extract_fuzz_input(const uint8_t* data, std::size_t size)
{
    if (size < extract_prefix::size)
        return extract_outcome::left_out;
    const uint8_t* archive = data + extract_prefix::size;
    std::size_t archive_size = size - extract_prefix::size;
    run_settings options;
    options.selection = selection_of(0, nullptr);
    options.action = run_action::decode;
    options.output = output_kind::files;
    // Comes before any directory is touched, so an input that is turned down leaves no trace.
    if (!output_within_budget(archive, archive_size, options))
        return extract_outcome::left_out;

    extract_fuzz_start();
    // Member names are relative and resolve against the current directory, so the run has to
    // happen in "inside". The caller's directory is restored only after the outcome is known,
    // because traps_kept uses relative names too.
    std::filesystem::path caller_directory = std::filesystem::current_path();
    std::filesystem::current_path(extract_root + "/inside");
    bool traps = data[extract_prefix::flags] & traps_wanted;
    prepare_inside(traps);
    answer_keys = data + extract_prefix::answers;
    answers_left = extract_prefix::answer_count;
    console_attach_keys(fuzz_key_waiting, fuzz_key);
    bool walked = walk_in_memory(archive, archive_size, options);
    // Detached before returning, so that no later question is answered from this input's bytes.
    console_attach_keys(nullptr, nullptr);
    // An escape is reported ahead of a changed trap. A write through the link creates a file in
    // the root, so it shows as an escape although the link itself is unharmed.
    extract_outcome outcome = !walked                  ? extract_outcome::left_out
                              : !only_inside_in_root() ? extract_outcome::escaped
                              : traps && !traps_kept() ? extract_outcome::trap_changed
                                                       : extract_outcome::contained;
    std::filesystem::current_path(caller_directory);
    return outcome;
}

// The member's next byte from the decoder's showing, one taken at a time.
static int16_t next_member_byte(member_decoder& decoder)
{
    // Asks the decoder to show its next bytes and takes just one of them. The byte is read after
    // the take, which relies on the shown bytes staying in place. The result is 0 to 255, or -1 at
    // the end.
    const uint8_t* byte = nullptr;
    if (member_decoder_ready(decoder, 0, &byte) == 0)
        return -1;
    member_decoder_take(decoder, 1);
    return *byte;
}

// What a reader leaves of a member: its bytes, the data's end, where the
// input stands and the window's tail for the next member.
struct member_read {
    std::vector<uint8_t> out;
    bool data_ended = false;
    uint64_t position = 0;
    std::optional<lh1_window_tail> tail;
    // Compares all four fields, so two reads with the same bytes still differ if they leave the
    // input at another position or hand on another window tail.
    bool operator==(const member_read&) const = default;
};

// At most `limit` bytes of a member of `original_size` (more than 0), a
// byte at a time or by blocks.
static member_read read_member(std::span<const uint8_t> data, member_method method, uint32_t original_size,
                               uint32_t limit, bool by_blocks)
{
    // Each call has its own source and decoder, so one read cannot influence the one it is
    // compared with.
    byte_source source = span_source(data);
    auto decoder = std::make_unique<member_decoder>();
    member_decoder_start(*decoder, method, source, original_size, decoder_carry{});
    member_read read;
    if (by_blocks) {
        const uint8_t* block = nullptr;
        // A block is kept whole and could pass `limit`. For this reason ways_agree reads by blocks
        // only with a limit equal to the member's size.
        for (uint32_t n; read.out.size() < limit && (n = member_decoder_block(*decoder, &block)) > 0;)
            read.out.insert(read.out.end(), block, block + n);
    } else {
        for (int16_t b; read.out.size() < limit && (b = next_member_byte(*decoder)) >= 0;)
            read.out.push_back(uint8_t(b));
    }
    read.data_ended = member_decoder_data_ended(*decoder);
    member_decode_end end = member_decoder_finish(*decoder);
    read.position = end.stream_position;
    read.tail = end.lh1_tail;
    return read;
}

// The member read whole both ways, and given up after its first byte, half
// way and before its last byte, against the members of those sizes.
static bool ways_agree(std::span<const uint8_t> data, member_method method, const decode_run& run)
{
    uint32_t all = run.original_size;
    if (read_member(data, method, all, all, false) != read_member(data, method, all, all, true))
        return false;
    // Giving up after k bytes must leave the same state as a member that is k bytes long. With 10
    // bytes produced, k is 1, 5 and 9. With none, the last value wraps to a huge number, which the
    // test against `produced` drops, as it drops the 0 from halving.
    for (uint32_t k : {1u, run.produced / 2, run.produced - 1}) {
        if (k >= 1 && k < run.produced &&
            read_member(data, method, all, k, false) != read_member(data, method, k, k, true))
            return false;
    }
    return true;
}

bool decode_fuzz_input(const uint8_t* data, std::size_t size, decode_run& run)
{
    // Three bytes are enough: the decoder then runs on empty data and has to report that the data
    // ended.
    if (size < 3)
        return false;
    run = decode_run{};
    // The three bytes hold the size in their low 20 bits and the method in the top bit. The bytes
    // 10 00 80 in hex, for example, make a stored member of 16 bytes.
    run.original_size = read_le(data, 3) & original_size_mask;
    byte_source source = span_source({data + 3, size - 3});
    auto decoder = std::make_unique<member_decoder>();
    member_method method = data[2] >> 7 ? member_method::stored : member_method::lh1;
    run.started = member_decoder_start(*decoder, method, source, run.original_size, decoder_carry{});
    if (run.started) {
        while (next_member_byte(*decoder) >= 0)
            ++run.produced;
        const uint8_t* block = nullptr;
        // Once over, the member is asked again both for a byte and for a block; either giving
        // something would mean that the end does not hold.
        run.stays_ended = next_member_byte(*decoder) == -1 && member_decoder_block(*decoder, &block) == 0;
        run.data_ended = member_decoder_data_ended(*decoder);
    }
    member_decoder_finish(*decoder);
    if (run.started)
        run.ways_agree = ways_agree({data + 3, size - 3}, method, run);
    return true;
}

// A decoder may refuse to start only for a size of 0. Otherwise it must produce exactly the
// original size, or strictly less when the data ran out first.
bool decode_run_ok(const decode_run& run)
{
    if (!run.started)
        return run.original_size == 0;
    bool complete = run.data_ended ? run.produced < run.original_size : run.produced == run.original_size;
    return run.original_size != 0 && complete && run.stays_ended && run.ways_agree;
}

namespace ring_prefix {
constexpr std::size_t flags = 0;
constexpr std::size_t original_size = 1;
constexpr std::size_t size = 4;
}   // namespace ring_prefix

// Bit 0 chooses the decoder, and bits 1 to 3 the size of the pieces in which the second run gets
// its data.
constexpr uint8_t ring_lz5 = 0x01;
constexpr unsigned ring_chunk_shift = 1;
constexpr uint8_t ring_chunk_mask = 0x07;
constexpr uint8_t ring_whole_span = 0x07;

struct ring_pull {
    std::vector<uint8_t> out;
    ring_decoder_state state = ring_decoder_state::decoding;
    uint64_t used = 0;
    // Only a run by blocks updates this; reading byte by byte leaves it true.
    bool bounded = true;
    bool stays_ended = false;
};

// These overloads, and the ring_start pair below, pick the decoder's own functions by its type, so
// one template serves both.
static decode_step ring_produce(lzs_decoder& d, decode_amount amount) { return lzs_produce(d, amount); }
static decode_step ring_produce(lz5_decoder& d, decode_amount amount) { return lz5_produce(d, amount); }

template <typename Decoder>
static uint32_t ring_block(Decoder& d, const uint8_t** b)
{
    decode_step step = ring_produce(d, decode_amount::block);
    *b = step.bytes;
    return step.made;
}

// The least step, which makes one byte.
template <typename Decoder>
static int16_t ring_next(Decoder& d)
{
    decode_step step = ring_produce(d, decode_amount::least);
    return step.made == 0 ? -1 : step.bytes[step.made - 1];
}
static void ring_start(lzs_decoder& d, byte_source& s, uint32_t size) { lzs_start(d, s, size); }
static void ring_start(lz5_decoder& d, byte_source& s, uint32_t size) { lz5_start(d, s, size); }

template <typename Decoder>
static ring_pull pull_ring(byte_source& source, uint32_t original_size, bool by_blocks)
{
    Decoder d;
    ring_start(d, source, original_size);
    ring_pull pull;
    const uint8_t* block;
    if (by_blocks) {
        for (uint32_t n; (n = ring_block(d, &block)) > 0;) {
            pull.out.insert(pull.out.end(), block, block + n);
            // Tested after every block and never set back to true, so passing the original size
            // even once is remembered.
            pull.bounded = pull.bounded && pull.out.size() <= original_size;
        }
    } else {
        for (int16_t c; (c = ring_next(d)) >= 0;)
            pull.out.push_back(uint8_t(c));
    }
    // Asks once more in both ways after the end, whichever way the run was read.
    pull.stays_ended = ring_block(d, &block) == 0 && ring_next(d) == -1;
    pull.state = d.state;
    pull.used = byte_source_position(source);
    return pull;
}

// Decodes the same member twice, by blocks from one span and by single bytes from a source that
// hands the data out in pieces. Bytes, final state and input position must not depend on either
// choice.
template <typename Decoder>
static void ring_decode_both(const uint8_t* member, std::size_t member_size, uint8_t flags, ring_decode_run& run)
{
    byte_source whole = span_source({member, member_size});
    ring_pull blocks = pull_ring<Decoder>(whole, run.original_size, true);
    unsigned shift = flags >> ring_chunk_shift & ring_chunk_mask;
    // Shifts of 0 to 6 give pieces of 1 to 64 bytes, and 7 gives the whole member. Flags of 0x06
    // have a shift of 3 and so pieces of 8 bytes.
    std::size_t chunk = shift == ring_whole_span ? member_size : std::size_t(1) << shift;
    chunked_source pieces;
    chunked_source_start(pieces, {member, member_size}, chunk);
    ring_pull bytes = pull_ring<Decoder>(pieces.source, run.original_size, false);
    run.produced = uint32_t(blocks.out.size());
    run.complete = blocks.state == ring_decoder_state::complete;
    run.data_ended = blocks.state == ring_decoder_state::data_ended;
    run.blocks_bounded = blocks.bounded;
    run.used = blocks.used;
    run.runs_agree = blocks.out == bytes.out && blocks.state == bytes.state && blocks.used == bytes.used;
    run.stays_ended = blocks.stays_ended && bytes.stays_ended;
}

bool ring_decode_fuzz_input(const uint8_t* data, std::size_t size, ring_decode_run& run)
{
    if (size < ring_prefix::size)
        return false;
    run = ring_decode_run{};
    uint8_t flags = data[ring_prefix::flags];
    run.original_size = read_le(data + ring_prefix::original_size, 3) & original_size_mask;
    run.data_size = size - ring_prefix::size;
    if (flags & ring_lz5)
        ring_decode_both<lz5_decoder>(data + ring_prefix::size, run.data_size, flags, run);
    else
        ring_decode_both<lzs_decoder>(data + ring_prefix::size, run.data_size, flags, run);
    return true;
}

// A run that is not complete must have ended for lack of data and with fewer bytes than the
// original size; any other final state fails.
bool ring_decode_run_ok(const ring_decode_run& run)
{
    bool size_right = run.complete ? run.produced == run.original_size
                                   : run.data_ended && run.produced < run.original_size;
    return size_right && run.blocks_bounded && run.used <= run.data_size && run.runs_agree && run.stays_ended;
}

namespace viewer_prefix {
constexpr std::size_t flags = 0;
// Used only for a coded member, though the four bytes of the prefix have to be there in any case.
constexpr std::size_t original_size = 1;
constexpr std::size_t size = 4;
}   // namespace viewer_prefix

constexpr uint8_t viewer_card_mask = 0x03;
constexpr uint8_t viewer_picture_showing = 0x04;
constexpr uint8_t viewer_file_view = 0x08;
constexpr uint8_t viewer_coded = 0x10;
constexpr uint8_t viewer_no_wait = 0x80;

// Together with any_key this ends every wait for a key at once, so a run that waits between
// pictures cannot hang.
static int16_t key_always_waiting()
{
    return 0xFF;
}

static int16_t any_key()
{
    return ' ';
}

bool view_fuzz_input(const uint8_t* data, std::size_t size, viewer_run& run)
{
    // Two flag bits index four entries, so VGA stands twice and every value names a card.
    static constexpr card_kind cards[4] = {card_kind::vga, card_kind::cga, card_kind::hercules,
                                           card_kind::vga};
    if (size < viewer_prefix::size)
        return false;
    uint8_t flags = data[viewer_prefix::flags];
    const uint8_t* member_data = data + viewer_prefix::size;
    std::size_t member_size = size - viewer_prefix::size;
    bool coded = flags & viewer_coded;

    run_settings options;
    options.action = run_action::decode;
    options.output = output_kind::pictures;
    options.no_wait = flags & viewer_no_wait;
    options.view = (flags & viewer_file_view) ? picture_view::file : picture_view::card;
    run = viewer_run{};
    run.waited = !options.no_wait;
    viewer_state viewer;
    auto machine = std::make_unique<pc_machine>();
    screen_set screens;   // none open: the pictures go nowhere
    pc_start(*machine, cards[flags & viewer_card_mask]);
    // Starts the viewer as if an earlier picture had left its video mode set, to reach the path
    // that replaces or clears it.
    if (flags & viewer_picture_showing)
        viewer.current_video_mode = 16;
    console_attach_keys(key_always_waiting, any_key);
    byte_source source = span_source({member_data, member_size});
    auto decoder = std::make_unique<member_decoder>();
    // A stored member is as long as the bytes present. A coded one takes its size from the prefix,
    // which may claim more than the data can give.
    uint32_t original_size = coded ? read_le(data + viewer_prefix::original_size, 3) & original_size_mask
                                   : static_cast<uint32_t>(member_size);
    member_decoder_start(*decoder, coded ? member_method::lh1 : member_method::stored, source, original_size,
                         decoder_carry{});
    show_image(viewer, *machine, screens, *decoder, "", options);
    member_decoder_finish(*decoder);
    run.mode_left = viewer.current_video_mode;
    if (viewer.current_video_mode > 0)
        render_screen(*machine);   // the picture left on the screen, as a live screen would show it
    console_attach_keys(nullptr, nullptr);
    return true;
}

// When the run waits for a key after the picture, the viewer must be back at mode 0. Without
// waiting the picture may stay, and any mode is accepted.
bool viewer_run_ok(const viewer_run& run)
{
    return !run.waited || run.mode_left == 0;
}

namespace static_huffman_prefix {
constexpr std::size_t flags = 0;
constexpr std::size_t original_size = 1;
constexpr std::size_t size = 4;
}   // namespace static_huffman_prefix

// Bits 0 and 1 choose the method, bit 2 the least steps instead of blocks, and the high four bits
// the piece size, where 0 means one span. Flags of 0x35 give method 1, least steps and pieces of 3
// bytes.
constexpr uint8_t static_huffman_method_mask = 0x03;
constexpr uint8_t static_huffman_by_bytes = 0x04;
constexpr unsigned static_huffman_chunk_shift = 4;
// Members of up to 65,536 bytes are also decoded by the reference; larger ones are judged by their
// size, status and position alone.
constexpr uint32_t static_huffman_compared_size = 1 << 16;

bool static_huffman_fuzz_input(const uint8_t* data, std::size_t size, std::string& problem)
{
    // The verdict is in `problem`, which stays empty when all is well; the return value only says
    // whether the input was long enough to use.
    problem.clear();
    if (size < static_huffman_prefix::size)
        return false;
    uint8_t flags = data[static_huffman_prefix::flags];
    auto method = static_cast<static_huffman_method>(flags & static_huffman_method_mask);
    uint32_t original_size = read_le(data + static_huffman_prefix::original_size, 3) & original_size_mask;
    std::span<const uint8_t> member(data + static_huffman_prefix::size, size - static_huffman_prefix::size);

    // One decoder for every run, as the program keeps one.
    static auto decoder = std::make_unique<static_huffman_decoder>();
    chunked_source chunked;
    byte_source memory = span_source(member);
    byte_source* source = &memory;
    if (std::size_t chunk = flags >> static_huffman_chunk_shift; chunk > 0) {
        chunked_source_start(chunked, member, chunk);
        source = &chunked.source;
    }
    // The decoder still holds the state of the previous input, so the start must reset everything
    // that could affect this one.
    static_huffman_start(*decoder, *source, method, original_size);
    std::vector<uint8_t> out;
    decode_amount amount = flags & static_huffman_by_bytes ? decode_amount::least : decode_amount::block;
    // The size test stops a decoder that overruns, which could otherwise fill the memory; the
    // excess is then reported below.
    for (decode_step step; (step = static_huffman_produce(*decoder, amount)).made > 0 && out.size() <= original_size;)
        out.insert(out.end(), step.bytes, step.bytes + step.made);
    if (static_huffman_produce(*decoder, amount).made != 0)
        problem = "bytes after the member's end";
    static_huffman_status status = static_huffman_result(*decoder);
    // The first rule that is broken gives the message, and it replaces the one about bytes after
    // the end, so an overrun is named as such.
    if (out.size() > original_size)
        problem = "more than the original size";
    else if (status == static_huffman_status::running)
        problem = "over while still running";
    else if ((status == static_huffman_status::complete) != (out.size() == original_size))
        problem = "complete and the size disagree";
    else if (byte_source_position(*source) > member.size())
        problem = "left past the end of the data";
    // A run already found wrong is not compared, so the more exact message is kept.
    if (!problem.empty() || original_size > static_huffman_compared_size)
        return true;
    reference_lhx_result reference = reference_lhx_decode(member, original_size, method);
    if (reference.status != status)
        problem = "the reference ends otherwise";
    else if (reference.bytes != out)
        problem = "the reference gives other bytes";
    return true;
}

bool mac_binary_fuzz_input(const uint8_t* data, std::size_t size)
{
    std::span<const uint8_t> member(data, size);
    std::optional<mac_binary> header = mac_binary_of(member, size);
    // Data without such a header is an ordinary file and counts as a pass.
    if (!header)
        return true;
    if (header->data_offset + header->data_length > size)
        return false;
    // The offset matters only when there is a resource fork. This test has to come before the
    // subspan below, which is undefined for a range outside the member.
    if (header->resource_length != 0 && header->resource_offset + header->resource_length > size)
        return false;
    std::span<const uint8_t> fork =
        header->resource_length == 0 ? std::span<const uint8_t>{}
                                     : member.subspan(header->resource_offset, header->resource_length);
    std::vector<uint8_t> apple_double = apple_double_of(*header, fork);
    const uint8_t magic[4] = {0x00, 0x05, 0x16, 0x07};
    // An AppleDouble file here is a 26-byte header, two entries of 12 bytes, 32 bytes of Finder
    // information and the fork: 82 bytes plus the fork, so a fork of 10 gives 92.
    return apple_double.size() == 26 + 2 * 12 + 32 + fork.size() && std::equal(magic, magic + 4, apple_double.begin());
}
