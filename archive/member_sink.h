// How the walk hands a selected member on: driver/ chooses the sink (the
// extractor, the typist, the tester or the viewer) and the walk calls it
// once for each member it does not list. The sink reads the member's data
// through the member input, which the walk owns and closes after it.
#pragma once

#include "archive/archive_reader.h"
#include "archive/member_header.h"
#include "archive/member_names.h"
#include "decoder/member_decoder.h"
#include "dos/console.h"
#include "settings/settings.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

// The run must end now, with this exit status: "q" or the window's close
// (0), a held picture (its video mode), a failed write to standard output
// (255, said on standard error).
struct run_stop {
    int status;
};
inline constexpr int standard_output_failure_status = 255;

// The archive and the decoding of the member the walk stands at. The
// decoder and the reader live here for the whole run, and the carried window
// bytes from one member to the next. The walk and the decoder read the
// archive through the one reader.
struct member_input {
    std::FILE* archive = nullptr;    // null for an archive in memory
    const char* archive_path = "";   // as the search found it
    archive_reader reader;
    member_decoder decoder;
    decoder_carry carry;
    bool decoding = false;   // a decoder has been started on this member
    // For each pattern of the selection: whether it has matched a member in
    // any archive of the run so far.
    std::vector<bool> patterns_matched;
    // How this archive's names are read, decided before its first member;
    // none when the run uses only the stored bytes. Where only the names'
    // text is used (not the set each was read in, which the JSON list
    // gives), the pass over the headers waits for the first byte name
    // beyond ASCII, which alone reads differently under another decision:
    // until then `names_pending` is set, and the pass starts at
    // `names_from`, where the archive's first header is.
    std::optional<names_decision> names;
    bool names_pending = false;
    uint64_t names_from = 0;
    // Whether standard output has failed: every writer to it sets this, and
    // the walk ends the run after the member or message that failed.
    output_state standard_output;
};

// The archive that the walk reads next: an open file, read from its start,
// or bytes in memory.
void member_input_open_file(member_input& input, std::FILE* archive, const char* archive_path);
void member_input_open_memory(member_input& input, std::span<const uint8_t> archive, const char* archive_path);

// Moves the reader to the "@" data offset, when one is given (a negative one
// moves nowhere).
void member_input_seek_data(member_input& input, int32_t data_offset);

// Starts the member's decoder where the reader stands. False when the size
// is 0 (nothing to decode).
bool member_input_start(member_input& input, member_method method, uint64_t original_size);

// Ends the member's decoding, if one was started: the carried window bytes
// take what it leaves, and the reader stands where its data ends.
void member_input_finish(member_input& input);

// One member as the walk hands it on; the header's sizes may be replaced
// by the "@" size.
struct member_entry {
    member_header& header;
    const char* name;   // the stored name with its directory part
    member_input& input;
    const direct_member_spec& direct;   // the "@" values for this member
    const member_text* text = nullptr;   // its names as text; none when the run keeps the bytes
};

struct member_result {
    uint32_t failed = 0;       // 1 when the member failed
    bool data_ended = false;   // it failed, and said so, because its data ended early
    std::optional<run_stop> stop;
};

struct member_sink {
    member_result (*take)(void* state, member_entry& member, const run_settings& options) = nullptr;
    void* state = nullptr;
};

// Where the messages of the walk and of member output go: standard output,
// beside the list lines and the announcements, when listing, extracting and
// testing; standard error when typing, showing pictures or listing as JSON,
// so that no message lands among a member's bytes or a program's lines.
inline std::FILE* member_message_stream(const run_settings& options)
{
    bool beside_lines = options.output == output_kind::files || options.output == output_kind::nowhere;
    return beside_lines && !options.json_list ? stdout : stderr;
}

// A message about a member or its archive on the message stream, as the
// format makes it; on standard error in a run of several archives it names
// the archive: "kavrel: ARCHIVE: CRC error -- NAME". A failed write to
// standard output sets the input's flag.
[[gnu::format(printf, 3, 4)]] void print_member_message(const run_settings& options, member_input& input,
                                                        const char* format, ...);

// The extractor under --tree makes the directories of -lhd- entries too.
inline bool makes_directories(const run_settings& options)
{
    return options.action == run_action::decode && options.output == output_kind::files && options.tree;
}
