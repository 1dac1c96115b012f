// A member's names as text: the UTF-16 names its header spells out, or its
// byte names read in the set the archive's decision gives, decided once per
// archive from a pass over its headers alone.
#pragma once

#include "archive/archive_reader.h"
#include "archive/member_header.h"
#include "names/archive_charset.h"
#include "settings/settings.h"

#include <optional>
#include <string>
#include <string_view>

// A member's path as UTF-8, its parts joined with "\" as the stored path's
// are, and the set its file name was read in (utf16le for extension 0x44).
struct member_text {
    std::string path;
    charset set = charset::cp437;
};

// The member's system id as the names module takes it: none at level 0.
std::optional<char> system_id_of(const member_header& header);

// Whether the run uses the converted names at all: not under --names=raw,
// and not where only the stored bytes are written (the list and the
// announcements of -t into a pipe or a file, typing) and no pattern needs
// them. `list_on_terminal`
// tells whether standard output is a terminal.
bool names_converted(const run_settings& options, bool list_on_terminal);

// The decision from every header from the reader's position on, read
// without their data: the walk reads headers as it does, stepping from one
// to the next by its packed size, and stops where it would. The reader is
// moved back to where it stood. Under a fixed set or raw, no pass is made.
names_decision archive_names_decision(archive_reader& reader, const names_setting& setting);

// Whether the header has a byte name beyond ASCII that the decision reads
// (one that no UTF-16 name stands for): the only names whose text depends
// on the decision.
bool byte_names_beyond_ascii(const member_header& header);

// The member's text under the decision: none under --names=raw.
std::optional<member_text> member_text_of(const member_header& header, const names_decision& decision);

// The same made in `into`, whose room a walk keeps from one member to the
// next; false, `into` left as it was, under --names=raw.
bool member_text_into(const member_header& header, const names_decision& decision, member_text& into);

// The member's bare name in its text: after the last "\" or "/".
std::string bare_text_of(const member_text& text);

// The text patterns are matched against: the path in the locale's set (an
// iconv name), none when that set cannot hold it whole.
std::optional<std::string> pattern_text_of(const member_text& text, const std::string& locale_charset);

// The name a line on standard output gives (the list, the announcement of
// -x and -t): on a terminal the member's text, when there is one, in the
// locale's set with control characters as "?", made in `room`; into a pipe
// or a file the stored bytes, as terminal_safe leaves them. The view lives
// as long as `room` and until the next call of terminal_safe.
std::string_view shown_on_standard_output(const char* stored_name, const member_text* text,
                                          const run_settings& options, std::string& room);
