// Members of the rarer methods (-pm0-, -pm1-, -pm2-, -lh2-, -lh3-, -lhx-)
// through the built kavrel: each real archive extracted, typed, tested,
// listed and listed as JSON, and members that fail (a CRC that does not
// hold, data cut short, a stream that cannot be one) with the messages and
// statuses of the other methods, the walk going on after them.
#include "archive/crc16.h"
#include "archive/header_levels.h"
#include "tests/support/raw_member.h"
#include "tests/support/rare_streams.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Runs the built kavrel on archives written into a scratch directory and compares its output,
// error text, exit status and the files it leaves with what is expected. A table of real archives
// drives the first test. The second wraps coded data, real or written by hand, in new headers,
// spoils the CRC, the length or the stream, and puts a good -pm0- member beside each failing one
// in a single archive. Names such as LICENSE.MIT, AFTER.TXT and D.LZH come up again in later
// rounds, so extracted files are removed as each round ends.
class RareE2e : public scratch_dir_test {};

std::string rare_path(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/rare/" + name;
}

// A -pm header's date field is 0 (CP/M has no clock): the list leaves the
// date and time columns blank, and JSON gives no time.
struct rare_fixture {
    // File name under tests/fixtures/rare; the scratch copy keeps it, so it is also the "archive"
    // value in the JSON.
    const char* archive;
    // The name stored in the header, which is also the name of the file under plain/ with the
    // expected bytes.
    const char* member;
    // The whole output of -v for this archive, newline included; the original size comes before
    // the packed one.
    const char* list_line;
    // The whole output of --json without its newline, which the test adds.
    const char* json_line;
};

// The two -pm- members without a comment have their data at the name's length plus 24: 11 + 24 =
// 35 for COPYING.TXT and 6 + 24 = 30 for GPL-2. (dot included). HELLO.TXT would give 33, so its
// offset of 82 shows 49 more header bytes that must not be taken for data. path_hex spells the
// name's bytes: 47 50 4c 2d 32 is GPL-2.
const rare_fixture rare_fixtures[] = {
    {"pm1.pma", "COPYING.TXT", "  --rw-   25284 /    9829                        COPYING.TXT\n",
     R"({"archive":"pm1.pma","index":0,"header_offset":0,"data_offset":35,"header_level":0,"method":"-pm1-",)"
     R"("packed_size":9829,"original_size":25284,"crc16":58754,"path":"COPYING.TXT","name":"COPYING.TXT",)"
     R"("path_hex":"434f5059494e472e545854","charset":"cp437","time":null,"dos_attributes":32,"os":null,"header_ok":true,)"
     R"("directory":false,"mac":null})"},
    {"pm2.pma", "GPL-2.", "  --rw-   18176 /    7098                        GPL-2.\n",
     R"({"archive":"pm2.pma","index":0,"header_offset":0,"data_offset":30,"header_level":0,"method":"-pm2-",)"
     R"("packed_size":7098,"original_size":18176,"crc16":33741,"path":"GPL-2.","name":"GPL-2.",)"
     R"("path_hex":"47504c2d322e","charset":"cp437","time":null,"dos_attributes":32,"os":null,"header_ok":true,"directory":false,"mac":null})"},
    {"pm2-comment.pma", "HELLO.TXT", "  --rw-     128 /      22                        HELLO.TXT\n",
     R"({"archive":"pm2-comment.pma","index":0,"header_offset":0,"data_offset":82,"header_level":0,)"
     R"("method":"-pm2-","packed_size":22,"original_size":128,"crc16":38788,"path":"HELLO.TXT",)"
     R"("name":"HELLO.TXT","path_hex":"48454c4c4f2e545854","charset":"cp437","time":null,"dos_attributes":32,"os":null,)"
     R"("header_ok":true,"directory":false,"mac":null})"},
    {"lh2.lzh", "LICENSE.MIT", "  --rw-    2853 /    1296  10 Nov 21  16:08:59   LICENSE.MIT\n",
     R"({"archive":"lh2.lzh","index":0,"header_offset":0,"data_offset":80,"header_level":2,"method":"-lh2-",)"
     R"("packed_size":1296,"original_size":2853,"crc16":53591,"path":"LICENSE.MIT","name":"LICENSE.MIT",)"
     R"("path_hex":"4c4943454e53452e4d4954","charset":"cp437","time":"2021-11-10T16:08:59Z","dos_attributes":32,"os":"M",)"
     R"("header_ok":true,"directory":false,"mac":null})"},
    {"lh3.lzh", "LICENSE.MIT", "  --rw-    2853 /    1337  10 Nov 21  16:08:59   LICENSE.MIT\n",
     R"({"archive":"lh3.lzh","index":0,"header_offset":0,"data_offset":80,"header_level":2,"method":"-lh3-",)"
     R"("packed_size":1337,"original_size":2853,"crc16":53591,"path":"LICENSE.MIT","name":"LICENSE.MIT",)"
     R"("path_hex":"4c4943454e53452e4d4954","charset":"cp437","time":"2021-11-10T16:08:59Z","dos_attributes":32,"os":"M",)"
     R"("header_ok":true,"directory":false,"mac":null})"},
    {"lhx.lzh", "GPL-2", "  --rw-   18092 /    6828  24 Jul 13  13:41:40   GPL-2\n",
     R"({"archive":"lhx.lzh","index":0,"header_offset":0,"data_offset":74,"header_level":2,"method":"-lhx-",)"
     R"("packed_size":6828,"original_size":18092,"crc16":41786,"path":"GPL-2","name":"GPL-2",)"
     R"("path_hex":"47504c2d32","charset":"cp1252","time":"2013-07-24T13:41:40Z","dos_attributes":32,"os":"M",)"
     R"("header_ok":true,"directory":false,"mac":null})"},
};

TEST_F(RareE2e, FixturesExtractTypeTestAndListByteForByte)
{
    for (const rare_fixture& f : rare_fixtures) {
        SCOPED_TRACE(f.archive);
        const bytes plain = read_file(rare_path(std::string("plain/") + f.member));
        archive(f.archive, read_file(rare_path(f.archive)));
        // Extracting and testing print the same line, so one expected string serves both.
        const std::string announced = announcement(f.member, static_cast<long long>(plain.size()));

        run_result x = kavrel({"-x", f.archive});
        EXPECT_EQ(x.out, announced);
        EXPECT_EQ(x.err, "");
        EXPECT_EQ(x.status, 0);
        EXPECT_TRUE(read_file(path(f.member)) == plain);
        // The check after -t that no file exists would otherwise find this one, and lh3.lzh would
        // meet the LICENSE.MIT that lh2.lzh left.
        std::filesystem::remove(path(f.member));

        run_result p = kavrel({"-p", f.archive});
        // Typing puts the member's bytes alone on standard output, with no announcement, so the
        // two can be compared whole.
        EXPECT_TRUE(to_bytes(p.out) == plain);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.status, 0);

        run_result t = kavrel({"-t", f.archive});
        EXPECT_EQ(t.out, announced);
        EXPECT_EQ(t.err, "");
        EXPECT_EQ(t.status, 0);
        EXPECT_FALSE(file_exists(path(f.member)));

        run_result v = kavrel({"-v", f.archive});
        EXPECT_EQ(v.out, f.list_line);
        EXPECT_EQ(v.status, 0);

        run_result json = kavrel({"--json", f.archive});
        EXPECT_EQ(json.out, std::string(f.json_line) + "\n");
        EXPECT_EQ(json.status, 0);
        std::filesystem::remove(path(f.archive));
    }
}

// The coded data of a fixture's member, as its header places it.
bytes fixture_data(const std::string& name)
{
    const bytes archive = read_file(rare_path(name));
    header_extent extent = header_extent_of(archive);
    // A function that returns a value cannot use ASSERT, so a bad header is recorded as a failure
    // here and the code runs on.
    EXPECT_EQ(extent.state, header_state::complete);
    member_header header = parse_header(std::span(archive).first(extent.length));
    // The fixture's member is the first in its archive, with its header at offset 0, so
    // data_offset counts from the start of the file.
    return bytes(archive.begin() + long(header.data_offset),
                 archive.begin() + long(header.data_offset + uint64_t(header.packed_size)));
}

// The file left is the bytes decoded before the member failed: the whole
// member after a CRC error, a shorter start of `plain` else (as far as
// `plain` goes: the static-Huffman coding decodes on into the zero bytes it
// may take past the data's end).
struct failing_member {
    const char* what;
    raw_member member;
    // What follows the member's announcement, and also what steers the test: a message starting
    // with "  unexpected" puts the member last in the archive, and one starting with "  CRC" means
    // the file left must have its full size. Rewording a message means changing those two checks
    // as well.
    std::string message;
    bytes plain;
};

// Flips a single bit, so the result differs from the right CRC whatever that was: 53591 (0xD157)
// becomes 54615 (0xD557). The member must have a CRC set already; the caller's copy is untouched.
raw_member with_crc_changed(raw_member m)
{
    m.crc = uint16_t(*m.crc ^ 0x0400);
    return m;
}

// The first `kept` bytes of the member's data, its sizes as before.
raw_member cut(raw_member m, std::size_t kept)
{
    m.packed_size = static_cast<int64_t>(kept);
    m.data.resize(kept);
    return m;
}

bytes fixture_plain(const std::string& name)
{
    return read_file(rare_path("plain/" + name));
}

// Puts a fixture's coded data under a new header and a new name, so that each case extracts to a
// file of its own. Nothing here reads the method from the archive: the caller must give the one
// the data was coded with, and the plain file that belongs to it. GPL-2 (18092 bytes) and GPL-2.
// with a dot (18176 bytes) are different texts.
raw_member fixture_member(const std::string& archive, const std::string& method, const std::string& plain_name,
                          const std::string& name)
{
    return coded_member(name, method, fixture_data(archive), fixture_plain(plain_name));
}

TEST_F(RareE2e, FailingMembersSayWhyAndTheWalkGoesOn)
{
    // The good member's content; its length, 3000, is written out again in the announcements
    // expected for AFTER.TXT.
    const bytes plain = word_text(3000, 11);
    // Streams that cannot be: a first -pm1- copy reaching before the member,
    // a -pm2- main table of no symbols, an -lh2- match of 257 bytes, an
    // -lh3- block of no codes, a static-Huffman block of no codes.
    pm1_writer pm1(0);
    // Says that a copy comes next and not a run of literals.
    pm1.command(false);
    // Nothing has been output yet, so every distance reaches before the member. Distances count
    // from 0 for the last byte, so 20 means 21 bytes back.
    pm1.copy(0, 2, 20);
    lh2_writer lh2;
    lh2.literal('a');
    // The code for symbol 285 has to be looked up after the literal is written, because the
    // adaptive tree changes with each symbol coded.
    symbol_code escape = model_symbol_code(lh2.codes, 285);
    lh2.out.put(escape.bits, unsigned(escape.length));
    // After symbol 285 these eight bits hold the length less 32: 224 would give 256, the longest
    // match allowed, and 225 gives 257. They are put straight into the bit stream, so lh2.produced
    // still holds only the literal.
    lh2.out.put(225, 8);
    // Padding, so that the decoder stops at the bad length and not because the data ran out.
    lh2.out.put(0, 32);
    // Serves three methods: -pm2- reads a 5-bit and a 3-bit zero, a table of no symbols, while
    // -lh3- and -lhx- read a 16-bit count of codes that is zero.
    const bytes zeros(4, 0);
    const bytes lhx_plain = fixture_plain("GPL-2");
    // Past the cut the decoder may go on into zero bytes and produce text that is not the file's,
    // so only the first 2000 bytes are compared. At the member's average rate 3000 of its 6828
    // coded bytes give about 7900, well beyond that.
    const bytes lhx_start(lhx_plain.begin(), lhx_plain.begin() + 2000);
    // Names starting with C expect a CRC error, with E an early end of data and with D invalid
    // data.
    const failing_member cases[] = {
        {"-pm1- with another CRC", with_crc_changed(fixture_member("pm1.pma", "-pm1-", "COPYING.TXT", "C1.TXT")),
         "  CRC error -- C1.TXT\n", fixture_plain("COPYING.TXT")},
        {"-pm2- with another CRC", with_crc_changed(fixture_member("pm2.pma", "-pm2-", "GPL-2.", "C2.TXT")),
         "  CRC error -- C2.TXT\n", fixture_plain("GPL-2.")},
        {"-lh2- with another CRC", with_crc_changed(fixture_member("lh2.lzh", "-lh2-", "LICENSE.MIT", "C3.TXT")),
         "  CRC error -- C3.TXT\n", fixture_plain("LICENSE.MIT")},
        {"-lh3- with another CRC", with_crc_changed(fixture_member("lh3.lzh", "-lh3-", "LICENSE.MIT", "C4.TXT")),
         "  CRC error -- C4.TXT\n", fixture_plain("LICENSE.MIT")},
        {"-lhx- with another CRC", with_crc_changed(fixture_member("lhx.lzh", "-lhx-", "GPL-2", "C5.TXT")),
         "  CRC error -- C5.TXT\n", fixture_plain("GPL-2")},
        {"-pm0- with another CRC", with_crc_changed(coded_member("C6.TXT", "-pm0-", plain, plain)),
         "  CRC error -- C6.TXT\n", plain},
        {"-pm1- cut short", cut(fixture_member("pm1.pma", "-pm1-", "COPYING.TXT", "E1.TXT"), 5000),
         "  unexpected end of data -- E1.TXT\n", fixture_plain("COPYING.TXT")},
        {"-pm2- cut short", cut(fixture_member("pm2.pma", "-pm2-", "GPL-2.", "E2.TXT"), 3000),
         "  unexpected end of data -- E2.TXT\n", fixture_plain("GPL-2.")},
        {"-lh2- cut short", cut(fixture_member("lh2.lzh", "-lh2-", "LICENSE.MIT", "E3.TXT"), 600),
         "  unexpected end of data -- E3.TXT\n", fixture_plain("LICENSE.MIT")},
        {"-lh3- cut short", cut(fixture_member("lh3.lzh", "-lh3-", "LICENSE.MIT", "E4.TXT"), 600),
         "  unexpected end of data -- E4.TXT\n", fixture_plain("LICENSE.MIT")},
        {"-lhx- cut short", cut(fixture_member("lhx.lzh", "-lhx-", "GPL-2", "E5.TXT"), 3000),
         "  unexpected end of data -- E5.TXT\n", lhx_start},
        {"-pm0- cut short", cut(coded_member("E6.TXT", "-pm0-", plain, plain), 1000),
         "  unexpected end of data -- E6.TXT\n", plain},
        {"-pm1- copying from before the member", coded_member("D1.TXT", "-pm1-", pm1.out.finish(), plain),
         "  invalid compressed data -- D1.TXT\n", pm1.output.produced},
        {"-pm2- with a main table of no symbols", coded_member("D2.TXT", "-pm2-", zeros, plain),
         "  invalid compressed data -- D2.TXT\n", plain},
        {"-lh2- with a match of 257 bytes", coded_member("D3.TXT", "-lh2-", lh2.out.finish(), plain),
         "  invalid compressed data -- D3.TXT\n", lh2.produced},
        {"-lh3- with a block of no codes", coded_member("D4.TXT", "-lh3-", zeros, plain),
         "  invalid compressed data -- D4.TXT\n", plain},
        {"-lhx- with a block of no codes", coded_member("D5.TXT", "-lhx-", zeros, plain),
         "  invalid compressed data -- D5.TXT\n", plain},
    };
    for (const failing_member& c : cases) {
        SCOPED_TRACE(c.what);
        const long long size = *c.member.original_size;
        const raw_member after = coded_member("AFTER.TXT", "-pm0-", plain, plain);
        // The data runs out at the end of the archive file: a member cut
        // short comes last, with no end byte after it, and the walk goes on
        // only after the others.
        const bool cut_short = c.message.starts_with("  unexpected");
        bytes content = raw_member_bytes(cut_short ? after : c.member);
        bytes second = cut_short ? raw_member_bytes(c.member) : raw_archive({after});
        content.insert(content.end(), second.begin(), second.end());
        archive("D.LZH", content);
        // The failing member is announced like a good one, and its message follows the
        // announcement.
        const std::string failed = announcement(c.member.name, size) + c.message;
        const std::string listed =
            cut_short ? announcement("AFTER.TXT", 3000) + failed : failed + announcement("AFTER.TXT", 3000);

        // The archive is named without its extension; kavrel finds D.LZH for it.
        run_result x = kavrel({"-x", "D"});
        EXPECT_EQ(x.out, listed);
        EXPECT_EQ(x.err, "");
        // One failed member makes the status 1, even though the other was extracted in full.
        EXPECT_EQ(x.status, 1);
        const bytes left = read_file(path(c.member.name));
        // Compares two truths, so it holds both ways: a CRC error must leave the full size, and
        // any other failure must not.
        EXPECT_EQ(left.size() == uint64_t(size), c.message.starts_with("  CRC")) << left.size() << " bytes left";
        // How far a failing member gets is not fixed here, so only the part both have is compared;
        // if nothing was decoded, that is zero bytes and the check holds.
        const std::size_t common = std::min(left.size(), c.plain.size());
        EXPECT_TRUE(std::equal(left.begin(), left.begin() + long(common), c.plain.begin()));
        std::filesystem::remove(path(c.member.name));
        EXPECT_TRUE(read_file(path("AFTER.TXT")) == plain);
        std::filesystem::remove(path("AFTER.TXT"));

        run_result t = kavrel({"-t", "D"});
        EXPECT_EQ(t.out, listed);
        EXPECT_EQ(t.status, 1);

        run_result p = kavrel({"-p", "D"});
        // With -p standard output carries the data, so the message goes to standard error, where
        // -x and -t leave nothing of it.
        EXPECT_EQ(p.err, c.message);
        const bytes typed = to_bytes(p.out);
        // The slices below step 3000 bytes in from one end, so the test has to stop here if there
        // are fewer.
        ASSERT_GE(typed.size(), plain.size());
        // Whatever the failing member decoded is typed too. The good one is therefore looked for
        // at its own end of the output: the first 3000 bytes when it comes first in the archive,
        // the last 3000 otherwise.
        const bytes typed_after = cut_short ? bytes(typed.begin(), typed.begin() + long(plain.size()))
                                            : bytes(typed.end() - long(plain.size()), typed.end());
        EXPECT_TRUE(typed_after == plain) << "the other member is typed";
        EXPECT_EQ(p.status, 1);
    }
}

}  // namespace
