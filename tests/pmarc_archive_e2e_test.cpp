// Archives of the -pm methods (.pma) as kavrel lists them: the three real archives, and
// headers built by hand for what they do not reach. A level-0 header longer
// than its fields holds a comment after the CRC, not an extended area; a
// "-pm?-" member whose stamp is no real moment has no date; the 0x1A bytes
// after the end byte are no headers; a named ".pma" archive is found.
#include "archive/crc16.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

const std::string no_stamp(19, ' ');   // the date and time columns, blank

uint16_t crc16_of(const bytes& data)
{
    return crc16_update(0, data.data(), data.size());
}

std::time_t modified_time(const std::string& file)
{
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : -1;
}

std::string fixture(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/rare/" + name;
}

struct fixture_case {
    const char* archive;
    std::string verbose_line;
    std::string json_line;
};

// clang-format off
const fixture_case fixture_cases[] = {
    {"pm1.pma",
     "  --rw-   25284 /    9829  " + no_stamp + "   COPYING.TXT\n",
     R"({"archive":"pm1.pma","index":0,"header_offset":0,"data_offset":35,"header_level":0,"method":"-pm1-",)"
     R"("packed_size":9829,"original_size":25284,"crc16":58754,"path":"COPYING.TXT","name":"COPYING.TXT",)"
     R"("path_hex":"434f5059494e472e545854","charset":"cp437","time":null,"dos_attributes":32,"os":null,"header_ok":true,)"
     R"("directory":false,"mac":null})" "\n"},
    {"pm2.pma",
     "  --rw-   18176 /    7098  " + no_stamp + "   GPL-2.\n",
     R"({"archive":"pm2.pma","index":0,"header_offset":0,"data_offset":30,"header_level":0,"method":"-pm2-",)"
     R"("packed_size":7098,"original_size":18176,"crc16":33741,"path":"GPL-2.","name":"GPL-2.",)"
     R"("path_hex":"47504c2d322e","charset":"cp437","time":null,"dos_attributes":32,"os":null,"header_ok":true,)"
     R"("directory":false,"mac":null})" "\n"},
    // The 49-byte comment after the CRC: the data starts at 80 + 2.
    {"pm2-comment.pma",
     "  --rw-     128 /      22  " + no_stamp + "   HELLO.TXT\n",
     R"({"archive":"pm2-comment.pma","index":0,"header_offset":0,"data_offset":82,"header_level":0,)"
     R"("method":"-pm2-","packed_size":22,"original_size":128,"crc16":38788,"path":"HELLO.TXT",)"
     R"("name":"HELLO.TXT","path_hex":"48454c4c4f2e545854","charset":"cp437","time":null,"dos_attributes":32,"os":null,)"
     R"("header_ok":true,"directory":false,"mac":null})" "\n"},
};
// clang-format on

class PmarcFixtureList : public scratch_dir_test, public ::testing::WithParamInterface<fixture_case> {};

// Each archive ends in its end byte and 0x1A padding up to a multiple of
// 128 bytes: one line, nothing on standard error, status 0.
TEST_P(PmarcFixtureList, ListsItsMemberWholeAndEndsCleanly)
{
    const fixture_case& c = GetParam();
    archive(c.archive, read_file(fixture(c.archive)));
    const std::string name = c.verbose_line.substr(c.verbose_line.rfind(' ') + 1);

    struct run_case {
        std::vector<std::string> args;
        std::string out;
    };
    const run_case runs[] = {
        {{"-v", c.archive}, c.verbose_line},
        {{c.archive}, c.verbose_line},
        {{"-m", c.archive}, name},
        {{"--json", c.archive}, c.json_line},
    };
    for (const run_case& r : runs) {
        SCOPED_TRACE(r.args.front());
        run_result result = kavrel(r.args);
        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(result.timed_out);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PmarcFixtureList, ::testing::ValuesIn(fixture_cases),
                         [](const auto& info) {
                             std::string name = info.param.archive;
                             for (char& ch : name)
                                 if (ch == '.' || ch == '-')
                                     ch = '_';
                             return name;
                         });

// A member as .pma archives hold them: level 0, attribute 0x20, no clock.
raw_member pmarc_member(const std::string& name, const std::string& method, const std::string& data)
{
    raw_member m;
    m.method = method;
    m.name = name;
    m.date = 0;
    m.time = 0;
    m.attributes = 0x20;
    m.data = to_bytes(data);
    return m;
}

using PmarcArchiveE2e = scratch_dir_test;

// A comment whose first byte is 'U', followed by what a Unix extended area
// of level 0 would hold (a time, a mode, user and group ids): none of it is
// read, the data starts right after the header, and the member after it is
// found.
TEST_F(PmarcArchiveE2e, HeaderCommentStartingWithUIsNoExtendedArea)
{
    const bytes comment =
        joined(bytes_of({'U', 0x00, 0x10, 0x54, 0x3A, 0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}), to_bytes("nix note"));
    raw_member first = pmarc_member("FIRST.TXT", "-pm0-", "first data");
    first.extra = comment;
    raw_member second = pmarc_member("SECOND.TXT", "-pm0-", "second");
    archive("NOTE.PMA", raw_archive({first, second}));

    const std::size_t first_header = 22 + 9 + 2 + comment.size();   // S + 2
    run_result verbose = kavrel({"-v", "NOTE.PMA"});
    EXPECT_EQ(verbose.out, "  --rw-      10 /      10  " + no_stamp + "   FIRST.TXT\n"
                           "  --rw-       6 /       6  " + no_stamp + "   SECOND.TXT\n");
    EXPECT_EQ(verbose.err, "");
    EXPECT_EQ(verbose.status, 0);

    run_result json = kavrel({"--json", "NOTE.PMA"});
    const std::string second_offset = std::to_string(first_header + 10);
    EXPECT_EQ(json.out,
              R"({"archive":"NOTE.PMA","index":0,"header_offset":0,"data_offset":)" + std::to_string(first_header) +
                  R"(,"header_level":0,"method":"-pm0-","packed_size":10,"original_size":10,"crc16":)" +
                  std::to_string(crc16_of(to_bytes("first data"))) +
                  R"(,"path":"FIRST.TXT","name":"FIRST.TXT","path_hex":"46495253542e545854","charset":"cp437","time":null,)"
                  R"("dos_attributes":32,"os":null,"header_ok":true,"directory":false,"mac":null})"
                  "\n"
                  R"({"archive":"NOTE.PMA","index":1,"header_offset":)" + second_offset + R"(,"data_offset":)" +
                  std::to_string(first_header + 10 + 22 + 10 + 2) +
                  R"(,"header_level":0,"method":"-pm0-","packed_size":6,"original_size":6,"crc16":)" +
                  std::to_string(crc16_of(to_bytes("second"))) +
                  R"(,"path":"SECOND.TXT","name":"SECOND.TXT","path_hex":"5345434f4e442e545854","charset":"cp437","time":null,)"
                  R"("dos_attributes":32,"os":null,"header_ok":true,"directory":false,"mac":null})"
                  "\n");
    EXPECT_EQ(json.status, 0);
}

// At level 0 no method's header has an extended area: an -lh0- member with
// the same bytes after its CRC extracts its own data, and the file takes the
// MS-DOS stamp, not the Unix time those bytes would hold.
TEST_F(PmarcArchiveE2e, BytesAfterTheCrcOfAnyLevel0HeaderAreNotRead)
{
    setenv("TZ", "UTC0", 1);
    raw_member m;
    m.name = "README.TXT";
    m.date = 0x1665;   // 5 Mar 91 14:07:32
    m.time = 0x70F0;
    m.data = to_bytes("plain data");
    m.extra = bytes_of({'U', 0x00, 0x10, 0x54, 0x3A, 0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03});
    archive("UNIX.LZH", raw_archive({m}));
    run_result x = kavrel({"-x", "UNIX"});
    unsetenv("TZ");
    EXPECT_EQ(x.out, announcement("README.TXT", 10));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("README.TXT")), to_bytes("plain data"));
    EXPECT_EQ(modified_time(path("README.TXT")), 668182052);
}

// Every "-pm?-" member whose stamp names no moment shows blank date and time
// columns; a real moment shows as usual. Other methods keep the fields as
// stored, as the original printed them. --json gives no time for any stamp
// that names no moment.
TEST_F(PmarcArchiveE2e, StampThatNamesNoMomentIsNoDate)
{
    struct stamp_case {
        const char* method;
        uint16_t date, time;
        std::string columns;   // the date and time columns of the list line
        const char* json_time;
    };
    // clang-format off
    const stamp_case cases[] = {
        {"-pm0-", 0x0000, 0x0000, no_stamp,               "null"},
        {"-pm1-", 0x0000, 0x0000, no_stamp,               "null"},
        {"-pm2-", 0x0000, 0x0000, no_stamp,               "null"},
        {"-pm2-", 0x0000, 0x70F0, no_stamp,               "null"},   // a time, no date
        {"-pm2-", 0x1605, 0x70F0, no_stamp,               "null"},   // month 0
        {"-pm1-", 0x17A5, 0x0000, no_stamp,               "null"},   // month 13
        {"-pm0-", 0x165F, 0x0000, no_stamp,               "null"},   // 31 February
        {"-pm0-", 0x1665, 0xC000, no_stamp,               "null"},   // hour 24
        {"-pm2-", 0x1665, 0x70F0, " 5 Mar 91  14:07:32", "\"1991-03-05T14:07:32\""},
        {"-pm0-", 0x0021, 0x0000, " 1 Jan 80  00:00:00", "\"1980-01-01T00:00:00\""},
        {"-lh0-", 0x0000, 0x0000, " 0 0?? 80  00:00:00", "null"},
        {"-lh0-", 0x17A5, 0x0000, " 5 13? 91  00:00:00", "null"},
        {"-pma-", 0x0000, 0x0000, " 0 0?? 80  00:00:00", "null"},   // no number: not a -pm method
        {"-pms-", 0x0000, 0x0000, " 0 0?? 80  00:00:00", "null"},
        {"-pm9-", 0x0000, 0x0000, no_stamp,               "null"},
    };
    // clang-format on
    for (const stamp_case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.date) + " " + std::to_string(c.time));
        raw_member m = pmarc_member("A.TXT", c.method, "a");
        m.date = c.date;
        m.time = c.time;
        archive("STAMP.PMA", raw_archive({m}));
        run_result verbose = kavrel({"-v", "STAMP.PMA"});
        EXPECT_EQ(verbose.out, "  --rw-       1 /       1  " + c.columns + "   A.TXT\n");
        EXPECT_EQ(verbose.status, 0);
        run_result json = kavrel({"--json", "STAMP.PMA"});
        EXPECT_NE(json.out.find(std::string(",\"time\":") + c.json_time + ","), std::string::npos) << json.out;
        EXPECT_EQ(json.status, 0);
    }
}

// After the end byte, 0x1A bytes up to a multiple of 128 (or none, or a
// whole record of them) end the archive cleanly.
TEST_F(PmarcArchiveE2e, PaddingAfterTheEndByteIsNoHeader)
{
    const bytes body = raw_archive({pmarc_member("A.TXT", "-pm0-", "a")});
    for (std::size_t padding : {std::size_t(0), std::size_t(1), 128 - body.size() % 128,
                                128 - body.size() % 128 + 128}) {
        SCOPED_TRACE(padding);
        archive("PAD.PMA", joined(body, bytes(padding, 0x1A)));
        run_result r = kavrel({"-v", "PAD.PMA"});
        EXPECT_EQ(r.out, "  --rw-       1 /       1  " + no_stamp + "   A.TXT\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

// A ".pma" archive is found when named, in either case or by a wildcard;
// ".lzh" is added only to a name without an extension.
TEST_F(PmarcArchiveE2e, PmaArchiveFoundWhenNamed)
{
    archive("GAME.PMA", read_file(fixture("pm2.pma")));
    struct search_case {
        const char* spec;
        std::string out, err;
        int status;
    };
    const search_case cases[] = {
        {"GAME.PMA", "GPL-2.\n", "", 0},
        {"game.pma", "GPL-2.\n", "", 0},
        {"GAME.*", "GPL-2.\n", "", 0},
        {"*.PMA", "GPL-2.\n", "", 0},
        {"GAME", "", "qmt:  ERROR -- could not find any archive files matching 'GAME'.\n", 255},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.spec);
        run_result r = kavrel({"-m", c.spec});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

}   // namespace
