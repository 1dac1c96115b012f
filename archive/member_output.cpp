#include "archive/member_output.h"

#include "archive/crc16.h"
#include "dos/console.h"
#include "dos/dos_file_time.h"
#include "dos/dos_path.h"
#include "dos/temporary_file.h"

#include <cerrno>
#include <cstring>
#include <string>

member_method member_method_of(const member_header& header)
{
    return header.method;
}

bool method_is_unsupported(const member_header& header)
{
    return header.method == member_method::lh2 || header.method == member_method::lh3;
}

bool report_unsupported(const member_header& header, const run_settings& options)
{
    std::FILE* messages = member_message_stream(options);
    return print_to(messages, "  unsupported method %s -- skipped\n",
                    terminal_safe(messages, header.method_name.c_str()));
}

const char* member_bare_name(const char* name)
{
    return name + dos_name_offset(name);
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

void member_input_open_file(member_input& input, std::FILE* archive, const char* archive_path)
{
    input.archive = archive;
    input.archive_path = archive_path;
    input.decoding = false;
    archive_reader_open_file(input.reader, archive);
}

void member_input_open_memory(member_input& input, std::span<const uint8_t> archive, const char* archive_path)
{
    input.archive = nullptr;
    input.archive_path = archive_path;
    input.decoding = false;
    archive_reader_open_memory(input.reader, archive);
}

void member_input_seek_data(member_input& input, int32_t data_offset)
{
    if (data_offset >= 0)
        archive_reader_move_to(input.reader, static_cast<uint64_t>(data_offset));
}

bool member_input_start(member_input& input, member_method method, uint64_t original_size)
{
    input.decoding = true;
    return member_decoder_start(input.decoder, method, input.reader.source, original_size, input.carry);
}

void member_input_finish(member_input& input)
{
    if (!input.decoding)
        return;
    input.decoding = false;
    member_decode_end end = member_decoder_finish(input.decoder);
    decoder_carry_apply(input.carry, end);
    archive_reader_move_to(input.reader, end.stream_position);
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

// A member's bytes as they go out: where, why the last put failed (0 when
// none did), and whether standard output failed.
struct member_destination {
    std::FILE* file;
    int error = 0;
    bool standard_output_failed = false;
};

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
        if (!print_to(member_message_stream(options), "Decinit failed\n"))
            destination.standard_output_failed = true;
        return 1;
    }
    // A block at a time: one write and one CRC pass over each. A put that
    // fails ends the member; what was written stays.
    const uint8_t* block;
    for (uint32_t size; (size = member_decoder_block(member.input.decoder, &block)) > 0;) {
        if (std::fwrite(block, 1, size, destination.file) != size) {
            if (destination.file == stdout) {
                standard_output_failed();
                destination.standard_output_failed = true;
            }
            destination.error = errno;
            return 1;
        }
        crc = crc16_update(crc, block, size);
    }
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
    bool replaces = false;   // a file of the name was there and is to be replaced
};

// After a failure message: where a file was there before, it stays.
static const char* kept_note(const output_file& output)
{
    return output.replaces ? " (the existing file is kept)" : "";
}

// Opens the output file, asking first when a regular file of that name
// exists. Anything else in the way (a directory, a link, a FIFO, a device,
// the archive itself) is never written to and never asked about: the file
// cannot be created, and the member fails.
static output_open open_output_file(const std::string& file_name, std::FILE* archive, extractor& state,
                                    output_file& output, bool& stdout_failed)
{
    dos_entry entry = dos_output_entry(file_name, archive);
    if (entry == dos_entry::regular_file && !overwrite_allowed())
        return output_open::skipped;
    // A stored name that ends in "\\" or "/" leaves no name to create.
    std::string path = host_path(file_name);
    bool no_name = path.empty() || path.back() == '/';
    if (entry == dos_entry::other || no_name || !temporary_file_create(output.file, path)) {
        stdout_failed =
            !print_to(stdout, "could not create file '%s'\n", terminal_safe(stdout, file_name.c_str()));
        return output_open::failed;
    }
    output.replaces = entry == dos_entry::regular_file;
    std::setvbuf(output.file.stream, state.buffer, _IOFBF, sizeof state.buffer);
    return output_open::opened;
}

// Closes the output file; a put or the close that failed is reported. 1 when
// the member failed so.
static uint32_t close_output_file(member_destination& destination, output_file& output,
                                  const std::string& file_name)
{
    if (!temporary_file_close(output.file) && destination.error == 0)
        destination.error = errno;
    if (destination.error == 0)
        return 0;
    if (!print_to(stdout, "  write error -- %s: %s%s\n", terminal_safe(stdout, file_name.c_str()),
                  std::strerror(destination.error), kept_note(output)))
        destination.standard_output_failed = true;
    return 1;
}

// The written file takes its name once the member came out whole. A member
// that failed leaves a file that was there as it was; where there was none,
// what was written stays under the name, for whoever recovers a damaged
// archive. 1 when the rename itself fails.
static uint32_t settle_output_file(output_file& output, const std::string& file_name, bool failed,
                                   bool& stdout_failed)
{
    if (failed && output.replaces) {
        temporary_file_remove(output.file);
        return 0;
    }
    if (temporary_file_rename(output.file))
        return 0;
    stdout_failed = !print_to(stdout, "  write error -- %s: %s%s\n", terminal_safe(stdout, file_name.c_str()),
                              std::strerror(errno), kept_note(output));
    return 1;
}

// The CRC of the bytes just decoded against the CRC the header carries; a
// level-0 header too short to hold one has nothing to compare.
static bool crc_matches(const member_header& header, uint16_t decoded_crc)
{
    return !header.crc_given || decoded_crc == header.crc;
}

// A member whose data ended early is cut short, and one whose data cannot
// be a stream of its method stopped where that showed: either says more
// than its CRC would. The data is checked against the header's CRC whenever
// the member was decoded to its stored size.
uint64_t member_decoded_size(const member_header& header)
{
    return header.original_size;
}

member_result check_decoded(const member_entry& member, uint16_t decoded_crc, bool crc_checkable,
                            const char* shown_name, const run_settings& options, const char* note)
{
    member_result result;
    std::FILE* messages = member_message_stream(options);
    bool written = true;
    if (member_decoder_data_ended(member.input.decoder)) {
        written = print_to(messages, "  unexpected end of data -- %s%s\n",
                           terminal_safe(messages, shown_name), note);
        result.failed = 1;
        result.data_ended = true;
    } else if (member_decoder_damaged(member.input.decoder)) {
        written = print_to(messages, "  invalid compressed data -- %s%s\n", terminal_safe(messages, shown_name),
                           note);
        result.failed = 1;
    } else if (crc_checkable && !crc_matches(member.header, decoded_crc)) {
        written = print_to(messages, "  CRC error -- %s%s\n", terminal_safe(messages, shown_name), note);
        result.failed = 1;
    }
    if (!written)
        result.stop = run_stop{standard_output_failure_status};
    return result;
}

// The extracted file gets the member's date and time from the header: the
// MS-DOS stamp in local time, or the Unix time. A stamp that names no real
// moment leaves the file's own time. False when the message could not be
// written to standard output.
static bool apply_member_time(const std::string& file_name, const member_header& header)
{
    std::time_t when = static_cast<std::time_t>(header.unix_time);
    if (!header.unix_time_given && !dos_local_time(header.dos_date, header.dos_time, when))
        return true;
    if (!dos_set_file_time(file_name, when))
        return print_to(stdout, "  cannot set the date of '%s': %s\n",
                        terminal_safe(stdout, file_name.c_str()), std::strerror(errno));
    return true;
}

static member_result stopped(member_result result)
{
    result.stop = run_stop{standard_output_failure_status};
    return result;
}

// The steps of the extractor and the typist; `state` is null for the typist.
static member_result output_member(extractor* state, member_entry& member, const run_settings& options)
{
    member_header& header = member.header;
    const bool to_files = state != nullptr;
    const char* shown_name = member.direct.name.empty() ? member.name : member.direct.name.c_str();
    if (to_files && !print_to(stdout, "  %s [%s]\n", terminal_safe(stdout, shown_name),
                              shown_size(header, header.original_size).c_str()))
        return stopped({});

    if (method_is_unsupported(header)) {
        member_result result{1, false, std::nullopt};
        return report_unsupported(header, options) ? result : stopped(result);
    }

    member_destination destination{stdout};
    output_file output;
    const std::string file_name =
        member.direct.name.empty() ? member_bare_name(member.name) : member.direct.name;
    if (to_files) {
        bool stdout_failed = false;
        output_open opened = open_output_file(file_name, member.input.archive, *state, output, stdout_failed);
        destination.file = output.file.stream;
        if (opened != output_open::opened) {
            member_result result{opened == output_open::failed ? 1u : 0u, false, std::nullopt};   // N skips
            return stdout_failed ? stopped(result) : result;
        }
    }

    member_input_seek_data(member.input, member.direct.data_offset);
    bool size_overridden = override_sizes(header, member.direct);

    uint16_t decoded_crc = 0;
    uint64_t original_size = member_decoded_size(header);
    member_result result;
    result.failed = decode_member(member, original_size, destination, decoded_crc, options);
    bool write_failed = to_files && close_output_file(destination, output, file_name) != 0;
    // An empty member decoded nothing: nothing ended early, nothing to check.
    if (!result.failed && !write_failed && !destination.standard_output_failed && original_size != 0)
        result = check_decoded(member, decoded_crc, !size_overridden, shown_name, options,
                               to_files ? kept_note(output) : "");
    if (write_failed)
        result.failed = 1;
    if (to_files) {
        bool stdout_failed = false;
        if (settle_output_file(output, file_name, result.failed != 0, stdout_failed) != 0)
            result.failed = 1;
        if (stdout_failed)
            destination.standard_output_failed = true;
    }
    if (destination.standard_output_failed)
        return stopped(result);
    if (to_files && !result.failed && !result.stop && !apply_member_time(file_name, header))
        return stopped(result);
    return result;
}

member_result extract_member(void* state, member_entry& member, const run_settings& options)
{
    return output_member(static_cast<extractor*>(state), member, options);
}

member_result type_member(void*, member_entry& member, const run_settings& options)
{
    return output_member(nullptr, member, options);
}
