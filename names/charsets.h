// The character sets of stored names: the ones their systems wrote, their
// iconv names, their Windows code page numbers and the spellings of the
// --names= setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class charset {
    cp437,      // MS-DOS in the West
    cp850,      // MS-DOS in Western Europe, later
    cp932,      // Shift_JIS as Japanese MS-DOS and Windows wrote it
    euc_jp,     // old Japanese Unix
    cp1252,     // Western Windows
    latin1,     // ISO-8859-1: Unix and the Amiga
    macroman,   // the Mac
    utf8,
    utf16le,    // the names of extensions 0x44 and 0x45 only
};

// The name glibc's iconv knows the set by ("CP932", "MACINTOSH", ...).
std::string_view iconv_name_of(charset set);

// The set's spelling in --names= and in the JSON list ("cp932", "utf-8").
std::string_view option_name_of(charset set);

// The set a code-page extension (0x46) names by its Windows number (932,
// 1252, 65001 for UTF-8, ...), none for a number outside the sets above.
std::optional<charset> charset_of_code_page(uint32_t code_page);

// The Windows number the packer writes into a code-page extension.
uint32_t code_page_of(charset set);

// The Western code page of a system id (none for level 0): 437 for MS-DOS
// and the systems without a set of their own, 1252 for Windows, ISO-8859-1
// for Unix and the Amiga, Mac Roman for the Mac.
charset western_charset_of(std::optional<char> system_id);

// The --names= setting: decide per archive, keep the stored bytes, or read
// every name in one set.
struct names_setting {
    enum class kind { automatic, raw, fixed };
    kind how = kind::automatic;
    charset set = charset::cp437;   // for `fixed` only
};

// "auto", "raw" or a set's spelling ("sjis" is cp932 too); none for anything
// else, utf-16le included, which no byte name is in.
std::optional<names_setting> names_setting_of(std::string_view text);
