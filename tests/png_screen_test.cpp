// The PNG screen: files named by count and member name inside the chosen
// directory, holding exactly the rendered frame, with the smallest palette
// that holds its colours.
#include "pc/pc.h"
#include "pc/renderer.h"
#include "pc/video_memory.h"
#include "screens/backends.h"
#include "tests/support/pc_steps.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The frame only points at its pixels, so they are copied here and the result stays valid when the
// machine draws its next picture.
rgb_image image_of(const screen_frame& frame)
{
    // The cast to size_t comes first so that the product is not worked out in int, which two large
    // 16-bit sides could overflow.
    return {frame.width, frame.height,
            std::vector<uint8_t>(frame.rgb,
                                 frame.rgb + static_cast<std::size_t>(frame.width) * frame.height * 3)};
}

// Writes `frame` through the PNG screen and the plain way, as RGB, into
// `dir`, and reads both back.
struct written_pair {
    rgb_image screen;
    rgb_image plain;
    // Read from the PNG screen's file only; the plain file is RGB and serves for its pixels alone.
    png_layout layout;
};

// The checks are EXPECTs, so one bad picture is reported under its name and the caller's loop goes
// on to the next.
written_pair write_both(png_screen& png, const std::string& dir, const screen_frame& frame,
                        const std::string& name)
{
    written_pair pair;
    EXPECT_TRUE(png_screen_picture(png, frame, name.c_str())) << name;
    std::vector<std::string> entries = directory_entries(dir);
    // The newest picture is the last entry because names begin with a rising count and the listing
    // is sorted. The callers stay far below 1000 pictures, so the three-digit counts sort in
    // number order.
    std::string written = dir + "/" + entries.back();
    EXPECT_TRUE(read_png(written, pair.screen)) << name;
    EXPECT_TRUE(read_png_layout(written, pair.layout)) << name;
    // The plain copy goes into the parent of `dir`; inside `dir` it could be taken for the newest
    // picture by the next call.
    std::string plain_path = dir + "/../" + name + "-plain.png";
    EXPECT_TRUE(write_rgb_png(plain_path, image_of(frame))) << name;
    EXPECT_TRUE(read_png(plain_path, pair.plain)) << name;
    return pair;
}

// Random bytes into a stretch of video memory.
void random_fill(pc_machine& pc, std::mt19937& random, uint16_t segment, uint16_t offset, unsigned count)
{
    // The offset wraps within 16 bits and the low byte of each draw is used. The generator is
    // passed by reference, so successive fills get different bytes.
    for (unsigned i = 0; i < count; ++i)
        video_write(pc, segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(random()));
}

// Random bytes into each of the four planes in turn, through the map mask.
void random_planes(pc_machine& pc, std::mt19937& random, unsigned count)
{
    // The masks are 1, 2, 4 and 8, one plane each. As the planes get separate bytes, the four bits
    // of a pixel are independent and all 16 values can turn up. `count` is bytes per plane, at
    // eight pixels a byte: 8000 for 320 by 200, 38400 for 640 by 480.
    for (uint8_t plane = 0; plane < 4; ++plane) {
        sequencer_register(pc, 2, static_cast<uint8_t>(1 << plane));
        random_fill(pc, random, segment_a000, 0, count);
    }
    // Opens all four planes again, so that later writes do not reach plane 3 alone.
    sequencer_register(pc, 2, 0x0F);
}

// Colour types as the PNG header stores them: 3 has a palette, 2 holds RGB in each pixel.
constexpr unsigned palette_type = 3;
constexpr unsigned rgb_type = 2;

}   // namespace

TEST(PngScreen, WritesEachPictureAsTheFrameUnderItsCountAndName)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    std::string dir = make_scratch_dir() + "/pictures/of/run";   // made as needed
    std::shared_ptr<png_screen> png = png_screen_start(dir);
    ASSERT_TRUE(png);

    pc_start(pc, card_kind::vga);
    set_mode(pc, 19);
    // The shift binds before the exclusive or, so offset 258 gives 258 ^ 1 = 259, stored as 3.
    // Rows and columns thus differ, and a shifted or swapped picture would not compare equal.
    for (uint32_t offset = 0; offset < 64000; ++offset)
        video_write(pc, segment_a000, static_cast<uint16_t>(offset),
                    static_cast<uint8_t>(offset ^ offset >> 8));
    // Kept before the mode changes, since the same machine draws the second picture.
    rgb_image first = image_of(render_screen(pc));
    png_screen_picture(*png, render_screen(pc), "PALETTE.BSV");

    set_mode(pc, 3);
    // A text cell is a character byte followed by its attribute; 0x1E is yellow on blue.
    video_write(pc, segment_b800, 0, 'K');
    video_write(pc, segment_b800, 1, 0x1E);
    rgb_image second = image_of(render_screen(pc));
    png_screen_picture(*png, render_screen(pc), "TEXT.BSV");

    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"001-PALETTE.BSV.png", "002-TEXT.BSV.png"}));
    rgb_image got;
    ASSERT_TRUE(read_png(dir + "/001-PALETTE.BSV.png", got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(read_png(dir + "/002-TEXT.BSV.png", got));
    EXPECT_EQ(got, second);
}

TEST(PngScreen, NamesCannotLeaveTheDirectory)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    std::string parent = make_scratch_dir();
    std::string dir = parent + "/out";
    std::shared_ptr<png_screen> png = png_screen_start(dir);
    ASSERT_TRUE(png);
    pc_start(pc, card_kind::cga);
    // Separators, a bare "..", characters special to other systems, bytes beyond ASCII, control
    // characters and an empty name. Each unwanted byte becomes one "_", while dots stay: with the
    // count in front, ".." gives "003-...png", an ordinary file name.
    const char* names[] = {"../../ESCAPE.PCX", "/etc/X", "..", "A\\B:C*D?.PCX", "\xE9T\xC9\t\n.BSV", ""};
    for (const char* name : names)
        png_screen_picture(*png, render_screen(pc), name);
    EXPECT_EQ(directory_entries(dir),
              (std::vector<std::string>{"001-.._.._ESCAPE.PCX.png", "002-_etc_X.png", "003-...png",
                                        "004-A_B_C_D_.PCX.png", "005-_T___.BSV.png", "006-.png"}));
    // The parent is listed too, so a picture that landed one level up would show here.
    EXPECT_EQ(directory_entries(parent), (std::vector<std::string>{"out"}));
}

TEST(PngScreen, FailuresAreOneLineAndTheRunGoesOn)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    std::string parent = make_scratch_dir();
    write_file(parent + "/plain", std::string("not a directory"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(png_screen_start(parent + "/plain"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kavrel: cannot use " + parent + "/plain for pictures: Not a directory\n");

    std::string dir = parent + "/gone";
    std::shared_ptr<png_screen> png = png_screen_start(dir);
    ASSERT_TRUE(png);
    // The directory goes after a successful start, so the failure comes from writing the picture,
    // which does not create the directory anew.
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    pc_start(pc, card_kind::vga);
    testing::internal::CaptureStderr();
    png_screen_picture(*png, render_screen(pc), "A.PCX");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kavrel: cannot write " + dir + "/001-A.PCX.png: No such file or directory\n");
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    png_screen_picture(*png, render_screen(pc), "B.PCX");   // the count goes on
    // The failed A.PCX used up number 001, so the first file here is 002.
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"002-B.PCX.png"}));
}

// Every kind of screen the card shows, filled with random bytes so that
// every colour of its mode appears; the depth is the smallest that holds
// them.
TEST(PngScreen, CardScreensKeepTheirPixelsInTheSmallestPalette)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct card_screen {
        const char* name;
        card_kind card;
        // Called after pc_start, and must set the mode before filling, so that the random bytes
        // are what is rendered.
        std::function<void(std::mt19937&)> draw;
        png_layout layout;
    };
    // A layout is the bit depth, the colour type and the number of palette entries; the last
    // counts the colours that appear, not those the mode could show.
    const card_screen screens[] = {
        {"blank-text", card_kind::vga, [&](std::mt19937&) { set_mode(pc, 3); }, {1, palette_type, 1}},
        {"text",
         card_kind::vga,
         [&](std::mt19937& r) {
             set_mode(pc, 3);
             random_fill(pc, r, segment_b800, 0, 4000);
         },
         {4, palette_type, 16}},
        {"mode4",
         card_kind::cga,
         [&](std::mt19937& r) {
             set_mode(pc, 4);
             random_fill(pc, r, segment_b800, 0, 16384);
         },
         {2, palette_type, 4}},
        {"mode6",
         card_kind::cga,
         [&](std::mt19937& r) {
             set_mode(pc, 6);
             random_fill(pc, r, segment_b800, 0, 16384);
         },
         {1, palette_type, 2}},
        {"mode13",
         card_kind::vga,
         [&](std::mt19937& r) {
             set_mode(pc, 13);
             random_planes(pc, r, 8000);
         },
         {4, palette_type, 16}},
        {"mode17",
         card_kind::vga,
         [&](std::mt19937& r) {
             // All four planes are filled as for mode 18, yet this mode shows two colours, so one
             // bit a pixel is enough.
             set_mode(pc, 17);
             random_planes(pc, r, 38400);
         },
         {1, palette_type, 2}},
        {"mode18",
         card_kind::vga,
         [&](std::mt19937& r) {
             set_mode(pc, 18);
             random_planes(pc, r, 38400);
         },
         {4, palette_type, 16}},
        {"mode19",
         card_kind::vga,
         [&](std::mt19937& r) {
             set_mode(pc, 19);
             random_fill(pc, r, segment_a000, 0, 64000);
         },
         // 256 less the ten repeats: colours 16 and 248 to 255 are black
         // like colour 0, and 31 is white like 15.
         {8, palette_type, 246}},
        {"hercules",
         card_kind::hercules,
         [&](std::mt19937& r) {
             hercules_program(pc, true);
             for (uint32_t at = 0; at < 32768; ++at)
                 video_write(pc, segment_b000, static_cast<uint16_t>(at), static_cast<uint8_t>(r()));
         },
         {1, palette_type, 2}},
    };
    std::string dir = make_scratch_dir() + "/out";
    std::shared_ptr<png_screen> png = png_screen_start(dir);
    ASSERT_TRUE(png);
    // A fixed seed repeats the same bytes on every run. The screens share the generator, so adding
    // or moving one changes the bytes of those after it.
    std::mt19937 random(18);
    for (const card_screen& screen : screens) {
        pc_start(pc, screen.card);
        screen.draw(random);
        written_pair pair = write_both(*png, dir, render_screen(pc), screen.name);
        EXPECT_EQ(pair.layout, screen.layout) << screen.name;
        EXPECT_EQ(pair.screen, pair.plain) << screen.name;
        // Nothing touches the machine since the first rendering, so a second one gives the same
        // frame. This ties the file to the pixels in memory, not just to the other PNG file.
        EXPECT_EQ(pair.screen, image_of(render_screen(pc))) << screen.name;
    }
}

// Frames of 1 to 257 colours at widths that leave part of the last byte of
// a row unfilled at every depth; beyond 256 colours the file is RGB.
TEST(PngScreen, EveryColourCountAndRowLengthKeepsItsPixels)
{
    struct colour_case {
        unsigned colours;
        png_layout layout;
    };
    // The cases sit on both sides of each step in depth: 2 and 3, 4 and 5, 16 and 17, 256 and 257.
    // An RGB file has no palette, hence 0 entries.
    const colour_case cases[] = {
        {1, {1, palette_type, 1}},      {2, {1, palette_type, 2}},    {3, {2, palette_type, 3}},
        {4, {2, palette_type, 4}},      {5, {4, palette_type, 5}},    {16, {4, palette_type, 16}},
        {17, {8, palette_type, 17}},    {256, {8, palette_type, 256}}, {257, {8, rgb_type, 0}},
        {4096, {8, rgb_type, 0}},
    };
    std::string dir = make_scratch_dir() + "/out";
    std::shared_ptr<png_screen> png = png_screen_start(dir);
    ASSERT_TRUE(png);
    std::mt19937 random(257);
    for (const colour_case& c : cases) {
        // At depth 4, 13 pixels take 52 bits and leave half a byte over; 64 pixels fill whole
        // bytes at every depth.
        for (unsigned width : {1u, 7u, 13u, 64u}) {
            // Rounds up to the rows that hold each colour once, then adds three: 257 colours at
            // width 13 give 20 + 3 rows, 299 pixels.
            unsigned height = (c.colours + width - 1) / width + 3;
            // Colours that differ in one channel each, so that a swap of
            // channels or a look-up that confuses near keys shows.
            std::vector<uint32_t> colours(c.colours);
            // The values must all differ, or the palette would be smaller than the case expects.
            // Colour 1 is 0x010203; for 257 the sum is 0x1030543, which the mask cuts to 0x030543.
            for (unsigned i = 0; i < c.colours; ++i)
                colours[i] = (i * 0x010203u + (i >> 8) * 0x40u) & 0xFFFFFFu;
            std::vector<uint8_t> rgb;
            // Past the first `colours` pixels, about two in three take p / 5, which is equal for
            // five pixels in a row: with 5 colours, pixels 10 to 14 get index 2. The rest are
            // random and break up the runs.
            for (unsigned p = 0; p < width * height; ++p) {
                // Every colour at least once, then runs and random ones.
                uint32_t colour = p < c.colours ? colours[p] : colours[(random() % 3 ? p / 5 : random()) % c.colours];
                rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
            }
            screen_frame frame;
            frame.width = static_cast<uint16_t>(width);
            frame.height = static_cast<uint16_t>(height);
            // The frame borrows this buffer, which has to live until the last comparison below.
            frame.rgb = rgb.data();
            std::string name = std::to_string(c.colours) + "-colours-" + std::to_string(width);
            written_pair pair = write_both(*png, dir, frame, name);
            EXPECT_EQ(pair.layout, c.layout) << name;
            EXPECT_EQ(pair.screen, pair.plain) << name;
            EXPECT_EQ(pair.screen, image_of(frame)) << name;
        }
    }
}
