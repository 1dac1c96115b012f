#include "archive/crc16.h"
#include "archive/header_format.h"
#include "decoder/member_decoder.h"
#include "decoder/position_code.h"
#include "tests/support/decode_bytes.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The field offsets of a level-0 header are written out in the tests below
// as numbers, independently of the packer, so that a swapped or shifted field
// shows.
static uint16_t le16(const bytes& b, std::size_t at)
{
    return static_cast<uint16_t>(read_le(b.data() + at, 2));
}

static uint32_t le32(const bytes& b, std::size_t at)
{
    return read_le(b.data() + at, 4);
}

static std::string method_of(const bytes& member)
{
    return std::string(member.begin() + 2, member.begin() + 7);
}

// Decodes a packed member from its own header fields, with the window bytes
// that the members before it in the walk left, and hands on what it leaves.
static bytes decode_member(const bytes& member, decoder_carry& carry)
{
    std::size_t data_at = 24 + member[21];
    bytes body(member.begin() + static_cast<std::ptrdiff_t>(data_at), member.end());
    return decode_bytes(body, le32(member, 11), method_of(member) == "-lh0-", carry);
}

// The same as the first member of a walk.
static bytes decode_member(const bytes& member)
{
    decoder_carry carry;
    return decode_member(member, carry);
}

// Fixed-width records as a program's data file holds them: counters,
// small numbers, zero padding and a few noisy bytes.
static bytes record_file(std::size_t size)
{
    bytes out;
    const bytes noise = random_bytes(2 * (size / 16 + 1), 7);
    for (uint32_t i = 0; out.size() < size; ++i) {
        uint32_t counter = i * 37;
        uint16_t small = static_cast<uint16_t>(i % 500);
        uint8_t record[16] = {static_cast<uint8_t>(counter),
                              static_cast<uint8_t>(counter >> 8),
                              static_cast<uint8_t>(counter >> 16),
                              0,
                              static_cast<uint8_t>(small),
                              static_cast<uint8_t>(small >> 8),
                              0,
                              0,
                              noise[2 * i],
                              static_cast<uint8_t>(noise[2 * i + 1] & 0x0F),
                              0,
                              0,
                              static_cast<uint8_t>("TXBM"[i % 4]),
                              0,
                              0,
                              0xFF};
        out.insert(out.end(), record, record + 16);
    }
    out.resize(size);
    return out;
}

static bytes repeated(const bytes& unit, std::size_t size)
{
    bytes out;
    while (out.size() < size)
        out.insert(out.end(), unit.begin(), unit.end());
    out.resize(size);
    return out;
}

static bytes concat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct round_trip_case {
    const char* label;
    std::function<bytes()> make;
    const char* method;   // expected of pack_member
    double max_ratio;     // of lh1_compress, 0 for no bound
};

static const round_trip_case round_trip_cases[] = {
    {"text", [] { return word_text(50000, 1); }, "-lh1-", 0.45},
    {"binary_records", [] { return record_file(40000); }, "-lh1-", 0.6},
    {"one_byte_repeated", [] { return bytes(100000, 'x'); }, "-lh1-", 0.025},
    // A period of 7 leaves a short match at the very end.
    {"short_period",
     [] {
         return repeated({'a', 'b', 'c', 'd', 'e', 'f', 'g'}, 99999);
     },
     "-lh1-", 0.025},
    {"random", [] { return random_bytes(20000, 3); }, "-lh0-", 0},
    {"empty", [] { return bytes{}; }, "-lh0-", 0},
    {"one_byte", [] { return bytes{'Q'}; }, "-lh0-", 0},
    {"three_bytes",
     [] {
         return bytes{0, 0, 0};
     },
     "-lh0-", 0},
    // Well over the 32,455 symbols after which the model's tree is rebuilt.
    {"mixed_300k",
     [] {
         return concat(
             {word_text(120000, 5), record_file(60000), random_bytes(60000, 9), word_text(60000, 11)});
     },
     "-lh1-", 0.8},
    // The first bytes can only match into the spaces the window starts with.
    {"leading_spaces",
     [] {
         return concat({bytes(5000, ' '), word_text(3000, 13)});
     },
     "-lh1-", 0.3},
    {"spaces_then_random",
     [] {
         return concat({bytes(61, ' '), random_bytes(500, 17), bytes(70, ' ')});
     },
     "-lh1-", 0},
    // Random blocks repeat only at exactly 4096 bytes, the longest distance,
    // in matches of the longest length.
    {"repeats_at_4096", [] { return repeated(random_bytes(4096, 19), 8 * 4096); }, "-lh1-", 0.2},
    {"repeats_at_4097", [] { return repeated(random_bytes(4097, 23), 3 * 4097); }, "-lh0-", 0},
};

static void PrintTo(const round_trip_case& c, std::ostream* os)
{
    *os << c.label;
}

class PackerRoundTrip : public testing::TestWithParam<round_trip_case> {};

TEST_P(PackerRoundTrip, DecodesToTheOriginal)
{
    const round_trip_case& c = GetParam();
    bytes data = c.make();

    bytes coded = lh1_compress(data);
    if (!data.empty()) {
        decoder_carry carry;
        EXPECT_EQ(decode_bytes(coded, static_cast<uint32_t>(data.size()), false, carry), data)
            << "lh1 stream";
    }
    if (c.max_ratio > 0) {
        EXPECT_LT(static_cast<double>(coded.size()), c.max_ratio * static_cast<double>(data.size()));
    }

    bytes member = pack_member({c.label, data});
    ASSERT_FALSE(member.empty());
    EXPECT_EQ(method_of(member), c.method);
    EXPECT_EQ(le32(member, 7), member.size() - 24 - member[21]);
    EXPECT_EQ(le32(member, 11), data.size());
    EXPECT_EQ(decode_member(member), data) << "member";
}

INSTANTIATE_TEST_SUITE_P(Inputs, PackerRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const testing::TestParamInfo<round_trip_case>& info) {
                             return info.param.label;
                         });

TEST(PackerHeader, FieldsOfAPackedMember)
{
    pack_source source{"DIR\\NOTES.TXT", word_text(3000, 29), 0x6A5B, 0x5A87, 0x21};
    bytes member = pack_member(source);
    ASSERT_GE(member.size(), 37u);
    const std::size_t name_length = 13;
    EXPECT_EQ(member[0], 22 + name_length);
    EXPECT_EQ(member[1], header_sum(&member[2], member[0]));
    EXPECT_EQ(method_of(member), "-lh1-");
    EXPECT_EQ(le32(member, 7), member.size() - 24 - name_length);
    EXPECT_EQ(le32(member, 11), 3000u);
    EXPECT_EQ(le16(member, 15), 0x6A5B);
    EXPECT_EQ(le16(member, 17), 0x5A87);
    EXPECT_EQ(member[19], 0x21);
    EXPECT_EQ(member[20], 0);
    EXPECT_EQ(member[21], name_length);
    EXPECT_EQ(std::string(member.begin() + 22, member.begin() + 22 + name_length), source.name);
    EXPECT_EQ(le16(member, 22 + name_length), crc16_update(0, source.data.data(), source.data.size()));
}

TEST(PackerHeader, StoredAndEmptyMembers)
{
    bytes noise = random_bytes(1000, 31);
    bytes stored = pack_member({"NOISE", noise});
    EXPECT_EQ(method_of(stored), "-lh0-");
    EXPECT_EQ(le32(stored, 7), 1000u);
    EXPECT_EQ(bytes(stored.begin() + 29, stored.end()), noise);
    EXPECT_EQ(le16(stored, 27), crc16_update(0, noise.data(), noise.size()));

    bytes empty = pack_member({"EMPTY", {}});
    EXPECT_EQ(empty.size(), 29u);   // the header alone
    EXPECT_EQ(method_of(empty), "-lh0-");
    EXPECT_EQ(le32(empty, 7), 0u);
    EXPECT_EQ(le32(empty, 11), 0u);
    EXPECT_EQ(le16(empty, 27), 0);
}

TEST(PackerHeader, NameLengthLimit)
{
    bytes longest = pack_member({std::string(76, 'N'), {'x'}});
    ASSERT_FALSE(longest.empty());
    EXPECT_EQ(longest[0], 98);
    EXPECT_TRUE(pack_member({std::string(77, 'N'), {'x'}}).empty());
    EXPECT_TRUE(pack_archive({{"A", {'x'}}, {std::string(77, 'N'), {'x'}}}).empty());
}

// Members follow one another in one decoder, as in a walk: each starts with
// the window's unwritten part holding bytes of the member before it.
TEST(PackerArchive, MembersDecodeInTurnAndEndWithZero)
{
    std::vector<pack_source> sources = {
        {"FIRST.TXT", word_text(9000, 37)},
        {"EMPTY", {}},
        {"SPACES", concat({bytes(4100, ' '), word_text(200, 41)})},
        {"ZEROS", concat({bytes(100, 0), record_file(2000)})},
    };
    bytes archive = pack_archive(sources);
    std::size_t at = 0;
    decoder_carry carry;
    for (const pack_source& source : sources) {
        ASSERT_LT(at + 24, archive.size());
        std::size_t header_bytes = archive[at] + 2u;
        bytes member(archive.begin() + static_cast<std::ptrdiff_t>(at), archive.end());
        EXPECT_EQ(std::string(member.begin() + 22, member.begin() + 22 + member[21]), source.name);
        member.resize(header_bytes + le32(member, 7));
        EXPECT_EQ(decode_member(member, carry), source.data) << source.name;
        at += member.size();
    }
    ASSERT_EQ(at + 1, archive.size());
    EXPECT_EQ(archive[at], 0);
}

// Levels 1 and 2, field by field. The directory goes in extension 0x02,
// each part followed by 0xFF; attributes other than the archive bit alone go
// in extension 0x40.
TEST(PackerLevels, Level1BaseHeaderAndExtensions)
{
    pack_source source{"DIR\\SUB\\NOTES.TXT", word_text(3000, 29), 0x6A5B, 0x5A87, 0x21};
    packed_member parts = pack_member_parts(source, {pack_method::lh1, 1});
    bytes member = pack_member(source, {pack_method::lh1, 1});
    ASSERT_EQ(member.size(), parts.header.size() + parts.data.size());
    const std::size_t s = 25 + 9;   // "NOTES.TXT"
    ASSERT_GT(member.size(), s + 2 + 16);
    EXPECT_EQ(member[0], s);
    EXPECT_EQ(member[1], header_sum(&member[2], s));
    EXPECT_EQ(method_of(member), "-lh1-");
    EXPECT_EQ(le32(member, 11), 3000u);
    EXPECT_EQ(le16(member, 15), 0x6A5B);
    EXPECT_EQ(le16(member, 17), 0x5A87);
    EXPECT_EQ(member[19], 0x20);
    EXPECT_EQ(member[20], 1);
    EXPECT_EQ(member[21], 9);
    EXPECT_EQ(std::string(member.begin() + 22, member.begin() + 31), "NOTES.TXT");
    EXPECT_EQ(le16(member, 31), crc16_update(0, source.data.data(), source.data.size()));
    EXPECT_EQ(member[33], 'M');
    EXPECT_EQ(le16(member, 34), 3 + 8);   // the directory extension
    const bytes directory = {0x02, 'D', 'I', 'R', 0xFF, 'S', 'U', 'B', 0xFF, 5, 0};
    EXPECT_EQ(bytes(member.begin() + 36, member.begin() + 47), directory);
    const bytes attributes = {0x40, 0x21, 0x00, 0, 0};
    EXPECT_EQ(bytes(member.begin() + 47, member.begin() + 52), attributes);
    ASSERT_EQ(parts.header.size(), 52u);
    // The skip size counts both extensions and the data.
    EXPECT_EQ(le32(member, 7), member.size() - (s + 2));
    bytes data(member.begin() + 52, member.end());
    decoder_carry carry;
    EXPECT_EQ(decode_bytes(data, 3000, false, carry), source.data);
}

static bool level2_crc_holds(const bytes& header)
{
    bytes zeroed = header;
    zeroed[27] = zeroed[28] = 0;   // the common extension's CRC, first in the chain
    return le16(header, 27) == crc16_update(0, zeroed.data(), zeroed.size());
}

TEST(PackerLevels, Level2HeaderWithCommonNameAndDirectoryExtensions)
{
    pack_source source{"DIR\\NOTES.TXT", word_text(3000, 31), 0x6A5B, 0x5A87, 0x20, 1234567890};
    packed_member parts = pack_member_parts(source, {pack_method::lh1, 2});
    const bytes& header = parts.header;
    ASSERT_EQ(header.size(), 26u + 5 + 12 + 7);
    EXPECT_EQ(le16(header, 0), header.size());
    EXPECT_EQ(method_of(header), "-lh1-");
    EXPECT_EQ(le32(header, 7), parts.data.size());
    EXPECT_EQ(le32(header, 11), 3000u);
    EXPECT_EQ(le32(header, 15), 1234567890u);
    EXPECT_EQ(header[19], 0x20);
    EXPECT_EQ(header[20], 2);
    EXPECT_EQ(le16(header, 21), crc16_update(0, source.data.data(), source.data.size()));
    EXPECT_EQ(header[23], 'M');
    EXPECT_EQ(le16(header, 24), 5);
    EXPECT_EQ(header[26], 0x00);
    EXPECT_TRUE(level2_crc_holds(header));
    EXPECT_EQ(le16(header, 29), 12);
    const bytes rest = {0x01, 'N', 'O',  'T', 'E', 'S', '.',  'T', 'X', 'T',
                        7,    0,   0x02, 'D', 'I', 'R', 0xFF, 0,   0};
    EXPECT_EQ(bytes(header.begin() + 31, header.end()), rest);
    decoder_carry carry;
    EXPECT_EQ(decode_bytes(parts.data, 3000, false, carry), source.data);
}

// A total size whose low byte is 0 would read as the archive's end: such a
// header takes a padding byte, which the total and the CRC count.
TEST(PackerLevels, Level2TotalNeverEndsInAZeroByte)
{
    for (std::size_t name_length = 218; name_length <= 226; ++name_length) {
        pack_source source{std::string(name_length, 'N'), {'d', 'a', 't', 'a'}};
        packed_member parts = pack_member_parts(source, {pack_method::lh0, 2});
        const std::size_t unpadded = 26 + 5 + 3 + name_length;
        const bytes& header = parts.header;
        ASSERT_EQ(header.size(), unpadded % 256 == 0 ? unpadded + 1 : unpadded) << name_length;
        EXPECT_NE(header[0], 0) << name_length;
        EXPECT_EQ(le16(header, 0), header.size());
        EXPECT_TRUE(level2_crc_holds(header)) << name_length;
        EXPECT_EQ(parts.data, source.data);
    }
}

TEST(PackerLevels, NameLimitsOfEachLevel)
{
    const std::string part(230, 'P');
    EXPECT_TRUE(name_fits(std::string(76, 'N'), 0));
    EXPECT_FALSE(name_fits(std::string(77, 'N'), 0));
    EXPECT_TRUE(name_fits("D\\" + part, 1));
    EXPECT_FALSE(name_fits("D\\" + part + "P", 1));
    EXPECT_TRUE(name_fits(std::string(3000, 'D') + "\\" + part + "P", 2));
    EXPECT_TRUE(pack_member({"D\\" + part + "P", {'x'}}, {pack_method::lh5, 1}).empty());
    EXPECT_FALSE(pack_member({"D\\" + part, {'x'}}, {pack_method::lh5, 1}).empty());
    EXPECT_TRUE(pack_member({"NAME", {'x'}}, {pack_method::lh5, 3}).empty());
}

struct method_level_case {
    pack_method method;
    const char* name;
};

// Every method at every level names itself in the header, or "-lh0-" where
// it does not shrink the data; the header's fields stay where the level
// puts them.
TEST(PackerLevels, EveryMethodAtEveryLevel)
{
    const method_level_case methods[] = {{pack_method::lh0, "-lh0-"},
                                         {pack_method::lh1, "-lh1-"},
                                         {pack_method::lh5, "-lh5-"},
                                         {pack_method::lh6, "-lh6-"},
                                         {pack_method::lh7, "-lh7-"}};
    const bytes text = word_text(20000, 37);
    const bytes noise = random_bytes(3000, 41);
    for (const method_level_case& m : methods)
        for (uint8_t level = 0; level <= 2; ++level) {
            const std::string label = std::string(m.name) + " level " + std::to_string(level);
            packed_member coded = pack_member_parts({"A\\TEXT", text}, {m.method, level});
            ASSERT_FALSE(coded.header.empty()) << label;
            EXPECT_EQ(method_of(coded.header), m.name) << label;
            EXPECT_EQ(coded.header[20], level) << label;
            if (m.method != pack_method::lh0) {
                EXPECT_LT(coded.data.size(), text.size() / 2) << label;
            }
            packed_member stored = pack_member_parts({"NOISE", noise}, {m.method, level});
            EXPECT_EQ(method_of(stored.header), "-lh0-") << label;
            EXPECT_EQ(stored.data, noise) << label;
        }
}

// Reading the decoder's tables at the first eight bits of each code gives
// back the position's upper bits and the code's length; the low 6 bits
// follow unchanged.
TEST(PositionCode, InvertsTheDecoderTables)
{
    for (uint32_t p = 0; p < 4096; ++p) {
        position_code_bits code = position_code(static_cast<uint16_t>(p));
        ASSERT_GE(code.length, 9);
        ASSERT_LE(code.length, 14);
        ASSERT_LT(code.bits, 1u << code.length);
        uint32_t first_eight = code.bits >> (code.length - 8);
        EXPECT_EQ(position_high_table[first_eight], p >> 6) << p;
        EXPECT_EQ(position_length_table[first_eight] + 6, code.length) << p;
        EXPECT_EQ(code.bits & 0x3F, p & 0x3F) << p;
    }
    EXPECT_EQ(position_code(0).length, 9);
    EXPECT_EQ(position_code(4095).bits, 0x3FFFu);
}

// The command line: files from disk with their stamps and permissions.
class PackerCommand : public scratch_dir_test {
protected:
    void write_stamped(const std::string& name, const bytes& data, std::time_t mtime, mode_t mode)
    {
        write_file(path(name), data);
        struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
    }

    // The exit status of lzhpack run in the test directory; its outputs are
    // kept in `last`.
    int run(const std::vector<std::string>& arguments)
    {
        last = run_program(LZHPACK_BINARY, arguments, dir);
        return last.status;
    }

    bytes read(const std::string& name)
    {
        return read_file(path(name));
    }

    run_result last;
};

static std::time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST_F(PackerCommand, StoresNamesStampsAndAttributes)
{
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    bytes text = word_text(5000, 43);
    write_stamped("sub/NOTE.TXT", text, local_time(2001, 2, 3, 4, 5, 7), 0444);
    write_stamped("OLD.DAT", {'o', 'l', 'd'}, local_time(1975, 6, 7, 8, 9, 10), 0644);
    ASSERT_EQ(run({"-m", "lh1", "OUT.LZH", "sub/NOTE.TXT", "OLD.DAT"}), 0);

    bytes archive = read("OUT.LZH");
    ASSERT_GT(archive.size(), 34u);
    EXPECT_EQ(std::string(archive.begin() + 22, archive.begin() + 34), "sub\\NOTE.TXT");
    EXPECT_EQ(le16(archive, 15), 4 << 11 | 5 << 5 | 3);
    EXPECT_EQ(le16(archive, 17), 21 << 9 | 2 << 5 | 3);
    EXPECT_EQ(archive[19], 0x21);
    EXPECT_EQ(decode_member(archive).size(), text.size());
    bytes first(archive.begin(), archive.begin() + 36 + le32(archive, 7));
    EXPECT_EQ(decode_member(first), text);

    bytes second(archive.begin() + static_cast<std::ptrdiff_t>(first.size()), archive.end());
    ASSERT_EQ(second.size(), 24u + 7 + 3 + 1);
    EXPECT_EQ(std::string(second.begin() + 22, second.begin() + 29), "OLD.DAT");
    EXPECT_EQ(le16(second, 15), 0);
    EXPECT_EQ(le16(second, 17), 0x0021);   // clamped to 1980-01-01
    EXPECT_EQ(second[19], 0x20);
    EXPECT_EQ(second.back(), 0);
}

struct command_case {
    std::vector<std::string> options;
    const char* method;   // of a text member
    uint8_t level;
};

// The defaults: -lh5- at level 2; -lh0- and -lh1- at level 0; -l sets the
// level of any method. Level 2 stores the Unix time of the file.
TEST_F(PackerCommand, MethodsAndLevels)
{
    const std::time_t stamp = local_time(2003, 4, 5, 6, 7, 8);
    write_stamped("NOTE.TXT", word_text(8000, 53), stamp, 0644);
    const command_case cases[] = {
        {{}, "-lh5-", 2},
        {{"-m", "lh5"}, "-lh5-", 2},
        {{"-m", "lh6"}, "-lh6-", 2},
        {{"-m", "lh7", "-l", "1"}, "-lh7-", 1},
        {{"-l", "0", "-m", "lh7"}, "-lh7-", 0},
        {{"-m", "lh1"}, "-lh1-", 0},
        {{"-m", "lh1", "-l", "2"}, "-lh1-", 2},
        {{"-m", "lh0"}, "-lh0-", 0},
        {{"-v", "-l", "1"}, "-lh5-", 1},
    };
    for (const command_case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back("OUT.LZH");
        arguments.push_back("NOTE.TXT");
        std::remove(path("OUT.LZH").c_str());
        ASSERT_EQ(run(arguments), 0) << last.err;
        bytes archive = read("OUT.LZH");
        ASSERT_GT(archive.size(), 30u);
        EXPECT_EQ(method_of(archive), c.method) << c.method << " " << int(c.level);
        EXPECT_EQ(archive[20], c.level) << c.method;
        if (c.level == 2) {
            EXPECT_EQ(le32(archive, 15), static_cast<uint32_t>(stamp));
        } else {
            EXPECT_EQ(le16(archive, 17), 23 << 9 | 4 << 5 | 5);
        }
        EXPECT_EQ(archive.back(), 0);
    }
    // -v reports the member as the last run packed it.
    EXPECT_EQ(last.out.rfind("NOTE.TXT", 0), 0u) << last.out;
    EXPECT_NE(last.out.find(" 8000 "), std::string::npos) << last.out;
    EXPECT_NE(last.out.find("% -lh5-\n"), std::string::npos) << last.out;
}

struct refusal_case {
    const char* label;
    std::vector<std::string> arguments;
    const char* named;   // text the message must hold
};

static const refusal_case refusal_cases[] = {
    {"no_arguments", {}, "usage"},
    {"no_files", {"OUT.LZH"}, "usage"},
    {"unknown_option", {"-z", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"question_mark", {"-?", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"other_long_option", {"--verbose", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"unknown_method", {"-m", "lh4", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"method_in_capitals", {"-m", "LH5", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"method_missing", {"-m", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"level_3", {"-l", "3", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"level_of_two_digits", {"-l", "00", "OUT.LZH", "GOOD.TXT"}, "usage"},
    {"level_without_number", {"-l"}, "usage"},
    {"options_only", {"-v", "-m", "lh5", "-l", "1"}, "usage"},
    {"missing_file", {"OUT.LZH", "GOOD.TXT", "MISSING.TXT"}, "MISSING.TXT"},
    {"long_name_in_directory",
     {"-l", "0", "OUT.LZH", "GOOD.TXT", "sub"},
     "sub/NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
    {"fifo_in_directory", {"OUT.LZH", "GOOD.TXT", "pipes"}, "pipes/fifo"},
    {"link_to_directory", {"OUT.LZH", "GOOD.TXT", "links"}, "links/up"},
    {"name_too_long",
     {"-m", "lh1", "OUT.LZH", "GOOD.TXT",
      "sub/NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
     "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN: name longer than 76 bytes"},
    // Level 1 holds the last part of the name in its base header.
    {"last_part_too_long_for_level_1",
     {"-l", "1", "OUT.LZH", "GOOD.TXT", "long"},
     "last part of the name longer than 230 bytes"},
};

TEST_F(PackerCommand, RefusesBadArgumentsWithoutWritingAnArchive)
{
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    write_stamped("GOOD.TXT", word_text(100, 47), local_time(2020, 1, 1, 0, 0, 0), 0644);
    // 4 + 74 = 78 bytes, two more than a header can hold.
    write_stamped("sub/" + std::string(74, 'N'), {'x'}, local_time(2020, 1, 1, 0, 0, 0), 0644);
    // A directory walk reads only files and does not follow links to directories.
    ASSERT_EQ(mkdir((dir + "/pipes").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir + "/pipes/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/links").c_str(), 0755), 0);
    ASSERT_EQ(symlink("..", (dir + "/links/up").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/long").c_str(), 0755), 0);
    write_stamped("long/" + std::string(231, 'L'), {'x'}, local_time(2020, 1, 1, 0, 0, 0), 0644);
    for (const refusal_case& c : refusal_cases) {
        EXPECT_EQ(run(c.arguments), 1) << c.label;
        EXPECT_FALSE(file_exists(path("OUT.LZH"))) << c.label;
        EXPECT_NE(last.err.find(c.named), std::string::npos) << c.label << ": " << last.err;
    }
}

TEST_F(PackerCommand, HelpAndVersion)
{
    ASSERT_EQ(run({"--help"}), 0);
    std::string usage = last.out;
    EXPECT_EQ(
        usage.rfind("usage: lzhpack [-v] [-q] [-f] [-j N] [--links] [--names=CHARSET]\n"
                    "               [-m lh0|lh1|lh5|lh6|lh7] [-l 0|1|2] OUT.lzh FILE|DIRECTORY...\n",
                    0),
        0u)
        << usage;
    EXPECT_NE(usage.find("names are limited to 76 bytes"), std::string::npos) << usage;
    EXPECT_EQ(last.err, "");

    ASSERT_EQ(run({"--version"}), 0);
    EXPECT_EQ(last.out, "lzhpack " KAVREL_VERSION "\n");

    // The same text on standard error when the command line is wrong.
    ASSERT_EQ(run({"--help-me", "OUT.LZH"}), 1);
    EXPECT_EQ(last.err, usage);
    EXPECT_EQ(last.out, "");

    // An answer that cannot be written is a failure.
    for (const char* option : {"--help", "--version"}) {
        run_options options;
        options.stdout_path = "/dev/full";
        run_result r = run_program(LZHPACK_BINARY, {option}, dir, options);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err, "lzhpack: write error: No space left on device\n");
    }
}

// The stored names of an archive's members, in order.
static std::vector<std::string> member_names(const bytes& archive)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at < archive.size() && archive[at] != 0;) {
        names.emplace_back(archive.begin() + static_cast<std::ptrdiff_t>(at + 22),
                           archive.begin() + static_cast<std::ptrdiff_t>(at + 22 + archive[at + 21]));
        at += archive[at] + 2u + le32(archive, at + 7);
    }
    return names;
}

TEST_F(PackerCommand, PacksTheFilesUnderDirectoriesInByteOrderOfTheirPaths)
{
    // "-" (0x2D) < "/" (0x2F) < "0" (0x30) < "A" < "a": a file beside a
    // directory of a longer name sorts by the bytes of the whole path.
    for (const char* sub : {"tree", "tree/a", "tree/a/b", "tree/empty"})
        ASSERT_EQ(mkdir((dir + "/" + sub).c_str(), 0755), 0);
    const std::time_t stamp = local_time(1999, 12, 31, 23, 59, 58);
    for (const char* file : {"tree/b.txt", "tree/a/z.txt", "tree/a/b/c.txt", "tree/a-x.txt", "tree/a0",
                             "tree/A.TXT", "solo.txt"})
        write_stamped(file, bytes(std::strlen(file), 'f'), stamp, 0644);

    ASSERT_EQ(run({"-m", "lh1", "OUT.LZH", "tree/", "./solo.txt"}), 0) << last.err;
    bytes archive = read("OUT.LZH");
    const std::vector<std::string> expected = {
        "tree\\A.TXT", "tree\\a-x.txt", "tree\\a\\b\\c.txt", "tree\\a\\z.txt",
        "tree\\a0",    "tree\\b.txt",   "solo.txt",
    };
    EXPECT_EQ(member_names(archive), expected);
    EXPECT_EQ(le16(archive, 17), 19 << 9 | 12 << 5 | 31);   // each file keeps its own date
    EXPECT_EQ(decode_member(archive), bytes(std::strlen("tree/A.TXT"), 'f'));
}
