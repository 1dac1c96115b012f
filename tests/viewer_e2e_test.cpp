// The picture options run through the built kavrel: the key wait, the early
// exits and their statuses, the return to text, the environment settings,
// and the rendered PNG files compared pixel for pixel with the pictures the
// tests made. PCX files come from netpbm's ppmtopcx, which knows nothing of
// this project's reader; BLOAD files from the project's own writer.
#include "tests/support/pcx_pictures.h"
#include "tests/support/png_file.h"
#include "tests/support/psf_font.h"
#include "tests/support/raw_member.h"
#include "tests/support/rare_streams.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/static_huffman_stream.h"
#include "tools/bload_image.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The sixteen colours of the EGA and VGA BIOS palettes, by index.
const std::vector<uint32_t> sixteen_colours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// Mode 4 as the BIOS sets it: palette 1 at high intensity on black.
const std::vector<uint32_t> cga_colours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
const std::vector<uint32_t> black_and_white = {0x000000, 0xFFFFFF};

// The VGA BIOS's default 256 colours, from its 6-bit DAC values: the sixteen
// colours, sixteen greys, nine rings of 24 hues (three intensities, each
// strong, pale and paler), then eight of black.
std::vector<uint32_t> vga_default_colours()
{
    std::vector<uint32_t> colours = sixteen_colours;
    auto dac = [](int r, int g, int b) {
        auto eight = [](int v) { return static_cast<uint32_t>(v << 2 | v >> 4); };
        return eight(r) << 16 | eight(g) << 8 | eight(b);
    };
    const int greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                           0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int g : greys)
        colours.push_back(dac(g, g, g));
    const int rings[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    };
    for (const auto& v : rings) {
        // Blue to magenta to red to yellow to green to cyan and back to blue.
        const int lo = v[0], hi = v[4];
        for (int i = 0; i < 4; ++i) colours.push_back(dac(v[i], lo, hi));
        for (int i = 4; i > 0; --i) colours.push_back(dac(hi, lo, v[i]));
        for (int i = 0; i < 4; ++i) colours.push_back(dac(hi, v[i], lo));
        for (int i = 4; i > 0; --i) colours.push_back(dac(v[i], hi, lo));
        for (int i = 0; i < 4; ++i) colours.push_back(dac(lo, hi, v[i]));
        for (int i = 4; i > 0; --i) colours.push_back(dac(lo, v[i], hi));
    }
    colours.resize(256, 0x000000);
    return colours;
}

// A picture as colour indexes, row by row.
struct indexed_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;
    uint8_t at(int x, int y) const
    {
        return index[static_cast<std::size_t>(y) * width + x];
    }
};

template <typename F>
indexed_picture make_picture(int width, int height, F colour_of)
{
    indexed_picture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.index.push_back(static_cast<uint8_t>(colour_of(x, y)));
    return picture;
}

uint32_t pixel_at(const rgb_image& image, int x, int y)
{
    const uint8_t* p = &image.rgb[3 * (static_cast<std::size_t>(y) * image.width + x)];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

struct comparison {
    bool same_size = false;
    long differing = 0;
    std::string first;
};

// The PNG against the colours the picture's indexes stand for.
comparison compare_png(const std::string& path, int width, int height,
                       const std::function<uint32_t(int, int)>& expected)
{
    comparison result;
    rgb_image image;
    if (!read_png(path, image)) {
        result.first = "cannot read " + path;
        return result;
    }
    result.same_size = static_cast<int>(image.width) == width && static_cast<int>(image.height) == height;
    if (!result.same_size) {
        result.first = std::to_string(image.width) + "x" + std::to_string(image.height);
        return result;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t want = expected(x, y), got = pixel_at(image, x, y);
            if (want != got && result.differing++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d,%d): %06X, expected %06X", x, y, got, want);
                result.first = text;
            }
        }
    return result;
}

#define EXPECT_SAME_PICTURE(c)                          \
    do {                                                \
        comparison c_ = (c);                            \
        EXPECT_TRUE(c_.same_size) << c_.first;          \
        EXPECT_EQ(c_.differing, 0) << "first: " << c_.first; \
    } while (0)

class ViewerE2e : public scratch_dir_test {
protected:
    std::string png_dir = dir + "/png";

    void SetUp() override
    {
        std::filesystem::create_directory(png_dir);
    }

    // kavrel with its PNG screen in png_dir, on the card named (default vga),
    // in the view named (default none: the card's).
    run_result kavrel(const std::vector<std::string>& args, const std::string& input = "",
                      const std::string& adapter = "", const std::string& view = "")
    {
        run_options options;
        options.input = input;
        options.environment = {"KAVREL_SCREEN=png:" + png_dir};
        if (!adapter.empty())
            options.environment.push_back("KAVREL_ADAPTER=" + adapter);
        if (!view.empty())
            options.environment.push_back("KAVREL_VIEW=" + view);
        return run_program(KAVREL_BINARY, args, dir, options);
    }

    // The PNG files of a run in the view named, read back in name order;
    // png_dir is emptied first.
    std::vector<rgb_image> pictures_in_view(const std::vector<std::string>& args, const std::string& view,
                                            run_result& result)
    {
        std::filesystem::remove_all(png_dir);
        std::filesystem::create_directory(png_dir);
        result = kavrel(args, "", "", view);
        std::vector<rgb_image> images;
        for (const std::string& name : pngs()) {
            images.emplace_back();
            EXPECT_TRUE(read_png(png(name), images.back())) << name;
        }
        return images;
    }

    std::vector<std::string> pngs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(png_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string png(const std::string& name) const
    {
        return png_dir + "/" + name;
    }

    void archive(const std::string& name, const std::vector<std::pair<std::string, bytes>>& members)
    {
        std::vector<pack_source> sources;
        for (const auto& [member_name, data] : members) {
            pack_source source;
            source.name = member_name;
            source.data = data;
            sources.push_back(source);
        }
        write_file(path(name), pack_archive(sources));
    }

    // The picture as a PCX file made by ppmtopcx with the palette given (its
    // order is the order of the indexes) and the options given.
    bytes ppmtopcx(const indexed_picture& picture, const std::vector<uint32_t>& palette,
                   const std::vector<std::string>& options)
    {
        std::vector<uint32_t> pixels;
        for (uint8_t i : picture.index)
            pixels.push_back(palette[i]);
        write_ppm(dir + "/palette.ppm", static_cast<int>(palette.size()), 1, palette);
        std::vector<std::string> args = options;
        args.push_back("-palette=" + dir + "/palette.ppm");
        return ::ppmtopcx(dir, picture.width, picture.height, pixels, args);
    }
};

bool ppmtopcx_missing()
{
    return !std::filesystem::exists(ppmtopcx_path);
}

// A small PCX picture for the tests of the end logic: 640 x 350, 16 colours.
bytes tall_pcx()
{
    bytes header(128, 0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 1;
    header[8] = 0x7F, header[9] = 0x02;    // Xmax 639
    header[10] = 0x5D, header[11] = 0x01;  // Ymax 349
    header[65] = 4;
    header[66] = 80;
    return header;   // no data: the picture stays black
}

bytes cga_bload()
{
    return bload_image(0xB800, 0, 16384, bytes(16384, 0x55));
}

}   // namespace

// ---- The end logic and the statuses ----

TEST_F(ViewerE2e, KeyAfterEachPictureUnderG)
{
    archive("P.LZH", {{"A.PCX", tall_pcx()}, {"B.BLD", cga_bload()}, {"C.TXT", to_bytes("text")}});
    struct key_case {
        std::string input;
        std::vector<std::string> pictures;
    };
    const key_case cases[] = {
        {"q", {"001-A.PCX.png"}},                                  // q ends the run at once
        {"Q", {"001-A.PCX.png", "002-B.BLD.png"}},               // only lower case q
        {"xq", {"001-A.PCX.png", "002-B.BLD.png"}},              // q after the second
        {"", {"001-A.PCX.png", "002-B.BLD.png"}},                // end of input goes on
        {"xyz", {"001-A.PCX.png", "002-B.BLD.png"}},             // the text member takes a key too
    };
    for (const key_case& c : cases) {
        std::filesystem::remove_all(png_dir);
        std::filesystem::create_directory(png_dir);
        run_result r = kavrel({"-g", "P"}, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_FALSE(r.timed_out) << c.input;
        EXPECT_EQ(r.out, "") << c.input;
        EXPECT_EQ(r.err, "") << c.input;
        EXPECT_EQ(pngs(), c.pictures) << c.input;
    }
}

// Under S pictures follow one another without a key; a BLOAD picture after
// another picture is drawn into the mode that is showing (here the 640 x 350
// of the PCX picture instead of its own 640 x 200), until the end of the
// archive returns the screen to text.
TEST_F(ViewerE2e, BloadAfterAPictureKeepsItsModeUnderS)
{
    archive("P.LZH", {{"A.PCX", tall_pcx()}, {"B.BLD", cga_bload()}});
    archive("Q.LZH", {{"C.BLD", cga_bload()}});
    run_result r = kavrel({"-s", "?.LZH"}, "q");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(pngs(), (std::vector<std::string>{"001-A.PCX.png", "002-B.BLD.png", "003-C.BLD.png"}));
    rgb_image b, c;
    ASSERT_TRUE(read_png(png("002-B.BLD.png"), b));
    ASSERT_TRUE(read_png(png("003-C.BLD.png"), c));
    EXPECT_EQ(b.width, 640u);
    EXPECT_EQ(b.height, 350u) << "drawn into the mode of the picture before";
    EXPECT_EQ(c.width, 640u);
    EXPECT_EQ(c.height, 200u) << "the next archive starts from text";

    // A member that is no picture leaves no mode of its own either, and the
    // BLOAD picture after it goes into the text screen that is showing.
    std::filesystem::remove_all(png_dir);
    std::filesystem::create_directory(png_dir);
    archive("R.LZH", {{"N.TXT", to_bytes("no picture")}, {"D.BLD", cga_bload()}});
    r = kavrel({"-s", "R"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(pngs(), std::vector<std::string>{"001-D.BLD.png"});
    rgb_image d;
    ASSERT_TRUE(read_png(png("001-D.BLD.png"), d));
    EXPECT_EQ(d.width, 720u);
    EXPECT_EQ(d.height, 400u);
}

TEST_F(ViewerE2e, HoldEndsOnTheFirstMemberWithItsModeAsStatus)
{
    struct hold_case {
        const char* what;
        bytes member;
        std::string adapter;
        int status;
        std::size_t pictures;
    };
    const hold_case cases[] = {
        {"BLOAD at A000", bload_image(0xA000, 0, 28000, bytes(28000, 0x0F)), "", 16, 1},
        {"BLOAD naming mode 19", bload_image(0xA000, 0x14, 64000, bytes(64000, 0x20)), "", 19, 1},
        {"CGA BLOAD", cga_bload(), "cga", 6, 1},
        {"text BLOAD", bload_image(0xB800, 0, 4000, bytes(4000, 0x41)), "", 0, 1},
        {"PCX", tall_pcx(), "", 16, 1},
        {"PCX on a Hercules card", tall_pcx(), "hercules", 7, 1},
        {"no picture", to_bytes("plain text"), "", 255, 0},
        {"empty member", {}, "", 255, 0},
    };
    for (const hold_case& c : cases) {
        std::filesystem::remove_all(png_dir);
        std::filesystem::create_directory(png_dir);
        archive("H.LZH", {{"ONE", c.member}, {"TWO.BLD", cga_bload()}});
        run_result r = kavrel({"-h", "H"}, "", c.adapter);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out + r.err, "") << c.what;
        EXPECT_EQ(pngs().size(), c.pictures) << c.what << ": nothing after the first member";
    }
}

// A picture packed by hand into the rarer methods is the picture its bytes
// make: -lh2- as literals and copies from one byte back (which the viewer
// reads a byte at a time), -pm1- as literal runs; the same screen as the
// stored copy, by -s and by -h, whose status is its mode.
TEST_F(ViewerE2e, RarerCodedPicturesShowAsTheirStoredCopy)
{
    const bytes picture = cga_bload();
    raw_member stored;
    stored.name = "S.BLD";
    stored.data = picture;
    lh2_writer lh2;
    for (std::size_t i = 0; i < 8; ++i)
        lh2.literal(picture[i]);
    while (lh2.produced.size() < picture.size())
        lh2.match(unsigned(std::min<std::size_t>(256, picture.size() - lh2.produced.size())), 1);
    ASSERT_TRUE(lh2.produced == picture);
    pm1_writer pm1(0);
    for (std::size_t at = 0; at < picture.size(); at += 216)
        pm1.run(bytes(picture.begin() + long(at), picture.begin() + long(std::min<std::size_t>(at + 216, picture.size()))));
    ASSERT_TRUE(pm1.output.produced == picture);
    const raw_member coded[] = {coded_member("L.BLD", "-lh2-", lh2.out.finish(), picture),
                                coded_member("P.BLD", "-pm1-", pm1.out.finish(), picture)};
    write_file(dir + "/U.LZH", raw_archive({stored, coded[0], coded[1]}));
    run_result s = kavrel({"-s", "U"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err, "");
    ASSERT_EQ(pngs(), (std::vector<std::string>{"001-S.BLD.png", "002-L.BLD.png", "003-P.BLD.png"}));
    EXPECT_TRUE(read_file(png("001-S.BLD.png")) == read_file(png("002-L.BLD.png")));
    EXPECT_TRUE(read_file(png("001-S.BLD.png")) == read_file(png("003-P.BLD.png")));

    for (const raw_member& member : coded) {
        SCOPED_TRACE(member.method);
        write_file(dir + "/C.LZH", raw_archive({member}));
        run_result coded_h = kavrel({"-h", "C"});
        EXPECT_EQ(coded_h.status, 6) << "the BLOAD screen's 640 x 200";
        EXPECT_EQ(coded_h.err, "");
    }
}

// A picture coded as -lh5- is the picture its bytes make: the same screen
// as the stored copy, by -s and by -h, whose status is its mode.
TEST_F(ViewerE2e, StaticHuffmanCodedPictureShowsAsItsStoredCopy)
{
    const bytes picture = cga_bload();
    raw_member stored;
    stored.name = "S.BLD";
    stored.data = picture;
    raw_member coded;
    coded.method = "-lh5-";
    coded.name = "C.BLD";
    coded.data = literal_static_huffman_data(picture, static_huffman_method::lh5);
    coded.original_size = static_cast<int64_t>(picture.size());
    write_file(dir + "/U.LZH", raw_archive({stored, coded}));
    run_result s = kavrel({"-s", "U"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err, "");
    ASSERT_EQ(pngs(), (std::vector<std::string>{"001-S.BLD.png", "002-C.BLD.png"}));
    EXPECT_TRUE(read_file(png("001-S.BLD.png")) == read_file(png("002-C.BLD.png")));

    write_file(dir + "/S.LZH", raw_archive({stored}));
    write_file(dir + "/C.LZH", raw_archive({coded}));
    run_result stored_h = kavrel({"-h", "S"});
    run_result coded_h = kavrel({"-h", "C"});
    EXPECT_EQ(coded_h.status, stored_h.status);
    EXPECT_EQ(coded_h.status, 6) << "the BLOAD screen's 640 x 200";
    EXPECT_EQ(coded_h.err, "");
}

TEST_F(ViewerE2e, UnknownAdapterOrScreenIsAUsageError)
{
    archive("P.LZH", {{"A.PCX", tall_pcx()}});
    run_options options;
    options.environment = {"KAVREL_ADAPTER=ega", "KAVREL_SCREEN=png:" + png_dir};
    run_result r = run_program(KAVREL_BINARY, {"-g", "NONE"}, dir, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kavrel: unknown KAVREL_ADAPTER value 'ega' (use vga, cga or hercules)\n")
        << "before the archive search";

    options.environment = {"KAVREL_SCREEN=paper"};
    r = run_program(KAVREL_BINARY, {"-s", "P"}, dir, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kavrel: unknown KAVREL_SCREEN value 'paper' (use png:DIR, window or terminal)\n");
    EXPECT_TRUE(pngs().empty());

    // Only the picture options read them.
    options.environment = {"KAVREL_ADAPTER=ega", "KAVREL_SCREEN=paper"};
    r = run_program(KAVREL_BINARY, {"-m", "P"}, dir, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A.PCX\n");
}

// ---- Rendered pictures, pixel for pixel ----

TEST_F(ViewerE2e, SixteenColourPcxAt640x480)
{
    if (ppmtopcx_missing())
        GTEST_SKIP() << ppmtopcx_path << " (Debian netpbm) is not installed";
    indexed_picture picture = make_picture(640, 480, [](int x, int y) {
        int band = (x / 40 + y / 30) % 16;
        return (x ^ y) % 13 == 0 ? (band + 5) % 16 : band;
    });
    bytes file = ppmtopcx(picture, sixteen_colours, {"-planes=4"});
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[65], 4) << "planes";
    EXPECT_EQ(file[3], 1) << "bits per pixel";
    archive("P.LZH", {{"EGA.PCX", file}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_SAME_PICTURE(compare_png(png("001-EGA.PCX.png"), 640, 480,
                                    [&](int x, int y) { return sixteen_colours[picture.at(x, y)]; }));
}

TEST_F(ViewerE2e, FourColourPcxAt320x200)
{
    if (ppmtopcx_missing())
        GTEST_SKIP() << ppmtopcx_path << " (Debian netpbm) is not installed";
    indexed_picture picture = make_picture(320, 200, [](int x, int y) {
        int cell = (x / 8 + y / 8) % 4;
        return (x * y) % 11 == 0 ? 3 - cell : cell;
    });
    bytes file = ppmtopcx(picture, cga_colours, {"-packed"});
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[65], 1) << "planes";
    EXPECT_EQ(file[3], 2) << "bits per pixel";
    archive("P.LZH", {{"CGA.PCX", file}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_SAME_PICTURE(compare_png(png("001-CGA.PCX.png"), 320, 200,
                                    [&](int x, int y) { return cga_colours[picture.at(x, y)]; }));
}

TEST_F(ViewerE2e, TwoColourPcxAt640x200)
{
    if (ppmtopcx_missing())
        GTEST_SKIP() << ppmtopcx_path << " (Debian netpbm) is not installed";
    indexed_picture picture = make_picture(640, 200, [](int x, int y) {
        int dx = x - 320, dy = 2 * (y - 100);
        return ((x ^ y) >> 2 & 1) ^ (dx * dx + dy * dy < 150 * 150);
    });
    bytes file = ppmtopcx(picture, black_and_white, {});
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[65], 1) << "planes";
    EXPECT_EQ(file[3], 1) << "bits per pixel";
    archive("P.LZH", {{"MONO.PCX", file}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_SAME_PICTURE(compare_png(png("001-MONO.PCX.png"), 640, 200,
                                    [&](int x, int y) { return black_and_white[picture.at(x, y)]; }));
}

// The phosphor's colour is the card's own; every lit pixel shows it.
TEST_F(ViewerE2e, HerculesPcxAt720x348)
{
    if (ppmtopcx_missing())
        GTEST_SKIP() << ppmtopcx_path << " (Debian netpbm) is not installed";
    indexed_picture picture =
        make_picture(720, 348, [](int x, int y) { return ((x / 9 + y / 6) % 2) ^ (x % 5 == 0 || y == 347); });
    bytes file = ppmtopcx(picture, black_and_white, {});
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file[66], 90) << "bytes per line";
    archive("P.LZH", {{"HGC.PCX", file}});
    run_result r = kavrel({"-s", "P"}, "", "hercules");
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_image image;
    ASSERT_TRUE(read_png(png("001-HGC.PCX.png"), image));
    uint32_t phosphor = image.width > 0 ? pixel_at(image, 0, 0) : 0;   // (0, 0) is lit
    EXPECT_NE(phosphor, 0u);
    EXPECT_SAME_PICTURE(compare_png(png("001-HGC.PCX.png"), 720, 348,
                                    [&](int x, int y) { return picture.at(x, y) ? phosphor : 0u; }));
}

// Mode 4 from byte 3 = 5: even lines in the first bank, odd lines 8 KB on,
// four pixels to a byte, the leftmost in the top bits.
TEST_F(ViewerE2e, CgaBloadScreen)
{
    indexed_picture picture = make_picture(320, 200, [](int x, int y) { return (x / 5 + y / 3 + (x * y) % 3) % 4; });
    bytes screen(16384, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            screen[(y & 1) * 8192 + (y >> 1) * 80 + x / 4] |=
                static_cast<uint8_t>(picture.at(x, y) << (6 - 2 * (x % 4)));
    archive("P.LZH", {{"CGA.BLD", bload_image(0xB800, 5, 16384, screen)}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_SAME_PICTURE(compare_png(png("001-CGA.BLD.png"), 320, 200,
                                    [&](int x, int y) { return cga_colours[picture.at(x, y)]; }));
}

TEST_F(ViewerE2e, Mode19BloadScreen)
{
    indexed_picture picture = make_picture(320, 200, [](int x, int y) { return (x + 3 * y) & 0xFF; });
    archive("P.LZH", {{"VGA.BLD", bload_image(0xA000, 0x14, 64000, picture.index)}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<uint32_t> colours = vga_default_colours();
    EXPECT_SAME_PICTURE(compare_png(png("001-VGA.BLD.png"), 320, 200,
                                    [&](int x, int y) { return colours[picture.at(x, y)]; }));
}

// Every character and every attribute, drawn from the console font: cells of
// 9 x 16, the ninth column repeating the eighth for C0 to DF, blinking shown
// in the foreground colour, no cursor.
TEST_F(ViewerE2e, TextBloadScreenWithEveryCharacterAndAttribute)
{
    psf_font font;
    if (!read_psf1(console_font_path, font))
        GTEST_SKIP() << console_font_path << " (Debian console-data) is missing";
    bytes cells;
    for (int i = 0; i < 2000; ++i)
        cells.insert(cells.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5 + 17)});
    archive("P.LZH", {{"TEXT.BLD", bload_image(0xB800, 0, 4000, cells)}});
    run_result r = kavrel({"-s", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_SAME_PICTURE(compare_png(png("001-TEXT.BLD.png"), 720, 400, [&](int x, int y) {
        std::size_t cell = static_cast<std::size_t>(y / 16 * 80 + x / 9);
        uint8_t character = cells[2 * cell], attribute = cells[2 * cell + 1];
        uint8_t row = font.glyphs[character * 16 + y % 16];
        int column = x % 9;
        bool lit = column < 8 ? (row >> (7 - column) & 1) : (character >= 0xC0 && character <= 0xDF && (row & 1));
        return sixteen_colours[lit ? attribute & 0x0F : attribute >> 4 & 0x07];
    }));
}

// On a terminal the key that ends a picture is one key, without Enter, and
// the terminal is back in line mode with echo afterwards.
TEST_F(ViewerE2e, KeyOnATerminalIsOneKeyWithoutEnter)
{
    archive("P.LZH", {{"A.PCX", tall_pcx()}, {"B.BLD", cga_bload()}});
    setenv("KAVREL_SCREEN", ("png:" + png_dir).c_str(), 1);   // the terminal run takes this environment
    terminal_run run = run_on_terminal(KAVREL_BINARY, {"-g", "P"}, dir, 'q');
    unsetenv("KAVREL_SCREEN");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_TRUE(run.terminal_restored);
    EXPECT_EQ(pngs(), std::vector<std::string>{"001-A.PCX.png"});
}

// ---- The file's view (KAVREL_VIEW=file) ----

namespace {

// Pictures as their files hold them: the commonest PCX of the VGA years (320
// x 200 in 256 colours, which the card's view shows as 640 x 200 black and
// white), 16 colours of the file's own, 24 bits, and two bits a pixel built
// by hand.
std::vector<std::pair<std::string, bytes>> own_view_pictures(const std::string& dir)
{
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 256; ++i)
        colours.push_back((i * 0x3B5D17u) & 0xFFFFFF);
    auto pixels = [&](int width, int height, unsigned count) {
        std::vector<uint32_t> p;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.push_back(colours[((x / 3) ^ (y / 2)) % count]);
        return p;
    };
    std::vector<std::pair<std::string, bytes>> members = {
        {"VGA256.PCX", ppmtopcx(dir, 320, 200, pixels(320, 200, 256), {})},
        {"OWN16.PCX", ppmtopcx(dir, 500, 180, pixels(500, 180, 16), {"-planes=4"})},
        {"TRUE.PCX", ppmtopcx(dir, 77, 40, pixels(77, 40, 256), {"-24bit"})},
    };
    bytes palette;
    for (int i = 0; i < 4; ++i)
        palette.insert(palette.end(), {uint8_t(40 + 60 * i), uint8_t(200 - 50 * i), uint8_t(17 * i)});
    std::vector<bytes> lines;
    for (int y = 0; y < 30; ++y) {
        bytes line(10);
        for (int x = 0; x < 10; ++x)
            line[x] = static_cast<uint8_t>(x * 0x1B + y);
        lines.push_back(line);
    }
    members.push_back({"CGA.PCX", joined(pcx_header_bytes({5, 2, 0, 0, 39, 29, 1, 10, palette}), pcx_run_code(lines))});
    return members;
}

}   // namespace

TEST_F(ViewerE2e, FileViewShowsEachPcxAsPcxtoppmReadsIt)
{
    if (netpbm_missing())
        GTEST_SKIP() << "netpbm's ppmtopcx and pcxtoppm are not installed";
    auto members = own_view_pictures(dir);
    archive("P.LZH", members);
    for (std::string adapter : {"vga", "cga", "hercules"}) {
        std::filesystem::remove_all(png_dir);
        std::filesystem::create_directory(png_dir);
        run_result r = kavrel({"-s", "P"}, "", adapter, "file");
        EXPECT_EQ(r.status, 0) << adapter;
        EXPECT_EQ(r.out + r.err, "") << adapter;
        ASSERT_EQ(pngs().size(), members.size()) << adapter;
        for (std::size_t i = 0; i < members.size(); ++i) {
            rgb_image shown;
            std::string name = pngs()[i];
            ASSERT_TRUE(read_png(png(name), shown)) << name;
            EXPECT_EQ(shown, pcxtoppm(dir, members[i].second)) << name << " on " << adapter;
        }
    }
}

// -h ends with the mode the card's view sets, whatever the view shows.
TEST_F(ViewerE2e, FileViewLeavesTheCardsModeAsTheStatus)
{
    if (netpbm_missing())
        GTEST_SKIP() << "netpbm's ppmtopcx and pcxtoppm are not installed";
    auto members = own_view_pictures(dir);
    for (const auto& [name, pcx] : members) {
        archive("H.LZH", {{name, pcx}});
        run_result card, file;
        std::vector<rgb_image> in_card = pictures_in_view({"-h", "H"}, "card", card);
        std::vector<rgb_image> in_file = pictures_in_view({"-h", "H"}, "file", file);
        EXPECT_EQ(file.status, card.status) << name;
        EXPECT_NE(card.status, 255) << name;
        ASSERT_EQ(in_file.size(), 1u) << name;
        EXPECT_EQ(in_file[0], pcxtoppm(dir, pcx)) << name;
    }
}

// What the file's view does not show goes to the card's view, drawn from
// the same bytes, after one line that says why; BLOAD pictures are video
// memory and always show as the card shows them.
TEST_F(ViewerE2e, FileViewGivesTheCardWhatItCannotShow)
{
    bytes two_planes_of_two_bits = joined(pcx_header_bytes({5, 2, 0, 0, 639, 349, 2, 160, {}}), bytes(4000, 0x6C));
    // A 256-colour picture without its palette is known to lack it only
    // once the file's view has read the member to its end.
    std::vector<bytes> lines(100, bytes(320, 0x0F));
    for (std::size_t y = 0; y < lines.size(); ++y)
        std::fill(lines[y].begin(), lines[y].begin() + static_cast<std::ptrdiff_t>(3 * y), uint8_t(0xA5));
    bytes no_palette = joined(pcx_header_bytes({5, 8, 0, 0, 319, 99, 1, 320, {}}), pcx_run_code(lines));
    bytes cut_header(two_planes_of_two_bits.begin(), two_planes_of_two_bits.begin() + 100);
    archive("F.LZH", {{"PLANES.PCX", two_planes_of_two_bits},
                      {"NOPAL.PCX", no_palette},
                      {"RINGS.BLD", cga_bload()},
                      {"\x1B[2J.PCX", two_planes_of_two_bits},
                      {"SHORT.PCX", cut_header}});
    run_result card, file;
    std::vector<rgb_image> in_card = pictures_in_view({"-s", "F"}, "", card);
    std::vector<rgb_image> in_file = pictures_in_view({"-s", "F"}, "file", file);
    EXPECT_EQ(card.status, 0);
    EXPECT_EQ(card.err, "");
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(file.out, "");
    EXPECT_EQ(file.err, "kavrel: PLANES.PCX: no file view of 2 bits per pixel in 2 planes; shown as the card shows it\n"
                        "kavrel: NOPAL.PCX: no 256-colour palette at its end; shown as the card shows it\n"
                        "kavrel: \x1B[2J.PCX: no file view of 2 bits per pixel in 2 planes; shown as the card shows it\n"
                        "kavrel: SHORT.PCX: the header is cut short; shown as the card shows it\n")
        << "names as they are, standard error being no terminal here";
    ASSERT_EQ(in_file.size(), 5u);
    EXPECT_EQ(in_file, in_card);
    EXPECT_EQ(in_card[1].width, 640u) << "the 256-colour picture in the card's view";
    EXPECT_NE(std::count(in_card[1].rgb.begin(), in_card[1].rgb.end(), 0xFF), 0) << "drawn, not blank";
}

TEST_F(ViewerE2e, UnknownViewIsAUsageErrorAndCardIsTheDefault)
{
    archive("P.LZH", {{"A.PCX", tall_pcx()}});
    for (const char* view : {"files", "FILE", " card"}) {
        run_options options;
        options.environment = {"KAVREL_VIEW=" + std::string(view), "KAVREL_SCREEN=png:" + png_dir};
        run_result r = run_program(KAVREL_BINARY, {"-s", "NONE"}, dir, options);
        EXPECT_EQ(r.status, 255) << view;
        EXPECT_EQ(r.out, "") << view;
        EXPECT_EQ(r.err, "kavrel: unknown KAVREL_VIEW value '" + std::string(view) + "' (use card or file)\n")
            << view << ": before the archive search";
    }
    EXPECT_TRUE(pngs().empty());
    run_result unset, empty, card;
    std::vector<rgb_image> by_default = pictures_in_view({"-s", "P"}, "", unset);
    std::vector<rgb_image> named = pictures_in_view({"-s", "P"}, "card", card);
    EXPECT_EQ(unset.status, 0);
    EXPECT_EQ(card.status, 0);
    ASSERT_EQ(by_default.size(), 1u);
    EXPECT_EQ(by_default, named);
    // Only the picture options read it.
    run_options options;
    options.environment = {"KAVREL_VIEW=paper"};
    run_result r = run_program(KAVREL_BINARY, {"-m", "P"}, dir, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A.PCX\n");
}

// A PCX header with no data after it: the picture's mode is chosen and set,
// and nothing is drawn.
static bytes pcx_of_size(int x_max, int y_max, uint8_t planes, uint8_t bits_per_pixel, uint8_t bytes_per_line)
{
    bytes header(128, 0);
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = bits_per_pixel;
    header[8] = static_cast<uint8_t>(x_max), header[9] = static_cast<uint8_t>(x_max >> 8);
    header[10] = static_cast<uint8_t>(y_max), header[11] = static_cast<uint8_t>(y_max >> 8);
    header[65] = planes;
    header[66] = bytes_per_line;
    return header;
}

// A picture whose video mode the card lacks says so on standard error, once,
// in the card's view; one the card has, a text screen on any card and a
// picture shown as its file holds it say nothing. The status stays the
// picture's mode.
TEST_F(ViewerE2e, PictureOfAModeTheCardLacksSaysSo)
{
    struct mode_case {
        const char* adapter;
        const char* view;
        const char* name;
        bytes member;
        int status;
        std::string err;
    };
    const mode_case cases[] = {
        {"cga", "", "VGA16.PCX", pcx_of_size(639, 479, 4, 1, 80), 18,
         "kavrel: VGA16.PCX: video mode 18 is not on the CGA card\n"},
        {"cga", "", "EGA16.PCX", pcx_of_size(319, 199, 4, 1, 40), 13,
         "kavrel: EGA16.PCX: video mode 13 is not on the CGA card\n"},
        {"cga", "", "CGA4.PCX", pcx_of_size(319, 199, 1, 2, 80), 4, ""},
        {"cga", "file", "VGA16.PCX", pcx_of_size(639, 479, 4, 1, 80), 18, ""},
        {"vga", "", "VGA16.PCX", pcx_of_size(639, 479, 4, 1, 80), 18, ""},
        {"hercules", "", "VGA16.PCX", pcx_of_size(639, 479, 4, 1, 80), 7, ""},
        {"cga", "", "EGA.BLD", bload_image(0xA000, 0, 8000, bytes(8000, 0x55)), 16,
         "kavrel: EGA.BLD: video mode 16 is not on the CGA card\n"},
        {"hercules", "", "EGA.BLD", bload_image(0xA000, 0, 8000, bytes(8000, 0x55)), 16,
         "kavrel: EGA.BLD: video mode 16 is not on the Hercules card\n"},
        {"vga", "", "HERC.BLD", bload_image(0xB000, 0, 8000, bytes(8000, 0x55)), 7,
         "kavrel: HERC.BLD: video mode 7 is not on the VGA card\n"},
        {"vga", "", "MODE20.BLD", bload_image(0xA000, 21, 8000, bytes(8000, 0x55)), 20,
         "kavrel: MODE20.BLD: video mode 20 is not on the VGA card\n"},
        {"vga", "", "MODE13.BLD", bload_image(0xA000, 14, 8000, bytes(8000, 0x55)), 13, ""},
        {"hercules", "", "TEXT.BLD", bload_image(0xB800, 0, 4000, bytes(4000, 0x07)), 0, ""},
        {"cga", "", "CGA.BLD", cga_bload(), 6, ""},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + c.name + " " + c.view);
        archive("MODES.LZH", {{c.name, c.member}});
        std::filesystem::remove_all(png_dir);
        run_result r = kavrel({"-h", "MODES"}, "", c.adapter, c.view);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(pngs().size(), 1u) << "the screen as the card shows it, still written";
    }
}
