#include "archive/member_output.h"

#include "archive/crc16.h"
#include "archive/member_header.h"
#include "decoder/decoder.h"
#include "display/display.h"
#include "platform/console.h"
#include "platform/dos_file_time.h"
#include "platform/dos_path.h"
#include "screen/screen.h"
#include "settings/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// One buffer serves every extracted file in turn; only one is open at a time.
static char output_buffer[8192];
// Why the last put to an output file failed; 0 when none did.
static int output_error = 0;
// The last member failed because its data ended early.
static bool member_data_ended = false;

void member_output_start()
{
    std::memset(output_buffer, 0, sizeof output_buffer);
    output_error = 0;
    member_data_ended = false;
}

bool output_data_ended()
{
    return member_data_ended;
}

std::FILE* member_message_stream()
{
    return output_kind == output_files ? stdout : stderr;
}

static bool method_is(const member_header& header, const char* method)
{
    return std::memcmp(header.store + header_field::method, method, method_length) == 0;
}

// Archives of the time stored incompressible files unchanged under these two.
static bool method_is_stored(const member_header& header)
{
    return method_is(header, "-lh0-") || method_is(header, "-lz4-");
}

// Methods known to be some other coding: running them through this decoder
// would only write garbage. Any other method field is decoded as ever.
static bool method_is_unsupported(const member_header& header)
{
    static constexpr const char* other_codings[] = {
        "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhd-", "-lzs-", "-lz5-",
    };
    for (const char* method : other_codings) {
        if (method_is(header, method))
            return true;
    }
    return false;
}

// The member's bare name. A drive prefix stays; no directory is ever created.
static const char* output_file_name(const char* name)
{
    return name + dos_name_offset(name);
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

// The viewer has drawn the member (or passed over it). With H the program
// ends on the first member, the mode left on the screen as its status (a
// member that was no picture leaves -1, which exits as 255). With G the key
// that ended the picture is read here: "q" ends the program.
static void after_picture()
{
    if (no_wait) {
        if (hold_image) {
            screen_hold();
            std::exit(static_cast<uint8_t>(current_video_mode));
        }
        return;
    }
    if (read_key_no_echo() == 'q')
        std::exit(0);
}

// Runs the decoder over the member and moves its bytes to `output` (files),
// standard output or the viewer, and their CRC-16 to `crc`. 1 when the
// decoder refuses the member or a put to the output file fails (the close
// reports it), else 0. A put that fails on standard output ends the run.
static int16_t decode_member(std::FILE* archive, int32_t original_size, std::FILE* output, uint16_t& crc)
{
    decoder_original_size = static_cast<uint32_t>(original_size);
    decoder_stream = archive;
    crc = 0;
    output_error = 0;
    // An empty member is an empty file, or nothing typed: there is nothing
    // to decode. The viewer still takes it, as a member that is no picture.
    if (original_size == 0 && output_kind != output_pictures)
        return 0;
    bool refused = decoder_start() != 0;
    if (output_kind == output_pictures) {
        // A member of size 0 holds no picture: the decoder yields nothing
        // and the viewer passes over it like any other member that is none.
        // The viewer reads what its picture takes, which may be less than
        // the member holds.
        show_image();
        decoder_finish();
        after_picture();
        return 0;
    }
    if (refused) {
        print_to(member_message_stream(), "Decinit failed\n");
        return 1;
    }
    std::FILE* destination = output_kind == output_console ? stdout : output;
    // A block at a time: one write and one CRC pass over each. A put that
    // fails ends the member; what was written stays.
    const uint8_t* block;
    for (uint32_t size; (size = decoder_block(&block)) > 0;) {
        if (std::fwrite(block, 1, size, destination) != size) {
            if (destination == stdout)
                standard_output_failed();
            output_error = errno;
            decoder_finish();
            return 1;
        }
        crc = crc16_update(crc, block, size);
    }
    return 0;
}

enum class output_open { opened, skipped, failed };

// Opens the output file, asking first when a regular file of that name
// exists. Anything else in the way (a directory, a link, a FIFO, a device,
// the archive itself) is never written to and never asked about: the file
// cannot be created, and the member fails.
static output_open open_output_file(const std::string& file_name, std::FILE* archive, std::FILE*& output)
{
    dos_entry entry = dos_output_entry(file_name, archive);
    if (entry == dos_entry::regular_file && !overwrite_allowed())
        return output_open::skipped;
    output = entry == dos_entry::other
                 ? nullptr
                 : dos_open_output(file_name, entry == dos_entry::regular_file, archive);
    if (!output) {
        print_to(stdout, "could not create file '%s'\n", terminal_safe(stdout, file_name.c_str()));
        return output_open::failed;
    }
    std::setvbuf(output, output_buffer, _IOFBF, sizeof output_buffer);
    return output_open::opened;
}

// Closes the output file; a put or the close that failed is reported, and
// what was written stays. 1 when the member failed so.
static int16_t close_output_file(std::FILE* output, const std::string& file_name)
{
    if (std::fclose(output) != 0 && output_error == 0)
        output_error = errno;
    if (output_error == 0)
        return 0;
    print_to(stdout, "  write error -- %s: %s\n", terminal_safe(stdout, file_name.c_str()),
             std::strerror(output_error));
    return 1;
}

// The CRC of the bytes just decoded against the CRC the header carries; a
// header too short to hold one has nothing to compare.
static bool crc_matches(const member_header& header, uint16_t decoded_crc)
{
    if (!header_has_crc(header))
        return true;
    std::size_t crc_offset = header_field::name + header.store[header_field::name_length];
    return decoded_crc == header_u16(header, crc_offset);
}

// The "@" data offset: the member's data is read from there.
static void seek_direct_data(std::FILE* archive)
{
    if (direct_spec.data_offset != -1)
        std::fseek(archive, direct_spec.data_offset, SEEK_SET);
}

// The "@" original size stands for both sizes of the header. True when it
// was given.
static bool override_sizes(member_header& header)
{
    if (direct_spec.original_size == -1)
        return false;
    header_set_i32(header, header_field::original_size, direct_spec.original_size);
    header_set_i32(header, header_field::packed_size, direct_spec.original_size);
    return true;
}

// The decoded member against what its header promised. A member whose data
// ended early is cut short, which says more than its CRC would. The data is
// checked against the header's CRC whenever the member was decoded to its
// stored size; a mismatch keeps what was written. The viewer reads only as
// much of a member as its picture takes. 1 when the member failed.
static int16_t check_decoded(const member_header& header, uint16_t decoded_crc, bool size_overridden,
                             const char* shown_name)
{
    std::FILE* messages = member_message_stream();
    if (decoder_data_ended()) {
        print_to(messages, "  unexpected end of data -- %s\n", terminal_safe(messages, shown_name));
        member_data_ended = true;
        return 1;
    }
    bool checkable = !size_overridden && output_kind != output_pictures;
    if (checkable && !crc_matches(header, decoded_crc)) {
        print_to(messages, "  CRC error -- %s\n", terminal_safe(messages, shown_name));
        return 1;
    }
    return 0;
}

// The extracted file gets the member's date and time from the header. A
// stamp that names no real moment leaves the file's own time.
static void apply_member_time(const std::string& file_name, const member_header& header)
{
    std::time_t when;
    if (!dos_local_time(header_u16(header, header_field::date), header_u16(header, header_field::time), when))
        return;
    if (!dos_set_file_time(file_name, when))
        print_to(stdout, "  cannot set the date of '%s': %s\n", terminal_safe(stdout, file_name.c_str()),
                 std::strerror(errno));
}

int16_t output_member(std::FILE* archive, member_header& header, const char* name)
{
    member_data_ended = false;
    const char* shown_name = direct_spec.name.empty() ? name : direct_spec.name.c_str();
    if (output_kind == output_files)
        print_to(stdout, "  %s [%ld]\n", terminal_safe(stdout, shown_name),
                 static_cast<long>(header_i32(header, header_field::original_size)));

    if (method_is_unsupported(header)) {
        std::FILE* messages = member_message_stream();
        std::string method(reinterpret_cast<const char*>(header.store + header_field::method), method_length);
        print_to(messages, "  unsupported method %s -- skipped\n", terminal_safe(messages, method.c_str()));
        // The viewer still takes the member, as one that holds no picture:
        // under H the run ends on it, under G it waits for its key.
        if (output_kind == output_pictures) {
            uint16_t no_crc = 0;
            decode_member(archive, 0, nullptr, no_crc);
        }
        return 1;
    }
    if (output_kind == output_pictures)
        display_member_name(output_file_name(name));

    std::FILE* output = nullptr;
    const std::string file_name = direct_spec.name.empty() ? output_file_name(name) : direct_spec.name;
    if (output_kind == output_files) {
        output_open opened = open_output_file(file_name, archive, output);
        if (opened != output_open::opened)
            return opened == output_open::failed ? 1 : 0;   // an answer of N skips, not fails
    }

    seek_direct_data(archive);
    bool size_overridden = override_sizes(header);

    decoder_stored = method_is_stored(header) ? 1 : 0;
    uint16_t decoded_crc = 0;
    int32_t original_size = header_i32(header, header_field::original_size);
    int16_t failed = decode_member(archive, original_size, output, decoded_crc);
    if (output && close_output_file(output, file_name) != 0)
        return 1;
    // An empty member decoded nothing: nothing ended early, nothing to check.
    bool decoded = original_size != 0 || output_kind == output_pictures;
    if (!failed && decoded)
        failed = check_decoded(header, decoded_crc, size_overridden, shown_name);
    if (output_kind == output_files && !failed)
        apply_member_time(file_name, header);
    return failed;
}
