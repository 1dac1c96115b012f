// The names the packer stores: each part in the run's set (UTF-8 by
// default at levels 1 and 2, code page 437 at level 0) or refused when the
// set cannot hold it, with the UTF-16 and code-page extensions for a name
// beyond ASCII, and the headers that hold them.
#include "encoder/member_names.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string japanese_directory = "\u8CC7\u6599";   // 資料
const std::string japanese_file = "\u30C6\u30B9\u30C8.txt";   // テスト.txt
// Two bytes for each character, 8E 91 and then 97 BF, so the two-character directory takes four
// bytes here.
const std::string sjis_directory = "\x8E\x91\x97\xBF";
const std::string sjis_file = "\x83\x65\x83\x58\x83\x67.txt";
// The length is passed because UTF-16 text holds zero bytes, at which a plain C string would end.
// Each character is two bytes, low byte first: U+30C6 gives C6 30, and seven characters make 14
// bytes. A changed name needs a changed count.
const std::string utf16_japanese_file = std::string("\xC6\x30\xB9\x30\xC8\x30.\0t\0x\0t\0", 14);
// FF FF closes the directory part in UTF-16, as the single byte FF does in the byte form. No byte
// here is zero, so the string needs no explicit length.
const std::string utf16_japanese_directory = "\xC7\x8C\x99\x65\xFF\xFF";
const std::string latin_file = "caf\u00E9.TXT";
// Eight characters of two bytes make 16. The e with an acute accent is U+00E9, stored as E9 00.
const std::string utf16_latin_file = std::string("c\0a\0f\0\xE9\0.\0T\0X\0T\0", 16);
const std::string box_file = "\u2591\u2592\u2593.TXT";   // shades that only code page 437 of these has

// One row of the table: the arguments for packed_name_of first, then what it must return. Rows are
// filled by position, so a field that is moved or inserted shifts the meaning of every row. The
// last two fields have defaults, which accepted names leave alone.
struct name_case {
    const char* label;
    std::vector<std::string> directory;
    std::string file;
    std::string link_target;
    // Without a value the level decides the set; a value overrides that at any level used here.
    std::optional<charset> chosen;
    uint8_t level;
    // What is stored, or the refusal's text.
    std::vector<std::string> stored_directory;
    // For a link this is the name, a "|" and the target, so "ln" pointing at a Japanese name is
    // stored as "ln|" and that name.
    std::string stored_file;
    // In accepted rows 'U' goes with UTF-8 and also with names that are not valid UTF-8 and are
    // kept as bytes, even at level 0. 'M' goes with the other sets.
    char system_id;
    // True where the UTF-16 and code-page extensions are expected: a name beyond ASCII at level 1
    // or 2. Level 0, pure ASCII and bytes that are not UTF-8 give false, with empty UTF-16 fields
    // and code page 0.
    bool spelled_out;
    std::string utf16_file;
    std::string utf16_directory;
    uint32_t code_page;
    // Empty means that the name is accepted. The text is compared whole, so a reworded message in
    // the packer must be changed here too.
    std::string refusal = {};
    // Tells a character the chosen set cannot hold from other refusals. U+00A0 in a cp437
    // directory counts, since its byte there is the separator FFh; a backslash or invalid UTF-8
    // does not.
    bool set_lacks_it = false;
};

// The rows copy the strings above while static objects are initialized, which runs in order of
// definition within a source file, so those strings must stay above this table. In refused rows
// the stored columns and the 'M' are fillers that the test does not compare.
const name_case name_cases[] = {
    {"japanese_utf8_level_2", {japanese_directory}, japanese_file, "", std::nullopt, 2, {japanese_directory},
     japanese_file, 'U', true, utf16_japanese_file, utf16_japanese_directory, 65001},
    {"japanese_utf8_level_1", {japanese_directory}, japanese_file, "", std::nullopt, 1, {japanese_directory},
     japanese_file, 'U', true, utf16_japanese_file, utf16_japanese_directory, 65001},
    {"japanese_cp932_level_2", {japanese_directory}, japanese_file, "", charset::cp932, 2, {sjis_directory},
     sjis_file, 'M', true, utf16_japanese_file, utf16_japanese_directory, 932},
    {"japanese_cp932_level_0", {japanese_directory}, japanese_file, "", charset::cp932, 0, {sjis_directory},
     sjis_file, 'M', false, "", "", 0},
    {"japanese_chosen_utf8_level_0", {}, japanese_file, "", charset::utf8, 0, {}, japanese_file, 'U', false, "",
     "", 0},
    {"japanese_in_cp437_by_default_at_level_0", {japanese_directory}, japanese_file, "", std::nullopt, 0, {}, "",
     'M', false, "", "", 0, "\"\u8CC7\" (U+8CC7) cannot be written in cp437", true},
    {"japanese_in_cp1252", {}, japanese_file, "", charset::cp1252, 2, {}, "", 'M', false, "", "", 0,
     "\"\u30C6\" (U+30C6) cannot be written in cp1252", true},
    {"latin_utf8_level_1", {}, latin_file, "", std::nullopt, 1, {}, latin_file, 'U', true, utf16_latin_file, "",
     65001},
    {"latin_latin1", {}, latin_file, "", charset::latin1, 2, {}, "caf\xE9.TXT", 'M', true, utf16_latin_file, "",
     28591},
    {"latin_cp1252", {}, latin_file, "", charset::cp1252, 1, {}, "caf\xE9.TXT", 'M', true, utf16_latin_file, "",
     1252},
    {"latin_cp437", {}, latin_file, "", charset::cp437, 2, {}, "caf\x82.TXT", 'M', true, utf16_latin_file, "",
     437},
    {"latin_macroman", {}, latin_file, "", charset::macroman, 2, {}, "caf\x8E.TXT", 'M', true, utf16_latin_file,
     "", 10000},
    {"latin_cp437_by_default_at_level_0", {}, latin_file, "", std::nullopt, 0, {}, "caf\x82.TXT", 'M', false, "",
     "", 0},
    {"latin_in_cp932", {}, latin_file, "", charset::cp932, 2, {}, "", 'M', false, "", "", 0,
     "\"\u00E9\" (U+00E9) cannot be written in cp932", true},
    {"box_cp437_level_0", {}, box_file, "", std::nullopt, 0, {}, "\xB0\xB1\xB2.TXT", 'M', false, "", "", 0},
    {"box_cp437_level_2", {}, box_file, "", charset::cp437, 2, {}, "\xB0\xB1\xB2.TXT", 'M', true,
     std::string("\x91\x25\x92\x25\x93\x25.\0T\0X\0T\0", 14), "", 437},
    {"box_in_latin1", {}, box_file, "", charset::latin1, 2, {}, "", 'M', false, "", "", 0,
     "\"\u2591\" (U+2591) cannot be written in latin1", true},
    {"ascii_is_not_spelled_out", {"DOCS"}, "README.TXT", "", std::nullopt, 2, {"DOCS"}, "README.TXT", 'U', false,
     "", "", 0},
    {"ascii_in_cp932", {"DOCS"}, "README.TXT", "", charset::cp932, 1, {"DOCS"}, "README.TXT", 'M', false, "", "",
     0},
    // A directory entry's UTF-16 name is empty; its directory holds the name.
    {"japanese_directory_entry", {"top", japanese_directory}, "", "", std::nullopt, 2, {"top", japanese_directory},
     "", 'U', true, "", std::string("t\0o\0p\0\xFF\xFF", 8) + utf16_japanese_directory, 65001},
    // A link's target is part of its stored name.
    {"link_to_a_japanese_name", {}, "ln", japanese_file, std::nullopt, 2, {}, "ln|" + japanese_file, 'U', true,
     std::string("l\0n\0|\0", 6) + utf16_japanese_file, "", 65001},
    // A Shift_JIS character's second byte may be 5Ch: the parts stay apart.
    {"sjis_second_byte_5c", {"\u30BD"}, "\u30BD.txt", "", charset::cp932, 2, {"\x83\x5C"}, "\x83\x5C.txt", 'M',
     true, std::string("\xBD\x30.\0t\0x\0t\0", 10), "\xBD\x30\xFF\xFF", 932},
    // A Linux name that is no UTF-8 is stored as its bytes by default, with
    // nothing that names a set, and refused in a chosen set.
    {"not_utf8_by_default", {"d\xE9"}, "bad\xFE.txt", "", std::nullopt, 2, {"d\xE9"}, "bad\xFE.txt", 'U', false, "",
     "", 0},
    {"not_utf8_by_default_at_level_0", {}, "bad\xFE.txt", "", std::nullopt, 0, {}, "bad\xFE.txt", 'U', false, "", "",
     0},
    {"not_utf8_in_a_chosen_set", {}, "bad\xFE.txt", "", charset::cp437, 2, {}, "", 'M', false, "", "", 0,
     "the name is not valid UTF-8, so it has no form in cp437"},
    {"not_utf8_directory_byte_ff", {"d\xFF"}, "x", "", std::nullopt, 1, {}, "", 'M', false, "", "", 0,
     "a directory holds the byte FFh, which separates directories"},
    {"cp437_directory_byte_ff", {"x\u00A0"}, "y", "", charset::cp437, 2, {}, "", 'M', false, "", "", 0,
     "a character of the directory is the byte FFh in cp437, which separates directories", true},
    {"backslash_in_a_file_name", {"d"}, "a\\b.txt", "", std::nullopt, 2, {}, "", 'M', false, "", "", 0,
     "a backslash in a name would read as a directory separator"},
    {"backslash_in_a_directory", {"a\\b"}, "c.txt", "", std::nullopt, 0, {}, "", 'M', false, "", "", 0,
     "a backslash in a name would read as a directory separator"},
};

class PackedNames : public testing::TestWithParam<name_case> {};

// Runs one row through packed_name_of and compares the outcome field by field. The refusal and its
// flag are checked for every row, so an accepted name must also come back with an empty text and a
// false flag.
TEST_P(PackedNames, StoredInTheSetOrRefused)
{
    const name_case& c = GetParam();
    packed_name name = packed_name_of(c.directory, c.file, c.link_target, c.chosen, c.level);
    EXPECT_EQ(name.refusal, c.refusal);
    EXPECT_EQ(name.set_lacks_it, c.set_lacks_it);
    // A refused name has no stored form to compare, and the rest of its row holds fillers.
    if (!c.refusal.empty())
        return;
    // Compared as a list of parts, not as a joined path: the single part 83 5C ends in the byte of
    // a backslash and would look like a part with a separator behind it.
    EXPECT_EQ(name.parts.directory, c.stored_directory);
    EXPECT_EQ(name.parts.file, c.stored_file);
    EXPECT_EQ(name.system_id, c.system_id);
    EXPECT_EQ(name.parts.spelled_out, c.spelled_out);
    EXPECT_EQ(name.parts.utf16_file, c.utf16_file);
    EXPECT_EQ(name.parts.utf16_directory, c.utf16_directory);
    EXPECT_EQ(name.parts.code_page, c.code_page);
}

// The label becomes the last part of the test's name, so each must be unique and made of letters,
// digits and underscores, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, PackedNames, testing::ValuesIn(name_cases),
                         [](const testing::TestParamInfo<name_case>& info) { return std::string(info.param.label); });

// The level matters only when no set is chosen: level 0 then gives cp437, levels 1 and 2 UTF-8. A
// chosen set comes back unchanged, as cp932 does at level 0.
TEST(PackedNamesSet, DefaultsByLevel)
{
    EXPECT_EQ(packed_names_set(std::nullopt, 0), charset::cp437);
    EXPECT_EQ(packed_names_set(std::nullopt, 1), charset::utf8);
    EXPECT_EQ(packed_names_set(std::nullopt, 2), charset::utf8);
    EXPECT_EQ(packed_names_set(charset::cp932, 0), charset::cp932);
    EXPECT_EQ(packed_names_set(charset::latin1, 2), charset::latin1);
}

using extension_list = std::vector<std::pair<uint8_t, std::string>>;

// Reads `width` bytes as a number, low byte first: E9 FD gives 0xFDE9, or 65001. The width may be
// 4 at most, as the result has 32 bits. A read past the end throws from at(), which fails the
// test.
uint32_t le(const std::vector<uint8_t>& data, std::size_t at, std::size_t width)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint32_t{data.at(at + i)} << (8 * i);
    return value;
}

// The extension chain of a level-1 or level-2 header read from its bytes,
// from the first size at `first_size_at`.
extension_list extensions_of(const std::vector<uint8_t>& header, std::size_t first_size_at)
{
    extension_list found;
    // Skips the two bytes of the first size, so `place` stands on the first extension's type byte.
    std::size_t place = first_size_at + 2;
    // A size counts the type byte, the data and the two bytes of the next size that follow the
    // data. Once `place` has moved on by that size, the next size lies in the two bytes just
    // before it. A size of 0 ends the chain.
    for (std::size_t size = le(header, first_size_at, 2); size != 0; size = le(header, place - 2, 2)) {
        // The data is what remains of the size without the type byte and the next size, so size -
        // 3 bytes: a size of 5 holds two bytes of data, and 3 holds none.
        found.emplace_back(header.at(place), std::string(header.begin() + static_cast<std::ptrdiff_t>(place + 1),
                                                         header.begin() + static_cast<std::ptrdiff_t>(place + size - 2)));
        place += size;
    }
    return found;
}

// Builds the member that the header cases share. The name is packed as for level 1, and the same
// parts serve the level-2 cases too: the set is given explicitly, so the level does not choose it,
// and both levels need the UTF-16 forms.
pack_source japanese_source(charset set)
{
    pack_source source;
    source.name = japanese_directory + "\\" + japanese_file;
    source.data = {'d', 'a', 't', 'a'};
    source.unix_time = 981173106;
    // Octal for a regular file with permissions 644. It is 0x81A4, so extension 0x50 must hold A4
    // 81.
    source.unix_mode = 0100644;
    packed_name name = packed_name_of(std::vector<std::string>{japanese_directory}, japanese_file, "", set, 1);
    source.stored = name.parts;
    source.system_id = name.system_id;
    return source;
}

// The inverse of le, for writing expected extension data: 65001 in 4 bytes gives E9 FD 00 00, and
// 932 gives A4 03 00 00. The zero bytes stay in the string because characters are appended one at
// a time.
std::string le_text(uint32_t value, std::size_t width)
{
    std::string text;
    for (std::size_t i = 0; i < width; ++i)
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

// Level 1 keeps the last part in its base header, level 2 in 0x01; both
// spell the name out after the byte names; a Unix member has its mode and,
// at level 1, its time as extensions.
TEST(PackedNamesHeaders, ExtensionsOfEachLevelAndSystem)
{
    struct header_case {
        const char* label;
        charset set;
        uint8_t level;
        extension_list expected;
        // The name expected in the base header at level 1. The level-2 branch does not read it, so
        // those rows leave it empty.
        std::string base_name;
    };
    const std::string sjis_directory_extension = sjis_directory + "\xFF";
    const std::string utf8_directory_extension = japanese_directory + "\xFF";
    // The lists are compared in order, so the sequence of extensions is tested as well as their
    // contents. Extension 0x54 is absent at level 2, where the base header itself has the Unix
    // time. The mode in 0x50 is expected for both sets at level 2, but at level 1 only with UTF-8.
    const header_case cases[] = {
        {"utf8_level_1", charset::utf8, 1,
         {{0x02, utf8_directory_extension}, {0x44, utf16_japanese_file}, {0x45, utf16_japanese_directory},
          {0x46, le_text(65001, 4)}, {0x50, le_text(0100644, 2)}, {0x54, le_text(981173106, 4)}},
         japanese_file},
        {"cp932_level_1", charset::cp932, 1,
         {{0x02, sjis_directory_extension}, {0x44, utf16_japanese_file}, {0x45, utf16_japanese_directory},
          {0x46, le_text(932, 4)}},
         sjis_file},
        {"utf8_level_2", charset::utf8, 2,
         {{0x00, ""}, {0x01, japanese_file}, {0x02, utf8_directory_extension}, {0x44, utf16_japanese_file},
          {0x45, utf16_japanese_directory}, {0x46, le_text(65001, 4)}, {0x50, le_text(0100644, 2)}},
         ""},
        {"cp932_level_2", charset::cp932, 2,
         {{0x00, ""}, {0x01, sjis_file}, {0x02, sjis_directory_extension}, {0x44, utf16_japanese_file},
          {0x45, utf16_japanese_directory}, {0x46, le_text(932, 4)}, {0x50, le_text(0100644, 2)}},
         ""},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.label);
        pack_source source = japanese_source(c.set);
        // Takes the header apart from the data, so that the chain is read from header bytes alone.
        packed_member member = pack_member_parts(source, {pack_method::lh0, c.level});
        const std::vector<uint8_t>& header = member.header;
        ASSERT_FALSE(header.empty());
        extension_list found;
        if (c.level == 1) {
            // The fields after the name move with its length n: two bytes of CRC, the system byte
            // at 22 + n + 2 and the first extension size at 22 + n + 3. The UTF-8 name has 13
            // bytes, which puts the system byte at 37 and the size at 38; in cp932 it has 10,
            // giving 34 and 35.
            const std::size_t n = header.at(21);
            EXPECT_EQ(std::string(header.begin() + 22, header.begin() + 22 + static_cast<std::ptrdiff_t>(n)),
                      c.base_name);
            EXPECT_EQ(header.at(22 + n + 2), c.set == charset::utf8 ? 'U' : 'M');
            found = extensions_of(header, 22 + n + 3);
        } else {
            // At level 2 the name is not in the base header, so the system byte and the first
            // extension size have fixed places.
            EXPECT_EQ(header.at(23), c.set == charset::utf8 ? 'U' : 'M');
            found = extensions_of(header, 24);
            // Guards the access to the first element below.
            ASSERT_FALSE(found.empty());
            // The CRC's value depends on the rest of the header, so its bytes are dropped before
            // the comparison; that the extension is there, and first, is still checked.
            found[0].second.clear();   // the header's CRC
        }
        EXPECT_EQ(found, c.expected);
    }
}

// Level 0 holds the whole path, its parts joined by "\" whatever bytes
// they hold.
TEST(PackedNamesHeaders, LevelZeroJoinsTheStoredParts)
{
    pack_source source;
    source.name = "\u30BD\\\u30BD.txt";
    source.data = {'x'};
    packed_name name = packed_name_of(std::vector<std::string>{"\u30BD"}, "\u30BD.txt", "", charset::cp932, 0);
    ASSERT_EQ(name.refusal, "");
    source.stored = name.parts;
    std::vector<uint8_t> member = pack_member(source, {pack_method::lh0, 0});
    ASSERT_GT(member.size(), 22u);
    // Nine bytes: 83 5C, the separator 5C, 83 5C and ".txt". The two 5C bytes in a row must both
    // survive, the first being half of a character and the second the separator.
    const std::string expected = "\x83\x5C\\\x83\x5C.txt";
    EXPECT_EQ(member[21], expected.size());
    EXPECT_EQ(std::string(member.begin() + 22, member.begin() + 22 + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
}

// The limits count the stored bytes, and the UTF-16 forms at level 2: 76
// bytes at level 0, 230 for the last part at level 1, a header of 65,535
// bytes at level 2.
TEST(PackedNamesHeaders, LimitsCountTheStoredBytes)
{
    struct limit_case {
        const char* label;
        std::string file;
        charset set;
        uint8_t level;
        bool fits;
    };
    const std::string ka = "\u30AB";   // 3 bytes in UTF-8, 2 in cp932 and UTF-16
    auto times = [](const std::string& text, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += text;
        return out;
    };
    // The byte counts are the repeats times the character's width: 39 in cp932 make 78 bytes, over
    // the 76 of level 0, while 76 in UTF-8 make 228, within the 230 of level 1. At level 2, 13,200
    // characters take 39,600 bytes in UTF-8 and 26,400 in UTF-16. Either would fit alone, but
    // their 66,000 bytes do not, so the row fails if one form is left uncounted.
    const limit_case cases[] = {
        {"level_0_cp932_76_bytes", times(ka, 38), charset::cp932, 0, true},
        {"level_0_cp932_78_bytes", times(ka, 39), charset::cp932, 0, false},
        {"level_0_utf8_75_bytes", times(ka, 25), charset::utf8, 0, true},
        {"level_0_utf8_78_bytes", times(ka, 26), charset::utf8, 0, false},
        {"level_1_utf8_228_bytes", times(ka, 76), charset::utf8, 1, true},
        {"level_1_utf8_231_bytes", times(ka, 77), charset::utf8, 1, false},
        {"level_1_cp932_230_bytes", times(ka, 115), charset::cp932, 1, true},
        {"level_2_utf8_and_utf16_within_65535", times(ka, 12000), charset::utf8, 2, true},
        {"level_2_utf8_and_utf16_beyond_65535", times(ka, 13200), charset::utf8, 2, false},
    };
    for (const limit_case& c : cases) {
        pack_source source;
        source.name = c.file;
        source.data = {'x'};
        packed_name name = packed_name_of({}, c.file, "", c.set, c.level);
        // Length is no ground for refusal at this stage: even the names that are too long must be
        // converted here, and the limit shows in the two checks below.
        ASSERT_EQ(name.refusal, "") << c.label;
        source.stored = name.parts;
        // The check made ahead of packing and the packer itself must agree: where source_name_fits
        // says no, pack_member returns an empty result.
        EXPECT_EQ(source_name_fits(source, c.level), c.fits) << c.label;
        EXPECT_EQ(pack_member(source, {pack_method::lh0, c.level}).empty(), !c.fits) << c.label;
    }
}

}   // namespace
