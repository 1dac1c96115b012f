// The file's view of PCX pictures, pixel for pixel against netpbm's
// pcxtoppm, an independent PCX reader: on the pictures ppmtopcx writes in
// each depth it offers, and on hand-built ones. Then the headers it refuses
// and the files cut short.
#include "tests/support/pcx_pictures.h"
#include "viewer/pcx_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

rgb_image file_view(const bytes& pcx)
{
    pcx_file_picture picture = decode_pcx_file(pcx);
    EXPECT_EQ(picture.problem, "");
    return {picture.width, picture.height, picture.rgb};
}

// Colours far apart in every channel, so that a swapped channel, plane or
// palette entry shows.
std::vector<uint32_t> distinct_colours(unsigned count, std::mt19937& random)
{
    std::vector<uint32_t> colours;
    while (colours.size() < count) {
        uint32_t c = random() & 0xFFFFFF;
        if (std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    return colours;
}

// A picture of `colours` colours: bands and runs (so that the encoder's
// runs are long and short) with random pixels among them, every colour
// present.
std::vector<uint32_t> test_pixels(int width, int height, const std::vector<uint32_t>& colours, std::mt19937& random)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t n = pixels.size();
            std::size_t pick = n < colours.size() ? n : random() % 4 ? (x / 7 + y / 3) : random();
            pixels.push_back(colours[pick % colours.size()]);
        }
    return pixels;
}

bytes random_bytes(std::size_t count, std::mt19937& random)
{
    bytes b(count);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(random());
    return b;
}

}   // namespace

// Each kind of file ppmtopcx makes: one to four planes of one bit, packed
// pixels of 1, 2 and 4 bits, 256 colours with the palette at the end, and
// 24 bits; widths that fill the last byte of a row and widths that do not,
// and a picture placed away from 0, 0.
TEST(PcxFileView, MatchesPcxtoppmOnEveryDepthPpmtopcxWrites)
{
    if (netpbm_missing())
        GTEST_SKIP() << "netpbm's ppmtopcx and pcxtoppm are not installed";
    struct depth_case {
        const char* name;
        unsigned colours;
        std::vector<std::string> options;
        unsigned bits, planes;
    };
    const depth_case cases[] = {
        {"two colours", 2, {}, 1, 1},
        {"one plane", 2, {"-planes=1"}, 1, 1},
        {"two planes", 4, {"-planes=2"}, 1, 2},
        {"three planes", 8, {"-planes=3"}, 1, 3},
        {"four planes", 16, {"-planes=4"}, 1, 4},
        {"four planes, few colours", 5, {"-planes=4"}, 1, 4},
        {"packed 1 bit", 2, {"-packed"}, 1, 1},
        {"packed 2 bits", 4, {"-packed"}, 2, 1},
        {"packed 4 bits", 16, {"-packed"}, 4, 1},
        {"256 colours", 200, {}, 8, 1},
        {"8 bits, few colours", 7, {"-8bit"}, 8, 1},
        {"24 bits", 300, {}, 8, 3},
        {"24 bits, few colours", 3, {"-24bit"}, 8, 3},
        {"placed at 17, 9", 16, {"-xpos=17", "-ypos=9"}, 1, 4},
    };
    std::string dir = make_scratch_dir();
    std::mt19937 random(1988);
    for (const depth_case& c : cases) {
        for (auto [width, height] : {std::pair{37, 11}, std::pair{64, 5}, std::pair{203, 67}}) {
            std::string name = std::string(c.name) + " " + std::to_string(width) + " x " + std::to_string(height);
            std::vector<uint32_t> colours = distinct_colours(c.colours, random);
            bytes pcx = ppmtopcx(dir, width, height, test_pixels(width, height, colours, random), c.options);
            ASSERT_GE(pcx.size(), 128u) << name;
            EXPECT_EQ(pcx[3], c.bits) << name;
            EXPECT_EQ(pcx[65], c.planes) << name;
            rgb_image expected = pcxtoppm(dir, pcx);
            ASSERT_EQ(expected.width, unsigned(width)) << name;
            EXPECT_EQ(file_view(pcx), expected) << name;
        }
    }
}

// Layouts ppmtopcx does not write, built here: two bits a pixel with a
// palette, four planes with runs that cross lines and planes, 24 bits with
// rows padded beyond the width, and a 256-colour file of an older version.
TEST(PcxFileView, MatchesPcxtoppmOnHandBuiltPictures)
{
    if (netpbm_missing())
        GTEST_SKIP() << "netpbm's pcxtoppm is not installed";
    std::string dir = make_scratch_dir();
    std::mt19937 random(5);
    struct built {
        const char* name;
        pcx_fields fields;
        bool across_lines;
        bool palette_256;
    };
    const built pictures[] = {
        {"2 bits", {5, 2, 0, 0, 22, 6, 1, 6, random_bytes(48, random)}, false, false},
        {"2 bits, runs across lines", {5, 2, 3, 4, 3 + 30, 4 + 9, 1, 8, random_bytes(48, random)}, true, false},
        {"4 planes", {5, 1, 0, 0, 52, 8, 4, 8, random_bytes(48, random)}, false, false},
        {"4 planes, runs across planes", {5, 1, 0, 0, 15, 20, 4, 2, random_bytes(48, random)}, true, false},
        {"4 planes, 640 wide", {5, 1, 0, 0, 639, 3, 4, 80, random_bytes(48, random)}, false, false},
        {"4 planes, version 3", {3, 1, 0, 0, 31, 5, 4, 4, random_bytes(48, random)}, false, false},
        {"24 bits", {5, 8, 0, 0, 18, 7, 3, 19, {}}, false, false},
        {"24 bits, padded rows", {5, 8, 0, 0, 12, 5, 3, 16, {}}, true, false},
        {"4 bits", {5, 4, 0, 0, 9, 4, 1, 6, random_bytes(48, random)}, false, false},
        {"256 colours, version 3", {3, 8, 0, 0, 25, 5, 1, 26, {}}, false, true},
    };
    for (const built& b : pictures) {
        const pcx_fields& f = b.fields;
        int lines = f.y_max - f.y_min + 1;
        std::vector<bytes> rows;
        // Runs of a byte and random bytes, so that both kinds of code
        // appear, and in rows of 48 bytes or more runs longer than 31.
        for (int i = 0; i < lines * f.planes; ++i) {
            bytes row = random_bytes(f.line_bytes, random);
            std::fill(row.begin(), row.begin() + row.size() * 2 / 3, row.back());
            rows.push_back(row);
        }
        bytes pcx = joined(pcx_header_bytes(f), pcx_run_code(rows, b.across_lines));
        if (b.palette_256) {
            pcx.push_back(0x0C);
            pcx = joined(pcx, random_bytes(768, random));
        }
        rgb_image expected = pcxtoppm(dir, pcx);
        ASSERT_EQ(expected.width, unsigned(f.x_max - f.x_min + 1)) << b.name;
        ASSERT_EQ(expected.height, unsigned(lines)) << b.name;
        EXPECT_EQ(file_view(pcx), expected) << b.name;
    }
}

// A header the view cannot show is refused with the reason, before any
// pixel is built; none of them reads or writes outside its bytes (the
// sanitizer build runs them too).
TEST(PcxFileView, HeadersItCannotShowAreRefusedWithTheReason)
{
    struct bad_case {
        pcx_fields fields;
        std::size_t cut_to;   // the member's length; 0 for header and data whole
        const char* problem;
    };
    const bad_case cases[] = {
        {{5, 1, 0, 0, 15, 3, 1, 2, {}}, 127, "the header is cut short"},
        {{5, 1, 0, 0, 15, 3, 1, 2, {}}, 1, "the header is cut short"},
        {{5, 2, 0, 0, 15, 3, 2, 4, {}}, 0, "no file view of 2 bits per pixel in 2 planes"},
        {{5, 8, 0, 0, 15, 3, 4, 16, {}}, 0, "no file view of 8 bits per pixel in 4 planes"},
        {{5, 1, 0, 0, 15, 3, 0, 2, {}}, 0, "no file view of 1 bits per pixel in 0 planes"},
        {{5, 3, 0, 0, 15, 3, 1, 6, {}}, 0, "no file view of 3 bits per pixel in 1 planes"},
        {{5, 1, 0, 0, 15, 3, 5, 2, {}}, 0, "no file view of 1 bits per pixel in 5 planes"},
        {{5, 1, 10, 0, 9, 3, 1, 2, {}}, 0, "its size, 0 x 4, is no picture's"},
        {{5, 1, 0, 5, 15, 3, 1, 2, {}}, 0, "its size, 16 x -1, is no picture's"},
        {{5, 1, 0, 0, -1, -1, 1, 2, {}}, 0, "its size, 0 x 0, is no picture's"},
        {{5, 1, -32768, 0, 32767, 3, 1, 8192, {}}, 0, "65536 x 4 is larger than the file's view shows"},
        {{5, 8, 0, 0, 16384, 0, 1, 16385, {}}, 0, "16385 x 1 is larger than the file's view shows"},
        {{5, 8, 0, 0, 4096, 4095, 1, 4097, {}}, 0, "4097 x 4096 is larger than the file's view shows"},
        {{5, 1, 0, 0, 15, 3, 4, 1, {}}, 0, "1 bytes per line cannot hold 16 pixels of 1 bits"},
        {{5, 8, 0, 0, 15, 3, 3, 15, {}}, 0, "15 bytes per line cannot hold 16 pixels of 8 bits"},
        {{5, 4, 0, 0, 2, 0, 1, 1, {}}, 0, "1 bytes per line cannot hold 3 pixels of 4 bits"},
        {{5, 1, 0, 0, 7, 16383, 4, 1025, {}}, 0,
         "4 planes of 1025 bytes a line in 16384 lines are more than the file's view reads"},
        {{5, 8, 0, 0, 0, 1024, 1, 65535, {}}, 0,
         "1 planes of 65535 bytes a line in 1025 lines are more than the file's view reads"},
        {{5, 8, 0, 0, 15, 3, 1, 16, {}}, 0, "no 256-colour palette at its end"},
    };
    for (const bad_case& c : cases) {
        bytes member = joined(pcx_header_bytes(c.fields), bytes(64, 0x55));
        if (c.cut_to)
            member.resize(c.cut_to);
        pcx_file_picture picture = decode_pcx_file(member);
        EXPECT_EQ(picture.problem, c.problem);
        EXPECT_TRUE(picture.rgb.empty()) << c.problem;
        if (member.size() >= 128) {
            pcx_header header;
            std::memcpy(&header, member.data(), sizeof header);
            EXPECT_EQ(pcx_file_header_problem(header) == "", std::string(c.problem).find("palette") != std::string::npos)
                << c.problem << ": the header alone tells all but the palette";
        }
    }
}

// The 256 colours are the file's last 769 bytes: the marker one byte
// earlier or later, or a file too short to hold them, is no palette.
TEST(PcxFileView, TheEndPaletteIsTheLast769BytesOnly)
{
    std::mt19937 random(12);
    pcx_fields f{5, 8, 0, 0, 3, 1, 1, 4, {}};
    bytes data = pcx_run_code({bytes{1, 2, 3, 4}, bytes{5, 6, 7, 8}});
    bytes colours = random_bytes(768, random);
    bytes good = joined(joined(pcx_header_bytes(f), data), joined(bytes{0x0C}, colours));
    pcx_file_picture picture = decode_pcx_file(good);
    ASSERT_EQ(picture.problem, "");
    ASSERT_EQ(picture.rgb.size(), 4u * 2 * 3);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(picture.rgb[3 * i + c], colours[3 * (i + 1) + c]) << "pixel " << i;

    bytes shifted_early = good;
    shifted_early.push_back(0);
    EXPECT_EQ(decode_pcx_file(shifted_early).problem, "no 256-colour palette at its end");
    bytes shifted_late = good;
    shifted_late.erase(shifted_late.begin() + 128);
    shifted_late.erase(shifted_late.end() - 1);
    EXPECT_EQ(decode_pcx_file(shifted_late).problem, "no 256-colour palette at its end");
    bytes too_short = joined(pcx_header_bytes(f), joined(bytes{0x0C}, bytes(700, 0)));
    EXPECT_EQ(decode_pcx_file(too_short).problem, "no 256-colour palette at its end");
    // Just the header and the palette: every line is missing and black.
    bytes no_data = joined(pcx_header_bytes(f), joined(bytes{0x0C}, colours));
    picture = decode_pcx_file(no_data);
    EXPECT_EQ(picture.problem, "");
    EXPECT_EQ(picture.rgb, bytes(4 * 2 * 3, 0));
}

// Data that ends inside a line leaves that line and those below it black;
// the lines before are whole. Every cut of a picture is decoded so, and a
// count byte without its value ends the data the same way.
TEST(PcxFileView, DataCutShortLeavesTheRestBlack)
{
    std::mt19937 random(77);
    pcx_fields f{5, 1, 0, 0, 20, 9, 4, 3, random_bytes(48, random)};
    std::vector<bytes> rows;
    for (int i = 0; i < 10 * 4; ++i)
        rows.push_back(random_bytes(3, random));
    bytes whole = joined(pcx_header_bytes(f), pcx_run_code(rows));
    pcx_file_picture full = decode_pcx_file(whole);
    ASSERT_EQ(full.problem, "");
    std::size_t row_bytes = 21 * 3;
    for (std::size_t length = 128; length < whole.size(); ++length) {
        bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        pcx_file_picture picture = decode_pcx_file(cut);
        ASSERT_EQ(picture.problem, "") << length;
        ASSERT_EQ(picture.rgb.size(), full.rgb.size()) << length;
        std::size_t whole_lines = 0;
        while (whole_lines < 10 && std::equal(full.rgb.begin() + whole_lines * row_bytes,
                                              full.rgb.begin() + (whole_lines + 1) * row_bytes,
                                              picture.rgb.begin() + whole_lines * row_bytes))
            ++whole_lines;
        EXPECT_TRUE(std::all_of(picture.rgb.begin() + whole_lines * row_bytes, picture.rgb.end(),
                                [](uint8_t v) { return v == 0; }))
            << "cut at " << length << ": line " << whole_lines << " on";
    }
    bytes dangling = joined(pcx_header_bytes(f), bytes{0xC5});
    pcx_file_picture picture = decode_pcx_file(dangling);
    EXPECT_EQ(picture.problem, "");
    EXPECT_EQ(picture.rgb, bytes(full.rgb.size(), 0));
}

// Runs of 0 copies give nothing, and a run longer than a line goes on in
// the next plane and line.
TEST(PcxFileView, RunsOfNoCopiesAndRunsAcrossLines)
{
    bytes palette(48, 0);
    for (int i = 0; i < 16; ++i)
        palette[3 * i] = static_cast<uint8_t>(16 * i + 1);   // red channel names the index
    pcx_fields f{5, 4, 0, 0, 3, 2, 1, 2, palette};        // 4 x 3, two bytes a line
    // 0xC0 0x99: nothing; 0xC5 0x12: five bytes over lines 0, 1 and 2; then
    // one byte 0x34.
    bytes member = joined(pcx_header_bytes(f), bytes{0xC0, 0x99, 0xC5, 0x12, 0x34});
    pcx_file_picture picture = decode_pcx_file(member);
    ASSERT_EQ(picture.problem, "");
    std::vector<uint8_t> reds;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        reds.push_back(static_cast<uint8_t>(picture.rgb[i] / 16));
    EXPECT_EQ(reds, (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 3, 4}));
}

// A file whose 48 palette bytes are all zero carries no palette: it shows
// in the colours a card gives as many colours.
TEST(PcxFileView, BlankPalettesTakeTheCardsColours)
{
    struct blank_case {
        pcx_fields fields;
        bytes line;   // the one line of data
        std::vector<uint32_t> expected;
    };
    const blank_case cases[] = {
        {{5, 1, 0, 0, 3, 0, 1, 2, {}}, {0xA0, 0}, {0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}},
        {{3, 2, 0, 0, 3, 0, 1, 2, {}}, {0x1B, 0}, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {{0, 1, 0, 0, 3, 0, 2, 2, {}}, {0x50, 0, 0x30, 0}, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {{5, 4, 0, 0, 3, 0, 1, 2, {}}, {0x6E, 0x9F}, {0xAA5500, 0xFFFF55, 0x5555FF, 0xFFFFFF}},
        {{3, 1, 0, 0, 3, 0, 4, 2, {}},
         {0xC0, 0, 0xA0, 0, 0x90, 0, 0x80, 0},
         {0xFFFFFF, 0x0000AA, 0x00AA00, 0xAA0000}},
    };
    for (const blank_case& c : cases) {
        pcx_file_picture picture = decode_pcx_file(joined(pcx_header_bytes(c.fields), pcx_run_code({c.line})));
        ASSERT_EQ(picture.problem, "");
        std::vector<uint32_t> got;
        for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
            got.push_back(uint32_t(picture.rgb[i]) << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2]);
        EXPECT_EQ(got, c.expected) << int(c.fields.bits) << " bits, " << int(c.fields.planes) << " planes";
    }
}

// The most bytes the viewer reads of a member for this view: a legal file,
// coded in the worst way, fits.
TEST(PcxFileView, ByteLimitHoldsTheWorstCodedFile)
{
    pcx_fields f{5, 8, 0, 0, 9, 4, 1, 10, {}};
    // No two neighbours alike, and every byte one that needs a count.
    std::vector<bytes> rows(5, bytes{0xC1, 0xC2, 0xC1, 0xC2, 0xC1, 0xC2, 0xC1, 0xC2, 0xC1, 0xC2});
    bytes member = joined(joined(pcx_header_bytes(f), pcx_run_code(rows)), joined(bytes{0x0C}, bytes(768, 7)));
    pcx_header header;
    std::memcpy(&header, member.data(), sizeof header);
    EXPECT_EQ(pcx_file_byte_limit(header), member.size());
    f.y_max = -3;
    bytes negative = pcx_header_bytes(f);
    std::memcpy(&header, negative.data(), sizeof header);
    EXPECT_EQ(pcx_file_byte_limit(header), 128u + 769u);
}
