#include "sinks/member_output.h"

#include "archive/crc16.h"
#include "sinks/extract_places.h"
#include "sinks/mac_member.h"
#include "archive/member_header.h"
#include "dos/console.h"
#include "dos/dos_path.h"
#include "dos/extract_tree.h"
#include "dos/temporary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

member_method member_method_of(const member_header& header)
{
    return header.method;
}

// The "@" size is a signed 32-bit number whose 32 bits are the size, as a
// level-0 header's are.
bool override_sizes(member_header& header, const direct_member_spec& direct)
{
    if (direct.original_size == -1)
        return false;
    header.original_size = static_cast<uint32_t>(direct.original_size);
    header.packed_size = static_cast<uint32_t>(direct.original_size);
    return true;
}

// Asks until the answer is Y or N. The end of standard input answers N, so
// that a script without answers never overwrites and never hangs.
static bool overwrite_allowed()
{
    for (;;) {
        std::fputs("\nfile exists; overwrite (y/n)? \a", stderr);
        int16_t key = read_key_echo();
        std::fputs("\n", stderr);
        if (key < 0)
            return false;
        char answer = dos_upper(static_cast<char>(key));
        if (answer == 'N')
            return false;
        if (answer == 'Y')
            return true;
    }
}

// An extracted file's bytes on their way to its descriptor, through the
// extractor's buffer: no stream is made per file. A block that finds the
// buffer empty goes out as it is, without a copy, when it is at least half
// the buffer's size or the last of the member's bytes: a small member is
// written in the one call.
struct file_writer {
    int descriptor = -1;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t held = 0;
    uint64_t left = 0;   // the member's bytes still to come, as far as known
};

// Writes all the bytes, as many calls as the system takes; false with errno
// set when one fails (a full disk, the file size limit), what went out before
// it staying written.
static bool write_all(int descriptor, const char* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

static bool flush_file(file_writer& writer)
{
    std::size_t held = writer.held;
    writer.held = 0;
    return write_all(writer.descriptor, writer.buffer, held);
}

static bool put_to_file(void* to, const uint8_t* bytes, std::size_t size)
{
    file_writer& writer = *static_cast<file_writer*>(to);
    const char* text = reinterpret_cast<const char*>(bytes);
    if (writer.held + size > writer.capacity && !flush_file(writer))
        return false;
    bool last = size >= writer.left;
    writer.left -= last ? writer.left : size;
    if (writer.held == 0 && (size >= writer.capacity / 2 || last))
        return write_all(writer.descriptor, text, size);
    std::memcpy(writer.buffer + writer.held, text, size);
    writer.held += size;
    return true;
}

static bool put_to_stream(void* stream, const uint8_t* bytes, std::size_t size)
{
    return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(stream)) == size;
}

// A member's bytes as they go out: where (nowhere under -t: no put), and
// why the last put failed (0 when none did).
struct member_destination {
    byte_put put = nullptr;
    void* to = nullptr;   // the file's writer, or standard output's stream
    bool standard_output = false;
    int error = 0;
    mac_unwrap* mac = nullptr;   // a Mac member's data fork alone goes on
};

// 1, after noting why, when a put to the destination failed.
static uint32_t put_failed(member_destination& destination, output_state& output)
{
    if (destination.standard_output)
        output_failed(output);
    destination.error = errno;
    return 1;
}

// Runs the decoder over the member and moves its bytes to the destination,
// and their CRC-16 to `crc`. 1 when the decoder refuses the member or a put
// fails (the close of a file reports it), else 0.
static uint32_t decode_member(member_entry& member, uint64_t original_size, member_destination& destination,
                              uint16_t& crc, const run_settings& options)
{
    crc = 0;
    // An empty member is an empty file, or nothing typed: there is nothing
    // to decode.
    if (original_size == 0)
        return 0;
    if (!member_input_start(member.input, member_method_of(member.header), original_size)) {
        print_member_message(options, member.input, "Decinit failed\n");
        return 1;
    }
    // A block at a time: one write and one CRC pass over each. A put that
    // fails ends the member; what was written stays.
    const uint8_t* block;
    for (uint32_t size; (size = member_decoder_block(member.input.decoder, &block)) > 0;) {
        if (destination.put &&
            !mac_unwrap_block(*destination.mac, block, size, destination.put, destination.to))
            return put_failed(destination, member.input.standard_output);
        crc = crc16_update(crc, block, size);
    }
    if (destination.put && !mac_unwrap_finish(*destination.mac, destination.put, destination.to))
        return put_failed(destination, member.input.standard_output);
    return 0;
}

enum class output_open { opened, skipped, failed };

// An extracted member is written under a temporary name beside its file and
// renamed over it only once it came out whole, so that a member that fails
// (a CRC error, data that ends early, a full disk) or a run that is stopped
// never leaves a cut file in place of a good one, and two runs into one
// directory never mix their bytes: the last complete rename wins.
struct output_file {
    temporary_file file;
    file_writer writer;
    bool replaces = false;   // a file of the name was there and is to be replaced
};

// After a failure message: where a file was there before, it stays.
static const char* kept_note(const output_file& output)
{
    return output.replaces ? " (the existing file is kept)" : "";
}

// Whether an existing file may be replaced: --overwrite's answer, or the
// question's. "never" says that it kept the file.
static bool replacing_allowed(const std::string& file_name, const run_settings& options, output_state& output)
{
    switch (options.overwrite) {
    case overwrite_rule::always: return true;
    case overwrite_rule::never:
        print_to(output, stdout, "  file exists -- %s (kept)\n", terminal_safe(stdout, file_name.c_str()));
        return false;
    case overwrite_rule::ask: break;
    }
    return overwrite_allowed();
}

// The permission bits a member's Unix mode gives, less the umask: never
// set-user-id, set-group-id or sticky, whatever the archive says.
static void apply_unix_mode(const output_file& output, const member_header& header,
                            const run_settings& options)
{
    if (!header.unix_mode_given)
        return;
    mode_t bits = static_cast<mode_t>(header.unix_mode & 0777u & ~static_cast<unsigned>(options.umask));
    fchmod(output.file.descriptor, bits);
}

// Opens the output file, asking first when a regular file of that name
// exists. Anything else in the way (a directory, a link, a FIFO, a device,
// the archive itself) is never written to and never asked about: the file
// cannot be created, and the member fails.
static output_open open_output_file(const extract_place& place, std::FILE* archive, extractor& state,
                                    output_file& output, const run_settings& options,
                                    output_state& standard_output)
{
    const std::string& file_name = place.shown;
    extract_entry entry = extract_entry_at(place.directory_fd, place.name, archive);
    if (entry == extract_entry::regular_file && !replacing_allowed(file_name, options, standard_output))
        return output_open::skipped;
    // A stored name that ends in "\\" or "/" leaves no name to create.
    bool no_name = place.name.empty() || place.name.back() == '/';
    if (entry == extract_entry::other || entry == extract_entry::directory || no_name ||
        !temporary_file_open_at(output.file, place.directory_fd, place.name)) {
        bool directory = options.tree && entry == extract_entry::directory;
        const char* reason = directory ? ": a directory is in the way" : "";
        print_to(standard_output, stdout, "could not create file '%s'%s\n",
                 terminal_safe(stdout, file_name.c_str()), reason);
        return output_open::failed;
    }
    output.replaces = entry == extract_entry::regular_file;
    output.writer = file_writer{output.file.descriptor, state.buffer, sizeof state.buffer, 0};
    return output_open::opened;
}

// Writes what the buffer holds and closes the output file; a put, that last
// write or the close that failed is reported. 1 when the member failed so.
static uint32_t close_output_file(member_destination& destination, output_file& output,
                                  const std::string& file_name, output_state& standard_output)
{
    if (destination.error == 0 && !flush_file(output.writer))
        destination.error = errno;
    output.writer.held = 0;
    if (!temporary_file_close(output.file) && destination.error == 0)
        destination.error = errno;
    if (destination.error == 0)
        return 0;
    print_to(standard_output, stdout, "  write error -- %s: %s%s\n", terminal_safe(stdout, file_name.c_str()),
             std::strerror(destination.error), kept_note(output));
    return 1;
}

// The written file takes its name once the member came out whole. A member
// that failed leaves a file that was there as it was; where there was none,
// what was written stays under the name, for whoever recovers a damaged
// archive. 1 when the rename itself fails.
static uint32_t settle_output_file(output_file& output, const std::string& file_name, bool failed,
                                   output_state& standard_output)
{
    if (failed && output.replaces) {
        temporary_file_remove(output.file);
        return 0;
    }
    if (temporary_file_rename(output.file))
        return 0;
    print_to(standard_output, stdout, "  write error -- %s: %s%s\n", terminal_safe(stdout, file_name.c_str()),
             std::strerror(errno), kept_note(output));
    return 1;
}

// The CRC of the bytes just decoded against the CRC the header carries; a
// level-0 header too short to hold one has nothing to compare.
static bool crc_matches(const member_header& header, uint16_t decoded_crc)
{
    return !header.crc_given || decoded_crc == header.crc;
}

uint64_t member_decoded_size(const member_header& header)
{
    return header.original_size;
}

// A member whose data ended early is cut short, and one whose data cannot
// be a stream of its method stopped where that showed: either says more
// than its CRC would. The data is checked against the header's CRC whenever
// the member was decoded to its stored size.
member_result check_decoded(const member_entry& member, uint16_t decoded_crc, bool crc_checkable,
                            const char* shown_name, const run_settings& options, const char* note)
{
    member_result result;
    std::FILE* messages = member_message_stream(options);
    member_input& input = member.input;
    if (member_decoder_data_ended(input.decoder)) {
        print_member_message(options, input, "  unexpected end of data -- %s%s\n",
                             terminal_safe(messages, shown_name), note);
        result.failed = 1;
        result.data_ended = true;
    } else if (member_decoder_damaged(input.decoder)) {
        print_member_message(options, input, "  invalid compressed data -- %s%s\n",
                             terminal_safe(messages, shown_name), note);
        result.failed = 1;
    } else if (crc_checkable && !crc_matches(member.header, decoded_crc)) {
        print_member_message(options, input, "  CRC error -- %s%s\n", terminal_safe(messages, shown_name),
                             note);
        result.failed = 1;
    }
    return result;
}

// The extracted file gets the member's date and time from the header: the
// MS-DOS stamp in local time, or the Unix time. A stamp that names no real
// moment leaves the file's own time.
static void apply_member_time(const extract_place& place, const member_header& header, output_state& output)
{
    std::time_t when = 0;
    if (member_time_of(header, when) && !extract_set_time_at(place.directory_fd, place.name, when))
        print_to(output, stdout, "  cannot set the date of '%s': %s\n", terminal_safe(stdout, place.shown.c_str()),
                 std::strerror(errno));
}

// "  NAME [SIZE]" on standard output, made whole (on the stack, unless the
// name is too long for it) and written in one call.
static void announce(output_state& output, std::string_view name, std::string_view size)
{
    static constexpr std::string_view before = "  ", between = " [", after = "]\n";
    const std::size_t length = before.size() + name.size() + between.size() + size.size() + after.size();
    char on_stack[256];
    std::string on_heap;
    char* line = on_stack;
    if (length > sizeof on_stack) {
        on_heap.resize(length);
        line = on_heap.data();
    }
    // The two-byte pieces as two stores each; only the name and the size
    // are copied.
    char* at = line;
    auto put_pair = [&at](std::string_view pair) {
        at[0] = pair[0];
        at[1] = pair[1];
        at += 2;
    };
    auto put_text = [&at](std::string_view text) {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    static_assert(before.size() == 2 && between.size() == 2 && after.size() == 2);
    put_pair(before);
    put_text(name);
    put_pair(between);
    put_text(size);
    put_pair(after);
    put_to(output, stdout, std::string_view(line, length));
}

// The steps of the extractor, the typist and the tester; `state` is null
// but for the extractor.
static member_result output_member(extractor* state, member_entry& member, const run_settings& options)
{
    member_header& header = member.header;
    output_state& standard_output = member.input.standard_output;
    const bool to_files = state != nullptr;
    const bool announced = to_files || options.output == output_kind::nowhere;
    const char* shown_name = member.direct.name.empty() ? member.name : member.direct.name.c_str();
    if (announced) {
        std::string room;
        std::string_view announced_name =
            member.direct.name.empty() ? shown_on_standard_output(member.name, member.text, options, room)
                                       : std::string_view(terminal_safe(stdout, shown_name));
        shown_size_room size_room;
        announce(standard_output, announced_name, shown_size_in(header, header.original_size, size_room));
    }
    if (standard_output.failed)
        return {};

    mac_unwrap mac;
    member_destination destination;
    if (!announced) {
        destination.put = put_to_stream;
        destination.to = stdout;
        destination.standard_output = true;
    }
    destination.mac = &mac;
    output_file output;
    extract_place no_place;   // the typist's and the tester's: no file
    extract_place& place = to_files ? state->place : no_place;
    if (to_files) {
        hint_directories(*state, member, options);
        output_open opened = output_open::failed;
        if (extract_place_of(*state, member, options, place))
            opened = open_output_file(place, member.input.archive, *state, output, options, standard_output);
        if (opened != output_open::opened) {
            extract_place_close(place);
            return {opened == output_open::failed ? 1u : 0u, false, std::nullopt};   // N skips
        }
        apply_unix_mode(output, header, options);
        destination.put = put_to_file;
        destination.to = &output.writer;
    }
    const std::string& file_name = place.shown;

    member_input_seek_data(member.input, member.direct.data_offset);
    bool size_overridden = override_sizes(header, member.direct);

    uint16_t decoded_crc = 0;
    uint64_t original_size = member_decoded_size(header);
    mac_unwrap_start(mac, header, original_size, to_files);
    output.writer.left = original_size;
    member_result result;
    result.failed = decode_member(member, original_size, destination, decoded_crc, options);
    bool write_failed = to_files && close_output_file(destination, output, file_name, standard_output) != 0;
    // An empty member decoded nothing: nothing ended early, nothing to check.
    if (!result.failed && !write_failed && !standard_output.failed && original_size != 0)
        result = check_decoded(member, decoded_crc, !size_overridden, shown_name, options,
                               to_files ? kept_note(output) : "");
    if (write_failed)
        result.failed = 1;
    if (to_files && settle_output_file(output, file_name, result.failed != 0, standard_output) != 0)
        result.failed = 1;
    if (to_files && !result.failed && !standard_output.failed && mac.header && !mac.resource_fork.empty())
        result.failed = write_apple_double(place, *mac.header, mac.resource_fork, member.input.archive,
                                           standard_output);
    if (to_files && !result.failed && !standard_output.failed)
        apply_member_time(place, header, standard_output);
    extract_place_close(place);
    return result;
}

member_result extract_member(void* state, member_entry& member, const run_settings& options)
{
    auto* files = static_cast<extractor*>(state);
    if (member.header.method == member_method::directory)
        return make_directory_entry(*files, member, options);
    return output_member(files, member, options);
}

member_result test_member(void*, member_entry& member, const run_settings& options)
{
    return output_member(nullptr, member, options);
}

member_result type_member(void*, member_entry& member, const run_settings& options)
{
    return output_member(nullptr, member, options);
}
