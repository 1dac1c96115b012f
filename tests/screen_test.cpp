// The parts of the live screens that need no display: where a frame goes in
// a window, and the characters of the text screens.
#include "dos/code_page_437.h"
#include "screens/window_layout.h"
#include "tests/support/psf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

TEST(WindowLayout, PlacesEachModeInTheMonitorsShape)
{
    struct layout_case {
        int frame_width, frame_height, window_width, window_height;
        picture_rect expected;
    };
    const layout_case cases[] = {
        {640, 480, 1280, 960, {0, 0, 1280, 960, true}},        // 2 x 2
        {640, 480, 1300, 1000, {10, 20, 1280, 960, true}},     // centred in the rest
        {640, 480, 700, 500, {30, 10, 640, 480, true}},        // 1 x 1 still fits
        {640, 480, 600, 400, {33, 0, 533, 400, false}},        // smaller than the frame
        {320, 200, 1280, 960, {0, 0, 1280, 960, false}},       // 4 x 4.8 is no whole scale
        {320, 200, 1280, 1000, {0, 0, 1280, 1000, true}},      // 4 x 5, 4% narrow
        {320, 200, 1600, 1200, {0, 0, 1600, 1200, true}},      // 5 x 6, exact
        {720, 400, 1280, 960, {0, 0, 1280, 960, false}},       // text mode
        {640, 350, 1920, 1080, {240, 0, 1440, 1080, false}},   // EGA 640 x 350
        {720, 348, 1440, 1080, {0, 18, 1440, 1044, true}},     // Hercules, 2 x 3
        {640, 200, 2000, 600, {600, 0, 800, 600, false}},      // a wide window
        {640, 200, 1280, 1000, {0, 0, 1280, 1000, true}},      // 2 x 5
    };
    for (const layout_case& c : cases) {
        picture_rect got =
            window_picture_rect(c.frame_width, c.frame_height, c.window_width, c.window_height);
        SCOPED_TRACE(std::to_string(c.frame_width) + "x" + std::to_string(c.frame_height) + " in " +
                     std::to_string(c.window_width) + "x" + std::to_string(c.window_height));
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.whole_pixels, c.expected.whole_pixels);
    }
}

TEST(WindowLayout, EveryPlaceFitsTheWindowInTheMonitorsShape)
{
    const int frames[][2] = {{320, 200}, {640, 200}, {640, 350}, {640, 480}, {720, 348}, {720, 400}};
    for (const auto& frame : frames)
        for (int window_width = 100; window_width <= 2000; window_width += 37)
            for (int window_height = 100; window_height <= 1500; window_height += 41) {
                picture_rect got = window_picture_rect(frame[0], frame[1], window_width, window_height);
                ASSERT_GE(got.x, 0);
                ASSERT_GE(got.y, 0);
                ASSERT_LE(got.x + got.width, window_width);
                ASSERT_LE(got.y + got.height, window_height);
                double shape = 3.0 * got.width / (4.0 * got.height);
                if (got.whole_pixels) {
                    ASSERT_EQ(got.width % frame[0], 0);
                    ASSERT_EQ(got.height % frame[1], 0);
                    ASSERT_NEAR(shape, 1.0, 0.051);
                } else {
                    // The full width or the full height, at 4:3 to the pixel.
                    ASSERT_TRUE(got.width >= window_width - 1 || got.height == window_height);
                    ASSERT_NEAR(got.width, got.height * 4.0 / 3.0, 1.0);
                }
            }
    EXPECT_EQ(window_picture_rect(0, 0, 640, 480).width, 0);
}

TEST(CodePage437, EveryCodeShowsTheCharacterOfThePcFont)
{
    const char* path = console_font_path;
    psf_font font;
    ASSERT_TRUE(read_psf1(path, font)) << path << " (Debian console-data) is missing or not a PSF1 font";
    for (int code = 1; code < 256; ++code) {
        const std::vector<char32_t>& shown = font.unicode[code];
        EXPECT_NE(std::find(shown.begin(), shown.end(), code_page_437[code]), shown.end())
            << "code " << code << " gives U+" << std::hex << static_cast<uint32_t>(code_page_437[code]);
    }
    // Code 0 has a blank glyph; the terminal shows it as a space.
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(font.glyphs[row], 0);
    EXPECT_EQ(code_page_437[0], U' ');
}

TEST(CodePage437, Utf8FormsOfOneTwoAndThreeBytes)
{
    std::string out;
    for (uint8_t code : {0x41, 0x82, 0xE1, 0x01, 0xC9, 0xB0, 0xFF, 0x00})
        append_code_page_437(out, code);
    EXPECT_EQ(out, "A\u00E9\u00DF\u263A\u2554\u2591\u00A0 ");
}
