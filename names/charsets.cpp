#include "names/charsets.h"

#include <array>

namespace {

struct charset_entry {
    charset set;
    std::string_view iconv_name;
    std::string_view option_name;
    uint32_t code_page;
};

// glibc's SHIFT_JIS reads 5Ch as the yen sign and 7Eh as the overline, as
// JIS X 0201 has them; Japanese MS-DOS and Windows names use them as the
// backslash (the path separator) and the tilde, which CP932 keeps.
constexpr std::array<charset_entry, 9> charset_table = {{
    {charset::cp437, "CP437", "cp437", 437},
    {charset::cp850, "CP850", "cp850", 850},
    {charset::cp932, "CP932", "cp932", 932},
    {charset::euc_jp, "EUC-JP", "euc-jp", 20932},
    {charset::cp1252, "CP1252", "cp1252", 1252},
    {charset::latin1, "ISO-8859-1", "latin1", 28591},
    {charset::macroman, "MACINTOSH", "macroman", 10000},
    {charset::utf8, "UTF-8", "utf-8", 65001},
    {charset::utf16le, "UTF-16LE", "utf-16le", 1200},
}};

// The table holds every set, in the order of the enumeration.
static_assert([] {
    for (std::size_t i = 0; i < charset_table.size(); ++i)
        if (static_cast<std::size_t>(charset_table[i].set) != i)
            return false;
    return charset_table.back().set == charset::utf16le;
}());

const charset_entry& entry_of(charset set)
{
    return charset_table[static_cast<std::size_t>(set)];
}

}   // namespace

std::string_view iconv_name_of(charset set)
{
    return entry_of(set).iconv_name;
}

std::string_view option_name_of(charset set)
{
    return entry_of(set).option_name;
}

// Windows also numbers EUC-JP 51932; 20936 and the others are not Japanese.
std::optional<charset> charset_of_code_page(uint32_t code_page)
{
    if (code_page == 51932)
        return charset::euc_jp;
    for (const charset_entry& entry : charset_table)
        if (entry.code_page == code_page)
            return entry.set;
    return std::nullopt;
}

uint32_t code_page_of(charset set)
{
    return entry_of(set).code_page;
}

charset western_charset_of(std::optional<char> system_id)
{
    if (!system_id)
        return charset::cp437;
    switch (*system_id) {
    case 'w':
    case 'W':
        return charset::cp1252;
    case 'U':
    case 'A':
        return charset::latin1;
    case 'm':
        return charset::macroman;
    default:
        return charset::cp437;
    }
}

std::optional<names_setting> names_setting_of(std::string_view text)
{
    if (text == "auto")
        return names_setting{names_setting::kind::automatic, charset::cp437};
    if (text == "raw")
        return names_setting{names_setting::kind::raw, charset::cp437};
    if (text == "sjis")
        return names_setting{names_setting::kind::fixed, charset::cp932};
    for (const charset_entry& entry : charset_table)
        if (entry.option_name == text && entry.set != charset::utf16le)
            return names_setting{names_setting::kind::fixed, entry.set};
    return std::nullopt;
}
