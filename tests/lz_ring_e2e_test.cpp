// -lzs- and -lz5- members through the built kavrel: the independent
// archiver's archives extracted and typed against their plain files, and
// hand-built members that copy from the starting rings, carry a wrong CRC,
// end early or hold a picture.
#include "tests/support/fixture_members.h"
#include "tests/support/png_file.h"
#include "tests/support/raw_member.h"
#include "tests/support/ring_stream.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tools/bload_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class LzRingE2e : public scratch_dir_test {};

// Both members of each archive, by -x and by -p, byte for byte.
TEST_F(LzRingE2e, TheIndependentArchiversMembersExtractAndTypeExactly)
{
    for (const char* fixture : {"s-0.lzh", "z-0.lzh"})
        expect_fixture_extracts_and_types(dir, fixture);
}

// Copies from the -lz5- ring's rising and falling values, and from the
// -lzs- ring's spaces, as the starting rings hold them.
TEST_F(LzRingE2e, MembersCopyFromTheStartingRings)
{
    lz5_stream five;
    five.copy(3328 + 'A', 10).copy(3584 + 255 - 'z', 4).literal('.');
    lzs_stream ess;
    ess.literals("<").copy(100, 6).literals(">");
    const bytes five_plain = to_bytes("ABCDEFGHIJzyxw.");
    const bytes ess_plain = to_bytes("<      >");
    archive("R.LZH", raw_archive({coded_member("FIVE.TXT", "-lz5-", five.data, five_plain),
                                  coded_member("ESS.TXT", "-lzs-", ess.finish(), ess_plain)}));
    run_result x = kavrel({"-x", "R"});
    EXPECT_EQ(x.out, announcement("FIVE.TXT", 15) + announcement("ESS.TXT", 8));
    EXPECT_EQ(x.err, "");
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("FIVE.TXT")), five_plain);
    EXPECT_EQ(read_file(path("ESS.TXT")), ess_plain);

    run_result p = kavrel({"-p", "R"});
    EXPECT_EQ(to_bytes(p.out), joined(five_plain, ess_plain));
    EXPECT_EQ(p.status, 0);
}

// A CRC that does not hold fails the member and keeps the file; data that
// ends before the original size fails it with its own message. Each counts
// once in the status.
TEST_F(LzRingE2e, AWrongCrcAndDataThatEndsEarlyFailTheMember)
{
    lz5_stream five;
    five.literals("twelve bytes");
    lzs_stream ess;
    ess.literals("twelve bytes");
    const bytes plain = to_bytes("twelve bytes");
    bytes ess_data = ess.finish();
    raw_member bad_five = coded_member("BAD5.TXT", "-lz5-", five.data, plain);
    bad_five.crc = uint16_t(*bad_five.crc ^ 0x0100);
    raw_member bad_ess = coded_member("BADS.TXT", "-lzs-", ess_data, plain);
    bad_ess.crc = uint16_t(*bad_ess.crc ^ 0x0001);
    archive("C.LZH", raw_archive({bad_five, bad_ess}));
    run_result x = kavrel({"-x", "C"});
    EXPECT_EQ(x.out, announcement("BAD5.TXT", 12) + "  CRC error -- BAD5.TXT\n" + announcement("BADS.TXT", 12) +
                         "  CRC error -- BADS.TXT\n");
    EXPECT_EQ(x.status, 2);
    EXPECT_EQ(read_file(path("BAD5.TXT")), plain);
    EXPECT_EQ(read_file(path("BADS.TXT")), plain);

    // The last member of a file with no closing byte, its data cut: the
    // decoder meets the end of the file before the original size.
    for (const auto& [method, data] : {std::pair<std::string, bytes>{"-lz5-", five.data}, {"-lzs-", ess_data}}) {
        SCOPED_TRACE(method);
        raw_member cut = coded_member("CUT.TXT", method, bytes(data.begin(), data.end() - 3), plain);
        cut.packed_size = int64_t(data.size() - 3);
        archive("E.LZH", raw_member_bytes(cut));
        run_result e = kavrel({"-p", "E"});
        EXPECT_EQ(e.err, "  unexpected end of data -- CUT.TXT\n");
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.out, std::string(plain.begin(), plain.end() - 3));
    }
}

// A picture coded in either method shows as the same picture stored: a CGA
// screen of runs, coded as copies of the byte just written.
TEST_F(LzRingE2e, PicturesShowAsTheirStoredBytesDo)
{
    bytes screen;
    for (int row = 0; row < 200; ++row)
        screen.insert(screen.end(), 80, uint8_t(row % 4 * 0x55));
    bytes picture = bload_image(0xB800, 0, uint16_t(screen.size()), screen);
    auto five = ring_stream_of_runs<lz5_stream>(picture, lz5_start_position, lz5_ring_size, lz5_min_copy, 18);
    auto ess = ring_stream_of_runs<lzs_stream>(picture, lzs_start_position, lzs_ring_size, lzs_min_copy, 17);
    raw_member stored;
    stored.name = "STORED.BLD";
    stored.data = picture;
    archive("P.LZH", raw_archive({stored, coded_member("FIVE.BLD", "-lz5-", five.data, picture),
                                  coded_member("ESS.BLD", "-lzs-", ess.finish(), picture)}));
    const std::string png_dir = path("png");
    std::filesystem::create_directory(png_dir);
    run_options options;
    options.environment = {"KAVREL_SCREEN=png:" + png_dir, "KAVREL_ADAPTER=cga"};
    run_result s = run_program(KAVREL_BINARY, {"-s", "P"}, dir, options);
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(s.status, 0);
    rgb_image shown[3];
    const char* files[3] = {"001-STORED.BLD.png", "002-FIVE.BLD.png", "003-ESS.BLD.png"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(read_png(png_dir + "/" + files[i], shown[i])) << files[i];
    EXPECT_GT(shown[0].width, 0u);
    EXPECT_TRUE(shown[1].rgb == shown[0].rgb);
    EXPECT_TRUE(shown[2].rgb == shown[0].rgb);

    // -h ends on the first member with the mode it left, as for the stored one.
    int stored_mode = run_program(KAVREL_BINARY, {"-h", "P", "STORED.BLD"}, dir, options).status;
    EXPECT_GT(stored_mode, 0);
    EXPECT_LT(stored_mode, 255);
    for (const char* member : {"FIVE.BLD", "ESS.BLD"})
        EXPECT_EQ(run_program(KAVREL_BINARY, {"-h", "P", member}, dir, options).status, stored_mode) << member;
}

}   // namespace
