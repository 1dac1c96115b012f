// Headers of every level built field by field, read back the way the walk
// reads them: in steps, as far as header_extent_of asks, then parsed.
#include "archive/crc16.h"
#include "archive/header_levels.h"
#include "dos/dos_date_time.h"
#include "tests/support/raw_member.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where the stepwise read of a header ends: its state and length, or
// `cut` when the header asks for more bytes than the input has.
struct stepped_extent {
    header_state state = header_state::invalid;
    uint64_t length = 0;
    bool cut = false;
    int steps = 0;
};

// The walk reads the 21 bytes up to the level (or as many as there are)
// before it asks.
stepped_extent read_in_steps(const bytes& input)
{
    stepped_extent result;
    std::size_t have = std::min<std::size_t>(input.size(), level_field::level + 1);
    for (;;) {
        ++result.steps;
        header_extent e = header_extent_of(std::span<const uint8_t>(input.data(), have));
        result.state = e.state;
        result.length = e.length;
        if (e.state != header_state::need_more)
            return result;
        EXPECT_GT(e.length, have) << "a step that asks for no more bytes would never end";
        if (e.length <= have)
            return result;
        if (e.length > input.size()) {
            result.cut = true;
            return result;
        }
        have = static_cast<std::size_t>(e.length);
    }
}

struct memory_input {
    const bytes& all;
    std::size_t at = 0;
};

std::size_t read_memory(void* context, uint8_t* into, std::size_t wanted)
{
    auto& input = *static_cast<memory_input*>(context);
    std::size_t n = std::min(wanted, input.all.size() - input.at);
    std::copy_n(input.all.begin() + static_cast<std::ptrdiff_t>(input.at), n, into);
    input.at += n;
    return n;
}

// The header of a member whose data follows: read in steps, as the walk
// reads it, then parsed.
member_header parse_member(const raw_member& m)
{
    bytes all = raw_member_bytes(m);
    stepped_extent e = read_in_steps(all);
    EXPECT_EQ(e.state, header_state::complete);
    EXPECT_FALSE(e.cut);
    memory_input input{all, 1};
    bytes header = {all[0]};
    EXPECT_EQ(read_header_bytes(header, read_memory, &input), header_bytes_read::complete);
    EXPECT_EQ(header.size(), e.length);
    EXPECT_EQ(input.at, e.length) << "the walk stands right after the header";
    member_header f = parse_header(header);
    EXPECT_EQ(f.data_offset, e.length);
    EXPECT_EQ(all.size() - f.data_offset, m.data.size()) << "the data starts right after the header";
    return f;
}

raw_member member_of_level(uint8_t level, const std::string& name = "FILE.TXT")
{
    raw_member m;
    m.level = level;
    m.method = "-lh1-";
    m.name = name;
    m.data = to_bytes("some bytes of data");
    m.original_size = 1234;
    m.time = dos_time_word(14, 7, 32);
    m.date = dos_date_word(1991, 3, 5);
    m.unix_time = 0x2A3B4C5D;
    return m;
}

}   // namespace

// The fields every level gives, each level with its own way of giving them.
TEST(HeaderLevels, FieldsOfEveryLevel)
{
    for (uint8_t level : {0, 1, 2, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        raw_member m = member_of_level(level);
        m.attributes = 0x21;
        member_header f = parse_member(m);
        EXPECT_EQ(f.level, level);
        EXPECT_EQ(f.method_name, "-lh1-");
        EXPECT_EQ(f.method, member_method::lh1);
        EXPECT_EQ(f.name, "FILE.TXT");
        EXPECT_EQ(f.packed_size, static_cast<int64_t>(m.data.size()));
        EXPECT_EQ(f.original_size, 1234);
        EXPECT_TRUE(f.crc_given);
        EXPECT_EQ(f.crc, crc16_update(0, m.data.data(), m.data.size()));
        EXPECT_TRUE(f.header_ok);
        EXPECT_EQ(f.attributes, 0x21);
        if (level <= 1) {
            EXPECT_FALSE(f.unix_time_given);
            EXPECT_EQ(f.dos_time, m.time);
            EXPECT_EQ(f.dos_date, m.date);
        } else {
            EXPECT_TRUE(f.unix_time_given);
            EXPECT_EQ(f.unix_time, 0x2A3B4C5Du);
        }
    }
}

// Sizes in decimal as the list and the announcement show them: level 0's
// 32 bits signed, other levels' unsigned, up to the 20 digits of the
// largest 64-bit size.
TEST(HeaderLevels, SizesAsShown)
{
    member_header level0;
    member_header level2;
    level2.level = 2;
    const struct {
        uint64_t size;
        const char* level0;
        const char* level2;
    } cases[] = {
        {0, "0", "0"},
        {9, "9", "9"},
        {10, "10", "10"},
        {2147483647, "2147483647", "2147483647"},
        {2147483648u, "-2147483648", "2147483648"},
        {4294967295u, "-1", "4294967295"},
        {4294967296u, "0", "4294967296"},
        {UINT64_MAX, "-1", "18446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(shown_size(level0, c.size), c.level0);
        EXPECT_EQ(shown_size(level2, c.size), c.level2);
        shown_size_room room;
        EXPECT_EQ(shown_size_in(level2, c.size, room), c.level2);
    }
}

// A walk reads each header into the value that held the one before: every
// field comes out as a header read afresh has it, whatever the one before
// set, in either order of headers of every level and kind.
TEST(HeaderLevels, AHeaderReadIntoTheLastOneIsReadAfresh)
{
    std::vector<raw_member> members;
    for (uint8_t level : {0, 1, 2, 3})
        members.push_back(member_of_level(level));
    raw_member short_level0 = member_of_level(0, "NO.CRC");
    short_level0.header_size = 22 + 6;   // too short for the CRC
    members.push_back(short_level0);
    for (uint8_t level : {1, 2, 3}) {
        raw_member m = member_of_level(level, "BYTES.TXT");
        m.os_id = 'U';
        m.extensions = {
            {0x02, bytes_of({'A', 0xFF, 'B'}), std::nullopt},
            {0x40, bytes_of({0x07, 0x00}), std::nullopt},
            {0x42, bytes_of({9, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 1}), std::nullopt},
            {0x44, utf16le_units({0x30C6, '.', 't'}), std::nullopt},
            {0x45, utf16le_units({'d', 0xFFFF}), std::nullopt},
            {0x46, bytes_of({0xA4, 0x03, 0, 0}), std::nullopt},
            {0x50, bytes_of({0xED, 0x81}), std::nullopt},
            {0x54, bytes_of({0x01, 0x02, 0x03, 0x04}), std::nullopt},
        };
        members.push_back(m);
        m.extensions = {{0x44, bytes_of({'a', 0, 'b'}), std::nullopt}};   // damaged
        m.header_crc = 0x1234;                                             // wrong
        members.push_back(m);
    }
    std::vector<bytes> headers;
    for (const raw_member& m : members) {
        bytes all = raw_member_bytes(m);
        all.resize(all.size() - m.data.size());
        headers.push_back(all);
    }
    for (std::size_t first = 0; first < headers.size(); ++first)
        for (std::size_t second = 0; second < headers.size(); ++second) {
            SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
            member_header reused = parse_header(headers[first]);
            parse_header_into(headers[second], reused);
            member_header fresh = parse_header(headers[second]);
            EXPECT_TRUE(reused == fresh);
            EXPECT_EQ(reused.name, fresh.name);
            EXPECT_EQ(reused.method_name, fresh.method_name);
        }
}

// The method field's five bytes, looked up as one number: each name the
// table knows gives its method, and a field that differs from one in any
// byte, in case or in a high bit is decoded as -lh1-.
TEST(HeaderLevels, MethodFields)
{
    std::vector<std::pair<std::string, member_method>> cases = {
        {"-lh8-", member_method::lh1},    {"-LH5-", member_method::lh1},    {"-lh5 ", member_method::lh1},
        {"lh5--", member_method::lh1},    {"\xADlh5-", member_method::lh1}, {"-lh5\xAD", member_method::lh1},
        {"-lh\xB5-", member_method::lh1}, {std::string("-lh5-").substr(0, 4) + '\0', member_method::lh1},
    };
    for (const member_method_name& known : member_method_names)
        cases.emplace_back(std::string(known.name), known.method);
    for (const auto& [field, method] : cases) {
        SCOPED_TRACE(field);
        ASSERT_EQ(field.size(), method_name_length);
        std::array<uint8_t, method_name_length> bytes{};
        for (std::size_t i = 0; i < method_name_length; ++i)
            bytes[i] = static_cast<uint8_t>(field[i]);
        EXPECT_EQ(member_method_named(bytes), method);
    }
}

// Level 0 as the walk has always read it: sizes held signed, the name cut to
// what the header holds and ended by a NUL, no CRC in a header too short.
TEST(HeaderLevels, LevelZeroAsEver)
{
    raw_member m = member_of_level(0);
    m.name = std::string("AB\0CD", 5);
    m.original_size = 0x80000000LL;
    member_header f = parse_member(m);
    EXPECT_EQ(f.name, "AB");
    EXPECT_TRUE(sizes_signed(f));
    EXPECT_EQ(shown_size(f, f.original_size), "-2147483648");
    EXPECT_EQ(f.original_size, 0x80000000u) << "its 32 bits are the size";

    raw_member cut = member_of_level(0, "LONGNAME");
    cut.header_size = 26;   // room for 4 name bytes and no CRC
    cut.data.clear();
    bytes all = raw_member_bytes(cut);
    member_header g = parse_header(all);
    EXPECT_EQ(g.name, "LONG");
    EXPECT_FALSE(g.crc_given);
    EXPECT_EQ(g.data_offset, 28u);

    raw_member wrong = member_of_level(0);
    wrong.checksum = 0x55;
    EXPECT_FALSE(parse_member(wrong).header_ok);
}

// What the extended headers change, at each level that has them.
TEST(HeaderLevels, ExtendedHeadersGiveNameDirectoryAttributesAndTime)
{
    for (uint8_t level : {1, 2, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        raw_member m = member_of_level(level, level == 1 ? "BASE.NAM" : "");
        m.attributes = 0x20;
        m.extensions = {
            {0x01, to_bytes("LONG NAME.TEXT"), std::nullopt},
            {0x02, bytes_of({'A', 'B', 0xFF, 'C', 'D', 0xFF}), std::nullopt},
            {0x3F, to_bytes("a comment, passed over"), std::nullopt},
            {0x40, bytes_of({0x03, 0x00}), std::nullopt},
            {0x54, bytes_of({0x01, 0x02, 0x03, 0x04}), std::nullopt},
            {0x7E, bytes(300, 0xEE), std::nullopt},   // a type no archiver defined
        };
        member_header f = parse_member(m);
        EXPECT_EQ(f.name, "AB\\CD\\LONG NAME.TEXT");
        EXPECT_EQ(f.attributes, 0x03);
        EXPECT_TRUE(f.header_ok);
        EXPECT_TRUE(f.unix_time_given);
        // Extension 0x54 is level 1's time; levels 2 and 3 keep offset 15.
        EXPECT_EQ(f.unix_time, level == 1 ? 0x04030201u : 0x2A3B4C5Du);
        EXPECT_EQ(f.packed_size, static_cast<int64_t>(m.data.size()));
    }
}

// Level 1's skip size counts its extended headers; the data is what is left.
TEST(HeaderLevels, LevelOneSkipSizeHoldsTheExtensions)
{
    raw_member m = member_of_level(1);
    m.extensions = {{0x40, bytes_of({0x01, 0x00}), std::nullopt}, {0x3F, bytes(40, 'c'), std::nullopt}};
    bytes all = raw_member_bytes(m);
    // The base header's skip size, as written: data + 5 + 5 + 43.
    uint32_t skip = all[7] | all[8] << 8 | all[9] << 16 | all[10] << 24;
    EXPECT_EQ(skip, m.data.size() + 53);
    member_header f = parse_member(m);
    EXPECT_EQ(f.packed_size, static_cast<int64_t>(m.data.size()));
}

// Sizes of 4 GiB and more come in extension 0x42 and replace the 32-bit ones.
TEST(HeaderLevels, LargeSizesReplaceTheFourByteFields)
{
    raw_member m = member_of_level(2);
    bytes sizes;
    for (uint64_t value : {0x123456789ULL, 0x2000000000ULL})
        for (int i = 0; i < 8; ++i)
            sizes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    m.extensions = {{0x42, sizes, std::nullopt}};
    member_header f = parse_member(m);
    EXPECT_EQ(f.packed_size, 0x123456789LL);
    EXPECT_EQ(f.original_size, 0x2000000000LL);
}

// The header's check: level 1's checksum byte and its CRC extension; the CRC
// extension alone at levels 2 and 3, which have no checksum byte.
TEST(HeaderLevels, HeaderChecks)
{
    struct check_case {
        const char* what;
        uint8_t level;
        std::optional<int> checksum;
        std::optional<uint16_t> header_crc;
        bool crc_extension;
        bool ok;
    };
    const check_case cases[] = {
        {"level 1, both hold", 1, std::nullopt, std::nullopt, true, true},
        {"level 1, no CRC extension", 1, std::nullopt, std::nullopt, false, true},
        {"level 1, checksum wrong", 1, 0x00, std::nullopt, true, false},
        {"level 1, CRC wrong", 1, std::nullopt, 0x1234, true, false},
        {"level 2, CRC holds", 2, std::nullopt, std::nullopt, true, true},
        {"level 2, CRC wrong", 2, std::nullopt, 0x1234, true, false},
        {"level 2, no CRC extension", 2, std::nullopt, std::nullopt, false, true},
        {"level 3, CRC holds", 3, std::nullopt, std::nullopt, true, true},
        {"level 3, CRC wrong", 3, std::nullopt, 0x1234, true, false},
    };
    for (const check_case& c : cases) {
        raw_member m = member_of_level(c.level);
        m.checksum = c.checksum;
        m.header_crc = c.header_crc;
        m.crc_extension = c.crc_extension;
        EXPECT_EQ(parse_member(m).header_ok, c.ok) << c.what;
    }
    // The CRC covers the extensions as well: a changed directory byte shows,
    // a few bytes after the CRC field or some hundred.
    for (const std::string& directory : {std::string("DIR"), std::string(150, 'D') + "DIR"}) {
        for (uint8_t level : {1, 2, 3}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", directory of " + std::to_string(directory.size()));
            raw_member m = member_of_level(level);
            m.extensions = {{0x02, to_bytes(directory), std::nullopt}};
            bytes all = raw_member_bytes(m);
            stepped_extent e = read_in_steps(all);
            ASSERT_EQ(e.state, header_state::complete);
            const std::span<const uint8_t> header(all.data(), static_cast<std::size_t>(e.length));
            EXPECT_TRUE(parse_header(header).header_ok);
            all[all.size() - m.data.size() - (level == 3 ? 5 : 3)] ^= 0x01;   // the directory's last byte
            member_header f = parse_header(header);
            EXPECT_EQ(f.name, directory.substr(0, directory.size() - 1) + "S\\FILE.TXT");
            EXPECT_FALSE(f.header_ok);
        }
    }
}

// A padding byte counted in the total, and the OS-9/68k total 2 short of its
// extensions: the data starts at the later of the two.
TEST(HeaderLevels, TotalSizeAndTheEndOfTheExtensions)
{
    for (uint8_t level : {2, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        raw_member padded = member_of_level(level);
        padded.extra = {0};
        std::size_t padded_length = raw_member_bytes(padded).size() - padded.data.size();
        member_header p = parse_member(padded);
        EXPECT_EQ(p.data_offset, padded_length);
        EXPECT_EQ(p.name, "FILE.TXT");
        EXPECT_TRUE(p.header_ok);

        raw_member short_total = member_of_level(level);
        short_total.crc_extension = false;
        short_total.os_id = 'K';
        bytes right = raw_member_bytes(short_total);
        std::size_t header_length = right.size() - short_total.data.size();
        short_total.header_size = static_cast<int>(header_length) - 2;
        member_header f = parse_member(short_total);
        EXPECT_EQ(f.data_offset, header_length);
        EXPECT_EQ(f.name, "FILE.TXT");
    }
}

// The directory extension and the name make the member's path.
TEST(HeaderLevels, MemberPaths)
{
    struct path_case {
        bytes directory;
        std::string name;
        std::string path;
    };
    const path_case cases[] = {
        {{}, "NAME", "NAME"},
        {to_bytes("DIR"), "NAME", "DIR\\NAME"},
        {bytes_of({'A', 0xFF, 'B'}), "N", "A\\B\\N"},
        {bytes_of({'A', 0xFF}), "N", "A\\N"},                    // a closing separator
        {bytes_of({0xFF, 'R', 'O', 'O', 'T'}), "N", "ROOT\\N"},  // a leading one goes
        {to_bytes("DIR\\"), "N", "DIR\\N"},
        {bytes_of({'D', 0, 'X'}), "N", "D\\N"},                  // a NUL ends the directory
        {to_bytes("D"), std::string("NA\0ME", 5), "D\\NA"},      // and the name
        {to_bytes("DIR"), "", "DIR\\"},                          // a directory entry's empty name
    };
    for (const path_case& c : cases)
        EXPECT_EQ(member_path(c.directory, to_bytes(c.name)), c.path) << c.path;
}

// Headers that cannot be: each ends the walk as an invalid header.
TEST(HeaderLevels, HeadersThatCannotBe)
{
    struct damage_case {
        const char* what;
        raw_member member;
    };
    std::vector<damage_case> cases;
    auto add = [&](const char* what, uint8_t level, auto change) {
        raw_member m = member_of_level(level);
        change(m);
        cases.push_back({what, m});
    };
    add("level 4", 4, [](raw_member&) {});
    add("level 0xFF", 0xFF, [](raw_member&) {});
    for (uint8_t level : {1, 2, 3}) {
        std::size_t width = level == 3 ? 4 : 2;
        add("an extension smaller than its type and next size", level, [width](raw_member& m) {
            m.extensions = {{0x3F, {}, width}};
        });
        add("an extension of size 1", level, [](raw_member& m) { m.extensions = {{0x3F, {}, 1}}; });
        add("an extension running past the header", level, [level](raw_member& m) {
            m.extensions = {{0x3F, to_bytes("x"), 5000}};
            if (level == 1)
                m.packed_size = 100;   // level 1's header ends with its skip size
        });
    }
    add("level 1: S too small for the name", 1, [](raw_member& m) { m.header_size = 30; });
    add("level 1: S too small for any header", 1, [](raw_member& m) { m.header_size = 20; });
    add("level 1: extensions larger than the skip size", 1, [](raw_member& m) { m.packed_size = 4; });
    add("level 2: total smaller than the fixed part", 2, [](raw_member& m) { m.header_size = 25; });
    add("level 3: total smaller than the fixed part", 3, [](raw_member& m) { m.header_size = 31; });
    add("level 2: extensions 3 bytes past the total", 2, [](raw_member& m) { m.header_size = 30 + 8; });
    add("level 3: extensions 3 bytes past the total", 3, [](raw_member& m) { m.header_size = 39 + 10; });

    for (const damage_case& c : cases) {
        bytes all = raw_member_bytes(c.member);
        stepped_extent e = read_in_steps(all);
        EXPECT_EQ(e.state, header_state::invalid) << c.what;
        EXPECT_FALSE(e.cut) << c.what;
        memory_input input{all, 1};
        bytes header = {all[0]};
        EXPECT_EQ(read_header_bytes(header, read_memory, &input), header_bytes_read::invalid) << c.what;
    }
}

// A header cut short anywhere asks for more than there is: never complete,
// never a read past what it was given.
TEST(HeaderLevels, CutHeadersAskForMore)
{
    for (uint8_t level : {0, 1, 2, 3}) {
        raw_member m = member_of_level(level);
        m.extensions = {{0x02, to_bytes("SOME\xFF" "DIR"), std::nullopt}};
        m.data.clear();
        bytes all = raw_member_bytes(m);
        for (std::size_t cut = 1; cut < all.size(); ++cut) {
            bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
            stepped_extent e = read_in_steps(part);
            // Under 21 bytes the level is unknown and the bytes read as level 0,
            // whose size byte may not be one.
            bool level_unknown = cut <= 20;
            if (!level_unknown || e.state != header_state::invalid) {
                EXPECT_TRUE(e.cut) << "level " << int(level) << " cut at " << cut;
                memory_input input{part, 1};
                bytes header = {part[0]};
                EXPECT_EQ(read_header_bytes(header, read_memory, &input), header_bytes_read::cut) << cut;
                EXPECT_EQ(header, part) << "what there was is kept";
            }
        }
        EXPECT_EQ(read_in_steps(all).state, header_state::complete);
    }
}

// An extent asked again with more bytes goes on from where the last one
// stopped in the chain of extended headers, and says exactly what an extent
// asked afresh says, at every length of the header and at every level:
// resuming saves the time, never changes the answer. A chain that lies
// (an extension too small, one past the skip size) is caught the same.
TEST(HeaderLevels, ResumedExtentsAgreeWithFreshOnesAtEveryLength)
{
    for (uint8_t level : {1, 2, 3}) {
        for (bool lying : {false, true}) {
            SCOPED_TRACE("level " + std::to_string(level) + (lying ? ", lying chain" : ""));
            raw_member m = member_of_level(level, level == 1 ? "BASE.NAM" : "NAME.TXT");
            for (int i = 0; i < 40; ++i)
                m.extensions.push_back({0x3F, bytes(static_cast<std::size_t>(i % 7), 'c'), std::nullopt});
            if (level >= 2)
                m.extra = bytes(9, 'x');   // the total counts bytes past the chain's end
            if (lying)
                m.extensions[25].size = 2;   // smaller than its own type and next size
            bytes all = raw_member_bytes(m);
            header_extent before;
            for (std::size_t n = level_field::level + 1; n <= all.size(); ++n) {
                std::span<const uint8_t> prefix(all.data(), n);
                header_extent fresh = header_extent_of(prefix);
                header_extent resumed = header_extent_of(prefix, before);
                ASSERT_EQ(resumed.state, fresh.state) << "at " << n;
                ASSERT_EQ(resumed.length, fresh.length) << "at " << n;
                before = resumed;
            }
            EXPECT_EQ(before.state, lying ? header_state::invalid : header_state::complete);
        }
    }
}

// The UTF-16 name and directory (0x44, 0x45) and the code page (0x46), at
// each level that has extensions; a damaged UTF-16 name leaves the byte
// names as they are and is told apart from one that is absent.
TEST(HeaderLevels, UnicodeNamesAndTheCodePage)
{
    struct utf16_case {
        const char* what;
        std::vector<raw_extension> extensions;
        std::optional<std::string> name;
        std::optional<std::string> directory;
        bool damaged;
        std::optional<uint32_t> code_page;
    };
    const bytes te_su_to = utf16le_units({0x30C6, 0x30B9, 0x30C8, '.', 't', 'x', 't'});
    const std::vector<utf16_case> cases = {
        {"name and directory", {{0x44, te_su_to, {}}, {0x45, utf16le_units({'d', 0x00E9, 0xFFFF, 'b', 0xFFFF}), {}}},
         "\u30c6\u30b9\u30c8.txt", "d\u00e9\\b", false, std::nullopt},
        {"a surrogate pair", {{0x44, utf16le_units({0xD83D, 0xDE00, '.', 'a'}), {}}}, "\U0001F600.a", std::nullopt,
         false, std::nullopt},
        {"an odd length", {{0x44, bytes_of({'a', 0, 'b'}), {}}}, std::nullopt, std::nullopt, true, std::nullopt},
        {"a lone surrogate", {{0x44, utf16le_units({'a', 0xD800}), {}}}, std::nullopt, std::nullopt, true,
         std::nullopt},
        {"a damaged directory", {{0x44, te_su_to, {}}, {0x45, utf16le_units({0xDC00}), {}}}, "\u30c6\u30b9\u30c8.txt",
         std::nullopt, true, std::nullopt},
        {"code page 932", {{0x46, bytes_of({0xA4, 0x03, 0, 0}), {}}}, std::nullopt, std::nullopt, false, 932},
        {"code page 1252", {{0x46, bytes_of({0xE4, 0x04, 0, 0}), {}}}, std::nullopt, std::nullopt, false, 1252},
        {"code page 65001", {{0x46, bytes_of({0xE9, 0xFD, 0, 0}), {}}}, std::nullopt, std::nullopt, false, 65001},
        {"a code page cut short", {{0x46, bytes_of({0xE9, 0xFD}), {}}}, std::nullopt, std::nullopt, false,
         std::nullopt},
    };
    for (uint8_t level : {1, 2, 3}) {
        for (const utf16_case& c : cases) {
            SCOPED_TRACE("level " + std::to_string(level) + ": " + c.what);
            raw_member m = member_of_level(level, "BYTES.TXT");
            m.extensions = c.extensions;
            m.extensions.push_back({0x02, to_bytes("DIR"), std::nullopt});
            member_header f = parse_member(m);
            EXPECT_EQ(f.name, "DIR\\BYTES.TXT") << "the byte names stay as stored";
            EXPECT_EQ(f.directory_length, 4u);
            EXPECT_EQ(f.utf16_name, c.name);
            EXPECT_EQ(f.utf16_directory, c.directory);
            EXPECT_EQ(f.utf16_names_damaged, c.damaged);
            EXPECT_EQ(f.code_page, c.code_page);
            EXPECT_TRUE(f.header_ok);
        }
    }
}
