// The PNG screen: files named by count and member name inside the chosen
// directory, holding exactly the rendered frame.
#include "pc/pc.h"
#include "pc/renderer.h"
#include "pc/video_memory.h"
#include "screen/backends.h"
#include "tests/support/pc_steps.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

rgb_image image_of(const screen_frame& frame)
{
    return {frame.width, frame.height,
            std::vector<uint8_t>(frame.rgb,
                                 frame.rgb + static_cast<std::size_t>(frame.width) * frame.height * 3)};
}

}   // namespace

TEST(PngScreen, WritesEachPictureAsTheFrameUnderItsCountAndName)
{
    std::string dir = make_scratch_dir() + "/pictures/of/run";   // made as needed
    ASSERT_TRUE(png_screen_start(dir));

    pc_start(card_kind::vga);
    set_mode(19);
    for (uint32_t offset = 0; offset < 64000; ++offset)
        video_write(segment_a000, static_cast<uint16_t>(offset), static_cast<uint8_t>(offset ^ offset >> 8));
    rgb_image first = image_of(render_screen());
    png_screen_picture(render_screen(), "PALETTE.BSV");

    set_mode(3);
    video_write(segment_b800, 0, 'K');
    video_write(segment_b800, 1, 0x1E);
    rgb_image second = image_of(render_screen());
    png_screen_picture(render_screen(), "TEXT.BSV");

    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"001-PALETTE.BSV.png", "002-TEXT.BSV.png"}));
    rgb_image got;
    ASSERT_TRUE(read_png(dir + "/001-PALETTE.BSV.png", got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(read_png(dir + "/002-TEXT.BSV.png", got));
    EXPECT_EQ(got, second);
}

TEST(PngScreen, NamesCannotLeaveTheDirectory)
{
    std::string parent = make_scratch_dir();
    std::string dir = parent + "/out";
    ASSERT_TRUE(png_screen_start(dir));
    pc_start(card_kind::cga);
    const char* names[] = {"../../ESCAPE.PCX", "/etc/X", "..", "A\\B:C*D?.PCX", "\xE9T\xC9\t\n.BSV", ""};
    for (const char* name : names)
        png_screen_picture(render_screen(), name);
    EXPECT_EQ(directory_entries(dir),
              (std::vector<std::string>{"001-.._.._ESCAPE.PCX.png", "002-_etc_X.png", "003-...png",
                                        "004-A_B_C_D_.PCX.png", "005-_T___.BSV.png", "006-.png"}));
    EXPECT_EQ(directory_entries(parent), (std::vector<std::string>{"out"}));
}

TEST(PngScreen, FailuresAreOneLineAndTheRunGoesOn)
{
    std::string parent = make_scratch_dir();
    write_file(parent + "/plain", std::string("not a directory"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(png_screen_start(parent + "/plain"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kavrel: cannot use " + parent + "/plain for pictures: Not a directory\n");

    std::string dir = parent + "/gone";
    ASSERT_TRUE(png_screen_start(dir));
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    pc_start(card_kind::vga);
    testing::internal::CaptureStderr();
    png_screen_picture(render_screen(), "A.PCX");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kavrel: cannot write " + dir + "/001-A.PCX.png: No such file or directory\n");
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    png_screen_picture(render_screen(), "B.PCX");   // the count goes on
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"002-B.PCX.png"}));
}
