// Stored names as text: converted whole through glibc's iconv or not at
// all, read from UTF-16 (extensions 0x44 and 0x45), and shown in a
// terminal.
#pragma once

#include "names/charsets.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bytes converted from one iconv set to another, every byte of them;
// none when any part does not convert or the sets are unknown to iconv.
std::optional<std::string> converted_whole(std::string_view bytes, std::string_view from_iconv,
                                           std::string_view to_iconv);

// True when the name holds a byte from 80h up: ASCII names are the same in
// every set, and the packer gives only the others the UTF-16 and code-page
// extensions.
bool beyond_ascii(std::string_view bytes);

// A byte name as UTF-8 and the set it was read in.
struct name_text {
    std::string utf8;
    charset set = charset::cp437;
};

// The name's bytes read in `set`; when they do not convert whole, in the
// Western code page of `system_id`, where every byte is a character (the
// five codes 1252 leaves undefined read as the C1 controls of the same
// number, as Windows reads them). Never a cut name.
name_text name_text_of(std::string_view bytes, charset set, std::optional<char> system_id);

// A UTF-16LE file name (extension 0x44) as UTF-8, ending at a U+0000 as a
// byte name ends at its 0 byte; none for an odd length or a surrogate
// without its pair.
std::optional<std::string> utf8_of_utf16le(std::string_view bytes);

// A UTF-16LE directory (extension 0x45) as its parts in UTF-8, split at
// each U+FFFF (empty parts, as the last one after the ending U+FFFF, are
// dropped); none as for a file name.
std::optional<std::vector<std::string>> utf8_directory_of_utf16le(std::string_view bytes);

// The name a file is extracted under: the UTF-8 name in the locale's set
// (an iconv name) when that set holds it whole, else the UTF-8 itself, as
// every current system names its files (the "C" locale holds only ASCII).
std::string disk_name_of(std::string_view utf8, std::string_view locale_iconv);

// What a terminal shows of a UTF-8 name, in the terminal's set (an iconv
// name; "UTF-8" on any current system): the control characters (C0, 7Fh
// and C1), bytes that are no UTF-8 and characters the terminal's set lacks
// as "?".
std::string terminal_text_of(std::string_view utf8, std::string_view terminal_iconv);

// The name a member's pattern is matched against besides its stored bytes:
// its text in the set of the shell's patterns (the locale's, as an iconv
// name); none when it cannot be written there whole.
std::optional<std::string> pattern_name_of(std::string_view bytes, charset set, std::optional<char> system_id,
                                           std::string_view locale_iconv);
