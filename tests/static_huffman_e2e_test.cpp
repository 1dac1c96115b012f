// -lh4- to -lh7- members through the built kavrel: the independent
// fixtures extracted and typed byte for byte, and members that fail (a
// stream that cannot be one, a CRC that does not hold, data cut short) with
// their messages, the walk going on after them.
#include "decoder/static_huffman_format.h"
#include "tests/support/fixture_members.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/static_huffman_stream.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class StaticHuffmanE2e : public scratch_dir_test {};

const char* const fixture_archives[] = {"4-0.lzh", "5-0.lzh", "6-0.lzh", "7-0.lzh"};

TEST_F(StaticHuffmanE2e, FixturesExtractAndTypeByteForByte)
{
    for (const char* fixture : fixture_archives)
        expect_fixture_extracts_and_types(dir, fixture);
}

struct failing_member {
    const char* name;
    raw_member member;
    std::string message;
};

TEST_F(StaticHuffmanE2e, FailingMembersSayWhyAndTheWalkGoesOn)
{
    const bytes plain = word_text(3000, 11);
    const bytes good = literal_static_huffman_data(plain, static_huffman_method::lh6);
    bit_writer over_full;
    over_full.put(16, block_count_bits);
    put_direct_lengths(over_full, {1, 1, 1}, 3, pre_count_bits, true);   // three codes of one bit
    raw_member wrong_crc = coded_member("CRC.TXT", "-lh6-", good, plain);
    wrong_crc.crc = uint16_t(*wrong_crc.crc ^ 0x0100);
    const failing_member cases[] = {
        {"a block of no codes", coded_member("EMPTY.TXT", "-lh5-", {0, 0, 0, 0}, plain),
         "  invalid compressed data -- EMPTY.TXT\n"},
        {"an over-full pre-code", coded_member("FULL.TXT", "-lh7-", over_full.finish(), plain),
         "  invalid compressed data -- FULL.TXT\n"},
        {"a CRC that does not hold", wrong_crc, "  CRC error -- CRC.TXT\n"},
    };
    for (const failing_member& c : cases) {
        SCOPED_TRACE(c.name);
        raw_member after = coded_member("AFTER.TXT", "-lh5-",
                                        literal_static_huffman_data(plain, static_huffman_method::lh5), plain);
        archive("D.LZH", raw_archive({c.member, after}));
        run_result x = kavrel({"-x", "D"});
        EXPECT_EQ(x.out, announcement(c.member.name, 3000) + c.message + announcement("AFTER.TXT", 3000));
        EXPECT_EQ(x.status, 1);
        EXPECT_TRUE(read_file(path("AFTER.TXT")) == plain);
        std::filesystem::remove(path("AFTER.TXT"));

        run_result p = kavrel({"-p", "D"});
        EXPECT_EQ(p.err, c.message);
        EXPECT_TRUE(to_bytes(p.out).size() >= plain.size());
        EXPECT_TRUE(bytes(p.out.end() - long(plain.size()), p.out.end()) == plain) << "the next member is typed";
        EXPECT_EQ(p.status, 1);
    }
}

// Under -s a member whose stream cannot be one is no picture, and fails
// with the same message, on standard error.
TEST_F(StaticHuffmanE2e, ADamagedMemberUnderThePictureOptionsSaysWhy)
{
    raw_member bad = coded_member("BAD.PCX", "-lh5-", {0, 0, 0, 0}, bytes(10, 0));
    archive("P.LZH", raw_archive({bad}));
    run_options options;
    options.environment = {"KAVREL_SCREEN=png:" + path("png")};
    run_result s = run_program(KAVREL_BINARY, {"-s", "P"}, dir, options);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err, "  invalid compressed data -- BAD.PCX\n");
    EXPECT_EQ(s.status, 1);
}

// The last member's data cut short by the end of the file: it ends early,
// as an -lh1- member does, and the walk has nothing after it to report.
TEST_F(StaticHuffmanE2e, DataCutShortEndsTheMemberEarly)
{
    const bytes plain = word_text(3000, 5);
    bytes data = literal_static_huffman_data(plain, static_huffman_method::lh5);
    data.resize(data.size() / 2);
    raw_member cut = coded_member("CUT.TXT", "-lh5-", data, plain);
    cut.packed_size = static_cast<int64_t>(data.size()) * 2;
    archive("C.LZH", raw_member_bytes(cut));
    run_result x = kavrel({"-x", "C"});
    EXPECT_EQ(x.out, announcement("CUT.TXT", 3000) + "  unexpected end of data -- CUT.TXT\n");
    EXPECT_EQ(x.status, 1);
    // What came out before the end is kept: every byte whose code was whole,
    // the zero tail read as the literals 0.
    bytes kept = read_file(path("CUT.TXT"));
    ASSERT_GE(kept.size(), plain.size() / 2 - 20);
    EXPECT_TRUE(bytes(kept.begin(), kept.begin() + long(plain.size() / 2 - 20)) ==
                bytes(plain.begin(), plain.begin() + long(plain.size() / 2 - 20)));

    run_result p = kavrel({"-p", "C"});
    EXPECT_EQ(p.err, "  unexpected end of data -- CUT.TXT\n");
    EXPECT_EQ(p.status, 1);
}

}   // namespace
