// The list writers: the verbose or narrow line of a selected member, and the
// member's header as one line of JSON.
#pragma once

#include "archive/mac_binary.h"
#include "archive/member_header.h"
#include "archive/member_names.h"
#include "dos/console.h"

#include <cstdint>
#include <string>

struct run_settings;

// The list line of one selected member, verbose or narrow, on standard
// output (a failed write sets `output`). On a terminal the
// member's text, when there is one, is shown in the locale's set; into a
// pipe or a file the stored bytes are written.
void list_member(output_state& output, const member_header& header, const char* name,
                 const run_settings& options, const member_text* text = nullptr);

// Where a header lies: its archive, its place among the archive's headers
// (0 for the first the walk reads) and its byte offset in the file.
struct member_place {
    const char* archive_path;
    uint64_t index;
    uint64_t header_offset;
};

// The header as one line of JSON (without its newline): an object of its
// fields, every string valid UTF-8 and every control byte escaped. With the
// member's text, `path` and `name` are that text and `charset` the set it
// was read in; without it (--names=raw) they are the stored bytes read as
// code page 437 and `charset` is null. `mac`, when given, is the MacBinary
// header that holds at the member's start.
std::string member_json_line(const member_header& header, const member_place& place,
                             const member_text* text = nullptr, const mac_binary* mac = nullptr);

// That line on standard output; a failed write sets `output`.
void list_member_json(output_state& output, const member_header& header, const member_place& place,
                      const member_text* text = nullptr, const mac_binary* mac = nullptr);
