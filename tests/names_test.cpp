// Stored names in each character set: the per-archive decision, the
// conversions through iconv and their fallback, UTF-16 names, what a
// terminal shows and how wide, and the names the packer stores.
#include "dos/code_page_437.h"
#include "names/archive_charset.h"
#include "names/charsets.h"
#include "names/name_text.h"
#include "names/stored_names.h"
#include "names/terminal_columns.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// テスト.txt as Japanese MS-DOS and Windows stored it, and as old Japanese
// Unix did.
const std::string test_sjis = "\x83\x65\x83\x58\x83\x67.txt";
const std::string test_euc = "\xA5\xC6\xA5\xB9\xA5\xC8.txt";
// Each of the three characters takes three bytes in UTF-8, so this is 13 bytes with ".txt";
// test_sjis and test_euc use two bytes for each and are 10 long.
const std::string test_utf8 = "\u30C6\u30B9\u30C8.txt";

// The loops over charsets in the next two tests see just what is listed here. A new enumerator has
// to be added by hand, since nothing in the compiler ties this array to the enum.
constexpr charset every_charset[] = {charset::cp437,  charset::cp850,  charset::cp932,
                                     charset::euc_jp, charset::cp1252, charset::latin1,
                                     charset::macroman, charset::utf8, charset::utf16le};

TEST(Charsets, EveryIconvNameOpensHere)
{
    for (charset set : every_charset) {
        // The expectation is on the optional, not on the text in it: an empty input that converts
        // gives an empty string, which still counts as a value. A missing value here therefore
        // points at the converter and not at the input.
        EXPECT_TRUE(converted_whole("", iconv_name_of(set), "UTF-8")) << iconv_name_of(set);
        // iconv opens a converter for one direction, so the way back is a separate pair of names
        // to try.
        EXPECT_TRUE(converted_whole("", "UTF-8", iconv_name_of(set))) << iconv_name_of(set);
    }
}

TEST(Charsets, OptionNamesAndCodePagesNameTheirSetAgain)
{
    for (charset set : every_charset) {
        // The round trip starts from the set, because numbers are not unique: 20932 and 51932 both
        // lead to euc_jp, so whichever of them code_page_of gives, the set comes back the same.
        EXPECT_EQ(charset_of_code_page(code_page_of(set)), set) << option_name_of(set);
        std::optional<names_setting> setting = names_setting_of(option_name_of(set));
        // UTF-16 has a code page number but no spelling that the option accepts. The continue must
        // come before the ASSERT below, which would end the test at this set.
        if (set == charset::utf16le) {
            EXPECT_FALSE(setting);
            continue;
        }
        // ASSERT and not EXPECT, because the next two lines read through the optional.
        ASSERT_TRUE(setting) << option_name_of(set);
        EXPECT_EQ(setting->how, names_setting::kind::fixed);
        EXPECT_EQ(setting->set, set);
    }
}

TEST(Charsets, NamesSettingSpellings)
{
    struct setting_case {
        const char* text;
        // Empty when the text is refused as a setting.
        std::optional<names_setting::kind> how;
        // Compared for fixed settings alone; in the other rows cp437 just fills the field.
        charset set;
    };
    // Spellings match exactly. Letter case counts ("CP932" and "Auto" are refused), and so does
    // the end of the text ("cp9320" does not pass as "cp932" with something behind it). A set may
    // have more than one spelling, as sjis and cp932 show.
    const setting_case cases[] = {
        {"auto", names_setting::kind::automatic, charset::cp437},
        {"raw", names_setting::kind::raw, charset::cp437},
        {"sjis", names_setting::kind::fixed, charset::cp932},
        {"cp932", names_setting::kind::fixed, charset::cp932},
        {"euc-jp", names_setting::kind::fixed, charset::euc_jp},
        {"latin1", names_setting::kind::fixed, charset::latin1},
        {"macroman", names_setting::kind::fixed, charset::macroman},
        {"utf-8", names_setting::kind::fixed, charset::utf8},
        {"", std::nullopt, charset::cp437},
        {"utf-16le", std::nullopt, charset::cp437},
        {"CP932", std::nullopt, charset::cp437},
        {"cp9320", std::nullopt, charset::cp437},
        {"Auto", std::nullopt, charset::cp437},
    };
    for (const setting_case& c : cases) {
        std::optional<names_setting> setting = names_setting_of(c.text);
        // Once both sides agree on whether there is a value, the check of setting below also
        // covers c.how, so both can be dereferenced after it.
        ASSERT_EQ(setting.has_value(), c.how.has_value()) << c.text;
        if (!setting)
            continue;
        EXPECT_EQ(setting->how, *c.how) << c.text;
        if (setting->how == names_setting::kind::fixed) {
            EXPECT_EQ(setting->set, c.set) << c.text;
        }
    }
}

TEST(Charsets, CodePageExtensionNumbers)
{
    // Two numbers may share a set, as the EUC-JP ones do. A number without a set here, such as 949
    // or 0, gives no value instead of a default, which lets the archive's decision treat it as
    // unknown.
    const std::pair<uint32_t, std::optional<charset>> cases[] = {
        {932, charset::cp932},  {1252, charset::cp1252}, {65001, charset::utf8},
        {437, charset::cp437},  {850, charset::cp850},   {28591, charset::latin1},
        {10000, charset::macroman}, {20932, charset::euc_jp}, {51932, charset::euc_jp},
        {1200, charset::utf16le}, {949, std::nullopt},   {0, std::nullopt},
    };
    for (const auto& [number, set] : cases)
        EXPECT_EQ(charset_of_code_page(number), set) << number;
}

TEST(Charsets, WesternCodePageOfEachSystem)
{
    // The case of the letter matters for M: 'M' leads to cp437 and 'm' to macroman, while 'w' and
    // 'W' both lead to cp1252. A member without a system letter is read as cp437, like '2' and
    // 'H'.
    const std::pair<std::optional<char>, charset> cases[] = {
        {std::nullopt, charset::cp437}, {'M', charset::cp437},    {'w', charset::cp1252},
        {'W', charset::cp1252},         {'U', charset::latin1},   {'A', charset::latin1},
        {'m', charset::macroman},       {'2', charset::cp437},    {'H', charset::cp437},
    };
    // The '-' stands in for a missing letter in the failure message and plays no part in the
    // comparison.
    for (const auto& [system_id, set] : cases)
        EXPECT_EQ(western_charset_of(system_id), set) << system_id.value_or('-');
}

// A stored name with the set it is to be read in, and the text and set that must come out. The
// system letter matters when the bytes do not convert, since it then picks the set.
struct text_case {
    std::string bytes;
    charset set;
    std::optional<char> system_id;
    std::string utf8;
    // Equal to set when the bytes converted whole, otherwise the Western code page of system_id.
    charset read_in;
};

TEST(NameText, RealNamesInEachSet)
{
    // The fallback takes the name from its first byte again and keeps nothing of a partial
    // conversion. In 83 65 85 40 the first pair is a good CP932 character, but 85 40 has none, so
    // with system 'w' the four bytes are read as four 1252 characters: U+0192, "e", U+2026 and
    // "@".
    const text_case cases[] = {
        {test_sjis, charset::cp932, 'M', test_utf8, charset::cp932},
        {test_euc, charset::euc_jp, 'U', test_utf8, charset::euc_jp},
        {test_utf8, charset::utf8, 'U', test_utf8, charset::utf8},
        {"caf\xE9.TXT", charset::latin1, 'U', "caf\u00E9.TXT", charset::latin1},
        {"caf\xE9.TXT", charset::cp1252, 'w', "caf\u00E9.TXT", charset::cp1252},
        {"\x80 5.TXT", charset::cp1252, 'W', "\u20AC 5.TXT", charset::cp1252},
        {"caf\x82.TXT", charset::cp437, 'M', "caf\u00E9.TXT", charset::cp437},
        {"\xC9\xCD\xBB\xB3\xBA", charset::cp437, std::nullopt, "\u2554\u2550\u2557\u2502\u2551", charset::cp437},
        {"\xD5\x82", charset::cp850, 'M', "\u0131\u00E9", charset::cp850},
        {"caf\x8E \xA5", charset::macroman, 'm', "caf\u00E9 \u2022", charset::macroman},
        // A Shift_JIS trail byte of 5Ch (the "so" of ソ) is no path separator;
        // the separator after it is.
        {"\x83\x5C\\A", charset::cp932, 'M', "\u30BD\\A", charset::cp932},
        {"\xB1\xB2~", charset::cp932, 'M', "\uFF71\uFF72~", charset::cp932},
        {"", charset::cp932, 'M', "", charset::cp932},
        // Names that do not convert whole are read in their system's Western
        // code page, whole.
        {"caf\xE9.TXT", charset::cp932, 'w', "caf\u00E9.TXT", charset::cp1252},
        {"\x83", charset::cp932, 'M', "\u00E2", charset::cp437},
        {"\x85\x40.TXT", charset::cp932, 'M', "\u00E0@.TXT", charset::cp437},   // a valid pair with no character
        {"\x83\x65\x85\x40", charset::cp932, 'w', "\u0192e\u2026@", charset::cp1252},
        {"caf\xE9", charset::utf8, 'U', "caf\u00E9", charset::latin1},
        {"\xA5\xC6\xA5", charset::euc_jp, 'U', "\u00A5\u00C6\u00A5", charset::latin1},
        {"caf\x8E", charset::utf8, 'm', "caf\u00E9", charset::macroman},
        {"\x82\xA0\xFF", charset::cp932, std::nullopt, "\u00E9\u00E1\u00A0", charset::cp437},
        {"A", charset::utf16le, 'w', "A", charset::cp1252},
        // The five codes 1252 leaves undefined, as Windows reads them.
        {"\x81\x8D\x8F\x90\x9D\x80", charset::cp1252, 'w', "\u0081\u008D\u008F\u0090\u009D\u20AC", charset::cp1252},
        {"\x81", charset::cp932, 'W', "\u0081", charset::cp1252},
        // Control bytes stay what they are here; the terminal shows them as "?".
        {"A\x01\x1F\x7F", charset::cp437, 'M', "A\x01\x1F\x7F", charset::cp437},
    };
    for (const text_case& c : cases) {
        name_text text = name_text_of(c.bytes, c.set, c.system_id);
        // PrintToString escapes the bytes, which keeps the message readable when the name is not
        // text in the terminal's own set.
        EXPECT_EQ(text.utf8, c.utf8) << testing::PrintToString(c.bytes) << " in " << option_name_of(c.set);
        EXPECT_EQ(text.set, c.read_in) << testing::PrintToString(c.bytes) << " in " << option_name_of(c.set);
    }
}

// glibc's code page 437 and the program's own table agree on every code
// from 80h up, the ones a name shows beyond ASCII.
TEST(NameText, CodePage437AgreesWithTheCardsTable)
{
    // The counter is an int because a uint8_t would wrap from FFh to 0 and the loop would not end.
    for (int code = 0x80; code <= 0xFF; ++code) {
        std::string byte(1, static_cast<char>(code));
        // Declared inside the loop because append_code_page_437 adds to the string it is given;
        // one kept across rounds would grow by a character each time.
        std::string expected;
        append_code_page_437(expected, static_cast<uint8_t>(code));
        EXPECT_EQ(name_text_of(byte, charset::cp437, 'M').utf8, expected) << code;
    }
}

TEST(ConvertedWhole, WholeOrNotAtAll)
{
    // The arguments are the bytes, the set they are in, and the set wanted.
    EXPECT_EQ(converted_whole(test_sjis, "CP932", "EUC-JP"), test_euc);
    // Comparing an optional with a string fails when there is no value, so these lines also check
    // that the conversion succeeded.
    EXPECT_EQ(converted_whole(test_utf8, "UTF-8", "CP932"), test_sjis);
    EXPECT_FALSE(converted_whole("\x83\x65\x83", "CP932", "UTF-8"));            // cut in a pair
    EXPECT_FALSE(converted_whole("caf\xC3\xA9 \u20AC", "UTF-8", "ISO-8859-1"));   // the euro is not there
    EXPECT_FALSE(converted_whole("A", "NO-SUCH-SET", "UTF-8"));
    // An empty name is a success with an empty result, which callers must keep apart from the
    // missing value that means failure.
    EXPECT_EQ(converted_whole("", "CP932", "UTF-8"), "");
    // Longer than the first guess at the output: every byte becomes three.
    std::string kana(300, '\xB1');
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\uFF71";
    // 300 bytes of B1h become 300 times U+FF71, three bytes each in UTF-8, so 900 bytes have to
    // come out without a gap or a repeat where the output had to grow.
    EXPECT_EQ(converted_whole(kana, "CP932", "UTF-8"), wide);
    // The set is named with its byte order because plain UTF-32 would make iconv put a byte order
    // mark in front: 404 bytes and not 100 times 4.
    std::optional<std::string> utf32 = converted_whole(std::string(100, 'A'), "UTF-8", "UTF-32LE");
    ASSERT_TRUE(utf32);
    EXPECT_EQ(utf32->size(), 400u);
}

TEST(DiskName, InTheLocalesSetWhenItHoldsTheName)
{
    // Each row is the UTF-8 name, the locale's character set and the name expected on disk. If one
    // character is not in the set, the name as a whole stays UTF-8, so a name on disk never mixes
    // two encodings.
    const std::tuple<std::string, const char*, std::string> cases[] = {
        {test_utf8, "UTF-8", test_utf8},
        {test_utf8, "EUC-JP", test_euc},
        {"caf\u00E9", "ISO-8859-1", "caf\xE9"},
        {test_utf8, "ISO-8859-1", test_utf8},         // not there: UTF-8
        {test_utf8, "ANSI_X3.4-1968", test_utf8},     // the "C" locale's set
        {"README.TXT", "ANSI_X3.4-1968", "README.TXT"},
    };
    // The locale's set is passed in as a string, so these cases run without changing the locale of
    // the process.
    for (const auto& [utf8, locale_set, name] : cases)
        EXPECT_EQ(disk_name_of(utf8, locale_set), name) << utf8 << " under " << locale_set;
}

// The stored bytes are read in the member's set and then written in the shell's. Unlike
// disk_name_of, this has no UTF-8 fallback: a name the shell's set cannot hold gives no value.
TEST(PatternName, TheNameInTheShellsSet)
{
    EXPECT_EQ(pattern_name_of(test_sjis, charset::cp932, 'M', "UTF-8"), test_utf8);
    EXPECT_EQ(pattern_name_of(test_sjis, charset::cp932, 'M', "EUC-JP"), test_euc);
    // E9h is the same letter in both sets, so the bytes come out as they went in.
    EXPECT_EQ(pattern_name_of("caf\xE9", charset::cp1252, 'w', "ISO-8859-1"), "caf\xE9");
    EXPECT_FALSE(pattern_name_of(test_sjis, charset::cp932, 'M', "ISO-8859-1"));
}

// Archives whose names decide as a whole, and the set each member is read
// in then.
struct decision_case {
    // Names the case in failure messages, since the names themselves may not print.
    const char* what;
    // Each is the stored bytes, the system letter and the code page the member carries, the last
    // two optional.
    std::vector<stored_name> names;
    name_script script;
    // Runs parallel to names. Under the western script the entries may differ, as each member then
    // follows its own system letter.
    std::vector<charset> sets;   // of each name under --names=auto
};

TEST(ArchiveCharset, DecidedFromAllTheNames)
{
    const std::string ete = "\xE9t\xE9s.txt";   // "étés" in 1252: also two valid Shift_JIS pairs
    const std::string cafe = "caf\xE9.txt";      // E9h then "." is no Shift_JIS pair
    const std::string kana = "\xB1\xB2.txt";     // half-width kana alone, or 1252 "±²"
    // A script has to fit the names that take part. ete alone makes the archive Shift_JIS; cafe
    // beside it rules that out, and both are then read in 1252. Half-width kana do not carry the
    // decision alone but do not stand against it either. A member with a known code page is left
    // out of the count: cafe marked 1252 beside test_sjis leaves the archive Shift_JIS, while cafe
    // marked with the unknown 949 takes part and makes it western.
    const decision_case cases[] = {
        {"ASCII only", {{"README.TXT", 'M', {}}, {"DOC", std::nullopt, {}}}, name_script::western,
         {charset::cp437, charset::cp437}},
        {"one Shift_JIS name among ASCII ones",
         {{"README.TXT", std::nullopt, {}}, {test_sjis, std::nullopt, {}}, {"A.EXE", std::nullopt, {}}},
         name_script::shift_jis, {charset::cp932, charset::cp932, charset::cp932}},
        {"a 1252 name that is valid Shift_JIS, alone", {{ete, 'w', {}}}, name_script::shift_jis,
         {charset::cp932}},
        {"a 1252 name that is valid Shift_JIS beside one that is only 1252",
         {{ete, 'w', {}}, {cafe, 'w', {}}}, name_script::western, {charset::cp1252, charset::cp1252}},
        {"half-width kana alone", {{kana, 'M', {}}}, name_script::western, {charset::cp437}},
        {"half-width kana beside a pair", {{kana, 'M', {}}, {test_sjis, 'M', {}}}, name_script::shift_jis,
         {charset::cp932, charset::cp932}},
        {"UTF-8 names", {{test_utf8, 'U', {}}, {"caf\xC3\xA9", 'U', {}}, {"Makefile", 'U', {}}},
         name_script::utf8, {charset::utf8, charset::utf8, charset::utf8}},
        {"UTF-8 beside Shift_JIS", {{test_utf8, 'U', {}}, {test_sjis, 'U', {}}}, name_script::western,
         {charset::latin1, charset::latin1}},
        {"Western names of several systems", {{cafe, 'U', {}}, {"\x8E", 'm', {}}, {"\x82", std::nullopt, {}}},
         name_script::western, {charset::latin1, charset::macroman, charset::cp437}},
        {"a code page settles its member and takes no part",
         {{test_sjis, 'w', {}}, {cafe, 'w', 1252}}, name_script::shift_jis, {charset::cp932, charset::cp1252}},
        {"code pages 932 and 65001", {{test_sjis, 'W', 932}, {test_utf8, 'W', 65001}, {cafe, 'W', {}}},
         name_script::western, {charset::cp932, charset::utf8, charset::cp1252}},
        {"an unknown code page takes part", {{cafe, 'W', 949}, {test_sjis, 'W', {}}}, name_script::western,
         {charset::cp1252, charset::cp1252}},
        {"code page 1200 is no set of bytes", {{test_sjis, 'W', 1200}}, name_script::shift_jis,
         {charset::cp932}},
    };
    const names_setting automatic{names_setting::kind::automatic, charset::cp437};
    for (const decision_case& c : cases) {
        // The decision is made once from the whole list and then asked about each name. Deciding
        // name by name would lose what the others tell.
        names_decision decision = names_decision_of(automatic, c.names);
        EXPECT_EQ(decision.script, c.script) << c.what;
        // Guards the indexing below: a row with too few sets would otherwise read past the end of
        // c.sets.
        ASSERT_EQ(c.names.size(), c.sets.size()) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(charset_of(decision, c.names[i]), c.sets[i]) << c.what << ", name " << i;
    }
}

TEST(ArchiveCharset, TheNamesUnderTheDecision)
{
    struct archive_case {
        std::vector<stored_name> names;
        // One for each name, in the same order.
        std::vector<std::string> texts;
    };
    // In the first archive B1 B2 becomes kana because test_sjis settled the script; alone it would
    // have been read in 437 as two shade blocks. In the last one the name 83h carries code page
    // 932, but a lead byte without its trail byte does not convert, so that one name falls back
    // and its neighbour keeps its Shift_JIS reading.
    const archive_case cases[] = {
        {{{"README.TXT", std::nullopt, {}}, {test_sjis, std::nullopt, {}}, {"\xB1\xB2.txt", std::nullopt, {}}},
         {"README.TXT", test_utf8, "\uFF71\uFF72.txt"}},
        {{{"\xE9t\xE9s.txt", 'w', {}}, {"caf\xE9.txt", 'w', {}}}, {"\u00E9t\u00E9s.txt", "caf\u00E9.txt"}},
        // The archive is Shift_JIS; the name that is not is read in 437.
        {{{test_sjis, 'M', {}}, {"\x83", 'M', 932}}, {test_utf8, "\u00E2"}},
    };
    const names_setting automatic{names_setting::kind::automatic, charset::cp437};
    for (const archive_case& c : cases) {
        names_decision decision = names_decision_of(automatic, c.names);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // This overload takes the decision and returns an optional, because the raw setting
            // has no text to give.
            std::optional<name_text> text = name_text_of(decision, c.names[i]);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->utf8, c.texts[i]) << testing::PrintToString(std::string(c.names[i].bytes));
        }
    }
    // The second name of the first archive reads well under auto, so its missing text here comes
    // from the setting and not from the bytes.
    names_decision raw = names_decision_of({names_setting::kind::raw, charset::cp437}, cases[0].names);
    EXPECT_FALSE(name_text_of(raw, cases[0].names[1]));
}

TEST(ArchiveCharset, TheSettingOverrides)
{
    // One member without a code page and one with, to show that a setting from the user outranks
    // both the guess from the names and the page a member carries.
    const std::vector<stored_name> names = {{test_sjis, 'W', {}}, {"caf\xE9", 'W', 1252}};
    names_decision fixed = names_decision_of({names_setting::kind::fixed, charset::euc_jp}, names);
    // charset_of names the set to try and does not ask whether the bytes fit it.
    for (const stored_name& name : names)
        EXPECT_EQ(charset_of(fixed, name), charset::euc_jp);
    names_decision raw = names_decision_of({names_setting::kind::raw, charset::cp437}, names);
    for (const stored_name& name : names)
        EXPECT_FALSE(charset_of(raw, name));
}

TEST(Utf16Names, FileNames)
{
    // Bytes holding zeros need their length given, since a plain literal would end at the first
    // zero. Some literals are split, as in "\x3D\xD8" "A\0", because a hex escape takes in each
    // hex digit that follows and would swallow the A. The pair 3D D8 00 DE is D83D and DE00:
    // 10000h + (3Dh << 10) + 200h = 1F600h.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {std::string("\xC6\x30\xB9\x30\xC8\x30.\0t\0x\0t\0", 14), test_utf8},
        {std::string("c\0a\0f\0\xE9\0", 8), "caf\u00E9"},
        {std::string("\x3D\xD8\x00\xDE", 4), "\U0001F600"},                          // a surrogate pair
        {"\xFF\xDB\xFF\xDF", "\U0010FFFF"},
        {std::string("A\0\0\0B\0", 6), "A"},                         // ends at U+0000
        {"", ""},                                                     // a directory entry's
        {std::string("A\0B", 3), std::nullopt},                      // an odd length
        {std::string("A\0\x3D\xD8", 4), std::nullopt},               // a high surrogate at the end
        {std::string("\x3D\xD8" "A\0", 4), std::nullopt},            // a high surrogate before no low one
        {std::string("\x00\xDE" "A\0", 4), std::nullopt},            // a low surrogate alone
        {std::string("\x3D\xD8\x3D\xD8\x00\xDE\x00\xDE", 8), std::nullopt},          // two highs, then two lows
    };
    // One comparison covers both outcomes: the same text, or no value on both sides.
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(utf8_of_utf16le(bytes), utf8) << testing::PrintToString(bytes);
    // A high surrogate at the end of the field, where the bytes after it are
    // another field's low surrogate.
    const std::string pair("\x3D\xD8\x00\xDE", 4);
    // The view ends after D83D although DE00 lies right behind it in memory. Reading on would give
    // U+1F600 from bytes that are not the name's.
    EXPECT_FALSE(utf8_of_utf16le(std::string_view(pair.data(), 2)));
}

TEST(Utf16Names, Directories)
{
    using parts = std::vector<std::string>;
    // The unit FFFFh separates the parts. Empty parts vanish, so the second row's leading and
    // doubled separators leave just "a" and "b", and a closing separator may be there or not. An
    // odd length or a lone surrogate in a part refuses the whole directory.
    const std::pair<std::string, std::optional<parts>> cases[] = {
        {std::string("d\0i\0r\0\xFF\xFF\xC6\x30\xFF\xFF", 12), parts{"dir", "\u30C6"}},
        {std::string("\xFF\xFF" "a\0\xFF\xFF\xFF\xFF" "b\0", 10), parts{"a", "b"}},
        {std::string("a\0", 2), parts{"a"}},
        {"", parts{}},
        {std::string("a\0\xFF", 3), std::nullopt},
        {std::string("\x00\xDC\xFF\xFF", 4), std::nullopt},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(utf8_directory_of_utf16le(bytes), expected) << testing::PrintToString(bytes);
}

TEST(Utf16Names, WrittenAndReadBack)
{
    // The last entries sit at edges: U+10FFFF is the highest character and needs the last
    // surrogate pair, U+E000 is the first code after the surrogates, and U+FFFD is a character in
    // its own right and must not be taken for a sign of a failed conversion.
    const std::string names[] = {"", "README.TXT", test_utf8, "caf\u00E9", "\U0001F600 \U0010FFFF", "\uFFFD\uE000"};
    for (const std::string& name : names) {
        std::optional<std::string> utf16 = utf16le_of(name);
        ASSERT_TRUE(utf16) << name;
        EXPECT_EQ(utf8_of_utf16le(*utf16), name);
    }
    // Fixes the byte order. The round trip above would also pass if writer and reader both had it
    // backwards.
    EXPECT_EQ(utf16le_of("\U0001F600"), std::string("\x3D\xD8\x00\xDE", 4));
    // E9h opens a three-byte sequence in UTF-8 and nothing follows it, so the name is refused and
    // not patched.
    EXPECT_FALSE(utf16le_of("caf\xE9"));
    const std::vector<std::string> directory = {"dir", "\u30C6\u30B9\u30C8", "\U0001F600"};
    std::optional<std::string> utf16 = utf16le_directory_of(directory);
    ASSERT_TRUE(utf16);
    EXPECT_EQ(utf16->substr(utf16->size() - 2), "\xFF\xFF");   // the directory ends with its separator
    EXPECT_EQ(utf8_directory_of_utf16le(*utf16), directory);
    const std::vector<std::string> bad = {"dir", "\xC3"};
    // One part that is not UTF-8 refuses the directory as a whole; dropping the part would move
    // the file to another directory.
    EXPECT_FALSE(utf16le_directory_of(bad));
}

TEST(TerminalText, ControlsAndWhatTheTerminalLacks)
{
    struct shown_case {
        std::string utf8;
        const char* terminal;
        std::string shown;
    };
    // Each "?" stands for one character where the text decodes and for one byte where it does not:
    // U+0085 is two bytes and gives one mark, FF C3 gives two. A literal such as "A\x01" "B" is
    // split because B is a hex digit and would join the escape.
    const shown_case cases[] = {
        {test_utf8, "UTF-8", test_utf8},
        {"A\x01" "B\x1F\x7F" "C", "UTF-8", "A?B??C"},
        {"\x1B[2J.TXT", "UTF-8", "?[2J.TXT"},
        {"\u0085\u009B\u00A0", "UTF-8", "??\u00A0"},            // C1 controls; the no-break space is a character
        {"\u0081 1252", "UTF-8", "? 1252"},
        {"A\xFF\xC3", "UTF-8", "A??"},                            // bytes that are no UTF-8
        {"caf\u00E9", "ISO-8859-1", "caf\xE9"},
        {"\u30C6\u00E9\x07", "ISO-8859-1", "?\xE9?"},
        {test_utf8, "EUC-JP", test_euc},
    };
    // A character the terminal's set lacks is replaced by itself and the rest of the name is still
    // converted, where disk_name_of would give up the set for the whole name.
    for (const shown_case& c : cases)
        EXPECT_EQ(terminal_text_of(c.utf8, c.terminal), c.shown) << testing::PrintToString(c.utf8);
}

TEST(TerminalColumns, NamesAndTheirWidths)
{
    // Columns are neither bytes nor characters: test_utf8 has 13 bytes and 7 characters but takes
    // 3 * 2 + 4 = 10 columns. A combining mark adds none, so "cafe" with an accent behind it stays
    // at 4. Bytes that are no UTF-8 count one each, in step with the "?" that terminal_text_of
    // shows for them.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"README.TXT", 10},
        {test_utf8, 10},                            // three wide characters
        {"\uFF83\uFF7D\uFF84.txt", 7},              // the half-width kana
        {"\u6F22\u5B57\u3000\uFF34", 8},            // kanji, the ideographic space, a full-width letter
        {"\uD55C\uAD6D", 4},                        // Hangul
        {"caf\u00E9", 4},
        {"cafe\u0301", 4},                          // decomposed, as a Mac writes it
        {"\u30C6\u3099", 2},                        // a combining voiced mark
        {"\U0001F600", 2},
        {"\U00020B9F", 2},                          // beyond the Basic Multilingual Plane
        {"\u2554\u2550\u2557", 3},                  // box characters are narrow
        {"A\x01\x7F\u0085", 4},                     // each control shows as one "?"
        {"\xFF\xC3", 2},
    };
    for (const auto& [utf8, columns] : cases)
        EXPECT_EQ(terminal_columns_of(utf8), columns) << testing::PrintToString(utf8);
}

TEST(TerminalColumns, Padding)
{
    // The padding is worked out from columns: 12 - 10 = 2 spaces, though the string is already 13
    // bytes long.
    EXPECT_EQ(padded_to_columns(test_utf8, 12), test_utf8 + "  ");
    EXPECT_EQ(padded_to_columns("A.TXT", 8), "A.TXT   ");
    // A name wider than its field comes back unchanged. Columns after it shift, but no part of the
    // name is lost.
    EXPECT_EQ(padded_to_columns(test_utf8, 4), test_utf8);
    // Six bytes but four columns, so one space fills the fifth.
    EXPECT_EQ(padded_to_columns("cafe\u0301", 5), "cafe\u0301 ");
}

// The widths agree with glibc's wcwidth under its C.UTF-8 locale, which the
// test sets for its own thread, in the blocks that names are written in.
TEST(TerminalColumns, AgreeWithTheCLibrary)
{
    locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // Checked before the locale is put to use, so leaving the test here has nothing to undo.
    ASSERT_NE(utf8_locale, static_cast<locale_t>(0));
    // uselocale changes the calling thread alone and returns what was set before, which has to be
    // kept for the way out.
    locale_t before = uselocale(utf8_locale);
    // Both ends are included. The control codes below A0h and the surrogates D800h to DFFFh lie
    // outside the blocks.
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x00A0, 0x11FF}, {0x1E00, 0x206F}, {0x2190, 0x27BF}, {0x2E80, 0x9FFF},
        {0xAC00, 0xD7A3}, {0xF900, 0xFFEF}, {0x20000, 0x2A6DF},
    };
    // Counts each mismatch, while the loop reports just the first ten, so that a shifted table
    // does not flood the log.
    int differences = 0;
    for (const auto& [first, last] : blocks)
        for (char32_t c = first; c <= last; ++c) {
            // wcwidth follows the thread's locale, hence the setup above. It gives 0 for combining
            // marks and -1 for what it holds to be unprintable. The cast keeps codes above FFFFh
            // because wchar_t has 32 bits under glibc.
            int expected = wcwidth(static_cast<wchar_t>(c));
            if (expected < 0)
                expected = 1;   // unassigned: the terminal shows a box or a "?"
            // The order of the two conditions matters: the counter goes up after a mismatch is
            // found, not for each character. ADD_FAILURE does not end the test, so the loop still
            // reaches the cleanup.
            if (columns_of_character(c) != expected && ++differences <= 10)
                ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << ": " << columns_of_character(c)
                              << " columns, the C library has " << expected;
        }
    // The old locale goes back first, because freeing one that a thread still uses is undefined.
    uselocale(before);
    freelocale(utf8_locale);
    EXPECT_EQ(differences, 0);
}

// Shared by the file name and the directory tests. A row fills either bytes or refusal and leaves
// the other empty.
struct stored_case {
    std::string utf8;
    charset set;
    std::string bytes;     // when stored
    // Matched as a substring, so the wording around it may change without touching the rows.
    std::string refusal;   // a part of the reason, when refused
};

TEST(StoredNames, FileNamesInEachSet)
{
    // Having a code for each character is not enough: the bytes must also read back as the same
    // name. U+301C shows it, as it has a code in CP932 but comes back as U+FF5E. A refusal for a
    // missing character names that character and not the first of the name, as with U+1F600 behind
    // a kana that fits.
    const stored_case cases[] = {
        {test_utf8, charset::cp932, test_sjis, ""},
        {test_utf8, charset::euc_jp, test_euc, ""},
        {test_utf8, charset::utf8, test_utf8, ""},
        {"caf\u00E9.TXT", charset::cp1252, "caf\xE9.TXT", ""},
        {"caf\u00E9.TXT", charset::latin1, "caf\xE9.TXT", ""},
        {"caf\u00E9.TXT", charset::cp437, "caf\x82.TXT", ""},
        {"caf\u00E9.TXT", charset::cp850, "caf\x82.TXT", ""},
        {"caf\u00E9.TXT", charset::macroman, "caf\x8E.TXT", ""},
        {"\u2554\u2550\u2557", charset::cp437, "\xC9\xCD\xBB", ""},
        {"\u20AC.TXT", charset::cp1252, "\x80.TXT", ""},
        {"\u20AC.TXT", charset::cp437, "", "\"\u20AC\" (U+20AC) cannot be written in cp437"},
        {"A\u30C6.TXT", charset::latin1, "", "\"\u30C6\" (U+30C6) cannot be written in latin1"},
        {"\u30C6\U0001F600", charset::cp932, "", "(U+1F600) cannot be written in cp932"},
        // CP932 writes the wave dash and the full-width tilde both as 8160h,
        // which reads back as the tilde.
        {"\u301C.TXT", charset::cp932, "", "would read back from cp932 as \"\uFF5E.TXT\""},
        {"\uFF5E.TXT", charset::cp932, "\x81\x60.TXT", ""},
        // CP932 writes the yen sign as 5Ch, the path separator.
        {"\u00A5.TXT", charset::cp932, "", "would read back from cp932 as \"\\.TXT\""},
        {"caf\xE9", charset::cp1252, "", "not valid UTF-8"},
        {"A", charset::utf16le, "", "no byte name"},
    };
    for (const stored_case& c : cases) {
        stored_bytes stored = stored_bytes_of(c.utf8, c.set);
        // In refused rows the expected bytes are empty, so this also checks that a refusal leaves
        // no half-converted name behind.
        EXPECT_EQ(stored.bytes, c.bytes) << c.utf8 << " in " << option_name_of(c.set);
        if (c.refusal.empty()) {
            EXPECT_EQ(stored.refusal, "") << c.utf8 << " in " << option_name_of(c.set);
            // The stored bytes go through the function that reads names from archives, which ties
            // the packer's side to the reader's.
            EXPECT_EQ(name_text_of(stored.bytes, c.set, 'M').utf8, c.utf8) << "read back";
        } else {
            EXPECT_NE(stored.refusal.find(c.refusal), std::string::npos)
                << c.utf8 << " in " << option_name_of(c.set) << ": " << stored.refusal;
        }
    }
}

TEST(StoredNames, DirectoryPartsNeverHoldTheSeparator)
{
    // Byte FFh separates directory parts, so a character stored as FFh is refused in a part. Which
    // character that is depends on the set: U+00FF in latin1 and cp1252, the no-break space in
    // cp437, the caron in macroman. U+00FF passes in cp437 because its code there is 98h.
    const stored_case cases[] = {
        {"d\u00FFr", charset::latin1, "", "byte FFh in latin1"},
        {"d\u00FFr", charset::cp1252, "", "byte FFh in cp1252"},
        {"d\u00FFr", charset::cp437, "d\x98r", ""},
        {"\u00A0", charset::cp437, "", "byte FFh in cp437"},
        {"\u02C7", charset::macroman, "", "byte FFh in macroman"},
        {"\u30C6", charset::cp932, "\x83\x65", ""},
        {"\u20AC", charset::cp437, "", "cannot be written in cp437"},
    };
    for (const stored_case& c : cases) {
        stored_bytes stored = stored_directory_part_of(c.utf8, c.set);
        EXPECT_EQ(stored.bytes, c.bytes) << c.utf8 << " in " << option_name_of(c.set);
        if (c.refusal.empty())
            EXPECT_EQ(stored.refusal, "");
        else
            EXPECT_NE(stored.refusal.find(c.refusal), std::string::npos) << stored.refusal;
    }
    // The same character is a file name's to hold.
    EXPECT_EQ(stored_bytes_of("d\u00FFr", charset::latin1).bytes, "d\xFFr");
}

TEST(StoredNames, BeyondAscii)
{
    EXPECT_FALSE(beyond_ascii("README.TXT"));
    EXPECT_FALSE(beyond_ascii(""));
    EXPECT_TRUE(beyond_ascii(test_utf8));
    // A name of a single byte, too short for a word-sized load.
    EXPECT_TRUE(beyond_ascii("\x80"));
    // The bytes are taken a word at a time, with overlapping loads at the
    // end: a byte from 80h up is found at every place in names of every
    // length up to three words, and 7Fh everywhere is still ASCII.
    for (std::size_t length = 1; length <= 24; ++length) {
        // 7Fh has each bit set but the top one, so a test that looks at other bits, or lets a
        // carry run into the next byte, would report it.
        const std::string ascii(length, '\x7F');
        EXPECT_FALSE(beyond_ascii(ascii)) << length;
        for (std::size_t at = 0; at < length; ++at)
            for (char high : {'\x80', '\xFF'}) {
                // A fresh copy for each place, so that exactly one byte is high and a place the
                // search skips cannot be hidden by another.
                std::string name = ascii;
                name[at] = high;
                EXPECT_TRUE(beyond_ascii(name)) << length << " " << at;
            }
    }
    // Only the view's own bytes count, not those after it.
    EXPECT_FALSE(beyond_ascii(std::string_view("ABCDEFGHIJ\x80", 10)));
    // The same limit for a view shorter than a word, where a wider load would take in the 80h
    // right behind it.
    EXPECT_FALSE(beyond_ascii(std::string_view("AB\x80", 2)));
}

}   // namespace
