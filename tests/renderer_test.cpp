// What the emulated monitor shows: pixels probed in each mode's layout and
// palette, the text cells, and the Hercules card's picture as its ports set
// it.
#include "pc/font.h"
#include "pc/pc.h"
#include "pc/renderer.h"
#include "pc/video_memory.h"
#include "tests/support/pc_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using rgb = std::array<uint8_t, 3>;

constexpr rgb black{0x00, 0x00, 0x00};
constexpr rgb white{0xFF, 0xFF, 0xFF};
// On the Hercules card attribute 07h gives amber and 0Fh gives amber_intense. In reverse video,
// 70h, plain amber becomes the background. Graphics pixels use plain amber too.
constexpr rgb amber{0xD0, 0x90, 0x00};
constexpr rgb amber_intense{0xFF, 0xC8, 0x40};

// The sixteen colours as a user knows them, written out once more here.
constexpr rgb colours16[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The frame is packed RGB, three bytes a pixel with no padding between rows: pixel (1, 2) of a
// 320-wide frame starts at (2 * 320 + 1) * 3 = 1923. Nothing checks x and y here, so a test
// asserts the frame's size before it probes far corners.
rgb pixel(const screen_frame& frame, unsigned x, unsigned y)
{
    const uint8_t* p = frame.rgb + (static_cast<std::size_t>(y) * frame.width + x) * 3;
    return {p[0], p[1], p[2]};
}

// Turns a cell's plain colour array into an rgb, so that the test macros compare and print three
// values instead of pointers.
rgb as_rgb(const uint8_t (&c)[3])
{
    return {c[0], c[1], c[2]};
}

// Sets one pixel of a planar mode to a colour the way a program does it:
// set/reset on all planes, the pixel's bit in the bit mask, a read to load
// the latches and a write.
void planar_pixel(pc_machine& pc, unsigned row_bytes, unsigned x, unsigned y, uint8_t colour)
{
    // With set/reset enabled on all four planes, the colour comes from register 0 and the byte
    // written later does not matter. For x = 9, y = 2 and 40 bytes a row, the mask is 0x80 >> 1 =
    // 40h and the offset is 2 * 40 + 1 = 81.
    graphics_register(pc, 0, colour);
    graphics_register(pc, 1, 0x0F);
    graphics_register(pc, 8, static_cast<uint8_t>(0x80 >> (x % 8)));
    uint16_t offset = static_cast<uint16_t>(y * row_bytes + x / 8);
    // The read must come before the write. Bits outside the mask are written back from the
    // latches, so without it the other seven pixels of the byte would get whatever was latched
    // last.
    video_read(pc, segment_a000, offset);
    video_write(pc, segment_a000, offset, 0x00);
    // Puts the bit mask and the set/reset enable back, so that later writes store the processor's
    // byte again. The colour left in register 0 has no effect while the enable is zero.
    graphics_register(pc, 8, 0xFF);
    graphics_register(pc, 1, 0x00);
}

}   // namespace

// Even rows start at offset 0 and odd rows at 8192, each bank holding its rows 80 bytes apart.
// Every frame is probed before the next render_screen call, so no check relies on an older frame
// staying as it was.
TEST(Renderer, CgaModesInterlaceTheirRowsAndUseTheBiosColours)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::cga);
    set_mode(pc, 4);
    // 1Bh is 00 01 10 11 in binary, two bits a pixel with the leftmost pixel in the top bits, so
    // one byte tests all four colours.
    video_write(pc, segment_b800, 0, 0x1B);         // row 0: colours 0, 1, 2, 3
    video_write(pc, segment_b800, 8192, 0xC0);      // row 1, pixel 0: colour 3
    video_write(pc, segment_b800, 80 + 79, 0x02);   // row 2, pixel 319: colour 2
    const screen_frame& four = render_screen(pc);
    ASSERT_EQ(four.width, 320);
    ASSERT_EQ(four.height, 200);
    EXPECT_EQ(four.columns, 0);
    EXPECT_EQ(pixel(four, 0, 0), black);
    EXPECT_EQ(pixel(four, 1, 0), (rgb{0x55, 0xFF, 0xFF}));
    EXPECT_EQ(pixel(four, 2, 0), (rgb{0xFF, 0x55, 0xFF}));
    EXPECT_EQ(pixel(four, 3, 0), white);
    EXPECT_EQ(pixel(four, 0, 1), white);
    EXPECT_EQ(pixel(four, 1, 1), black);
    EXPECT_EQ(pixel(four, 319, 2), (rgb{0xFF, 0x55, 0xFF}));
    // Offset 159 would be the end of row 1 if the rows simply followed one another. This pixel
    // staying black shows that the byte went to row 2.
    EXPECT_EQ(pixel(four, 319, 1), black);

    // Mode 5 differs from mode 4 in its palette: colour 1 is the same light cyan, but colour 2 is
    // light red instead of light magenta.
    set_mode(pc, 5);
    video_write(pc, segment_b800, 0, 0x1B);
    const screen_frame& five = render_screen(pc);
    EXPECT_EQ(pixel(five, 1, 0), (rgb{0x55, 0xFF, 0xFF}));
    EXPECT_EQ(pixel(five, 2, 0), (rgb{0xFF, 0x55, 0x55}));

    set_mode(pc, 6);
    // Row 3 is the second row of the odd bank, hence 8192 + 80. Mode 6 has one bit a pixel, and
    // 41h is 0100 0001.
    video_write(pc, segment_b800, 8192 + 80, 0x41);   // row 3: pixels 1 and 7
    const screen_frame& six = render_screen(pc);
    ASSERT_EQ(six.width, 640);
    ASSERT_EQ(six.height, 200);
    EXPECT_EQ(pixel(six, 0, 3), black);
    EXPECT_EQ(pixel(six, 1, 3), white);
    EXPECT_EQ(pixel(six, 7, 3), white);
    EXPECT_EQ(pixel(six, 1, 2), black);
}

TEST(Renderer, PlanarModesTakeBitNOfAColourFromPlaneN)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct planar_mode {
        uint8_t mode;
        unsigned width, height;
    };
    // These are modes 0Dh, 0Eh, 10h and 12h in the usual hexadecimal. Each pass starts the same
    // machine again before it sets its mode.
    for (planar_mode m : {planar_mode{13, 320, 200}, {14, 640, 200}, {16, 640, 350}, {18, 640, 480}}) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        pc_start(pc, card_kind::vga);
        set_mode(pc, m.mode);
        unsigned row_bytes = m.width / 8;
        // Colours 5 and 10 have no bit in common, 6 is the odd brown, 9 sits
        // in the last byte of a row.
        planar_pixel(pc, row_bytes, 9, 2, 5);
        // Pixels 9 and 10 share a byte, so this write also checks that the first pixel survives. 5
        // is 0101 and 10 is 1010, so between them they use all four planes, and a swapped or
        // missing plane changes a colour.
        planar_pixel(pc, row_bytes, 10, 2, 10);
        planar_pixel(pc, row_bytes, 0, m.height - 1, 6);
        planar_pixel(pc, row_bytes, m.width - 1, 1, 9);
        const screen_frame& frame = render_screen(pc);
        // A failed ASSERT leaves the test at once, so the probes below never reach outside a frame
        // of the wrong size.
        ASSERT_EQ(frame.width, m.width);
        ASSERT_EQ(frame.height, m.height);
        EXPECT_EQ(pixel(frame, 9, 2), colours16[5]);
        EXPECT_EQ(pixel(frame, 10, 2), colours16[10]);
        EXPECT_EQ(pixel(frame, 8, 2), black);
        EXPECT_EQ(pixel(frame, 0, m.height - 1), colours16[6]);
        EXPECT_EQ(pixel(frame, m.width - 1, 1), colours16[9]);
        EXPECT_EQ(pixel(frame, m.width - 2, 1), black);
        EXPECT_EQ(pixel(frame, 9, 3), black);
    }
}

TEST(Renderer, MonochromeGraphicsModesShowTheirPlanes)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    set_mode(pc, 17);   // 640 x 480, plane 0 only
    planar_pixel(pc, 80, 5, 479, 1);
    // 14 is 1110 in binary: every plane but plane 0 is set, and the pixel must still be black.
    planar_pixel(pc, 80, 6, 479, 14);   // planes 1 to 3 are not shown
    const screen_frame& seventeen = render_screen(pc);
    ASSERT_EQ(seventeen.width, 640);
    ASSERT_EQ(seventeen.height, 480);
    EXPECT_EQ(pixel(seventeen, 5, 479), white);
    EXPECT_EQ(pixel(seventeen, 6, 479), black);

    set_mode(pc, 15);   // 640 x 350, plane 0 video, plane 2 intensity
    // The four pixels cover the combinations: plane 0 alone is normal grey, plane 2 alone or with
    // plane 0 is white, and plane 1 alone shows nothing.
    planar_pixel(pc, 80, 0, 0, 1);
    planar_pixel(pc, 80, 1, 0, 4);
    planar_pixel(pc, 80, 2, 0, 5);
    planar_pixel(pc, 80, 3, 0, 2);
    const screen_frame& fifteen = render_screen(pc);
    ASSERT_EQ(fifteen.width, 640);
    ASSERT_EQ(fifteen.height, 350);
    EXPECT_EQ(pixel(fifteen, 0, 0), (rgb{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(pixel(fifteen, 1, 0), white);
    EXPECT_EQ(pixel(fifteen, 2, 0), white);
    EXPECT_EQ(pixel(fifteen, 3, 0), black);
}

// The table holds the sixteen colours, sixteen greys, then nine runs of 24 hues from 32 to 247
// (32, 56, 80, 104 and so on), and black from 248. The samples include the start of each run and
// both sides of the boundaries at 16, 32 and 248. Expected values are six-bit levels widened by
// repeating their top two bits: 16 becomes 64 + 1 = 41h.
TEST(Renderer, ModeNineteenShowsTheBiosDefaultColourTable)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct entry {
        uint8_t index;
        rgb colour;
    };
    const entry entries[] = {
        {0, black},
        {6, {0xAA, 0x55, 0x00}},
        {15, white},
        {16, black},
        {17, {0x14, 0x14, 0x14}},
        {31, white},
        {32, {0x00, 0x00, 0xFF}},
        {36, {0xFF, 0x00, 0xFF}},
        {40, {0xFF, 0x00, 0x00}},
        {44, {0xFF, 0xFF, 0x00}},
        {48, {0x00, 0xFF, 0x00}},
        {52, {0x00, 0xFF, 0xFF}},
        {55, {0x00, 0x41, 0xFF}},
        {56, {0x7D, 0x7D, 0xFF}},
        {80, {0xB6, 0xB6, 0xFF}},
        {104, {0x00, 0x00, 0x71}},
        {128, {0x38, 0x38, 0x71}},
        {152, {0x51, 0x51, 0x71}},
        {176, {0x00, 0x00, 0x41}},
        {200, {0x20, 0x20, 0x41}},
        {224, {0x2C, 0x2C, 0x41}},
        {247, {0x2C, 0x30, 0x41}},
        {248, black},
        {255, black},
    };
    pc_start(pc, card_kind::vga);
    set_mode(pc, 19);
    // Pixel i of row 7 gets entry i; the last pixel of the screen gets 31.
    for (unsigned i = 0; i < std::size(entries); ++i)
        video_write(pc, segment_a000, static_cast<uint16_t>(7 * 320 + i), entries[i].index);
    // 63999 is 199 * 320 + 319, the last visible byte.
    video_write(pc, segment_a000, 63999, 31);
    const screen_frame& frame = render_screen(pc);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    // The unary plus makes the index print as a number; a bare uint8_t would print as a character.
    for (unsigned i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(pixel(frame, i, 7), entries[i].colour) << "entry " << +entries[i].index;
    EXPECT_EQ(pixel(frame, 319, 199), white);
    EXPECT_EQ(pixel(frame, 0, 8), black);
}

// Every character with a different attribute: each pixel of the 720 x 400
// screen is checked against the font, the attribute and the ninth-column
// rule.
TEST(Renderer, ColourTextDrawsEveryCharacterInItsAttributesColours)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    ASSERT_NE(font_glyph(pc.font, 0), nullptr) << "the console-data font is missing";
    pc_start(pc, card_kind::vga);
    // Both bytes wrap at 256, and 37 is odd, so the 256 characters get 256 different attributes.
    // Cell 1 gets 37 + 11 = 30h, black on cyan.
    for (unsigned cell = 0; cell < 2000; ++cell) {
        video_write(pc, segment_b800, static_cast<uint16_t>(2 * cell), static_cast<uint8_t>(cell));
        video_write(pc, segment_b800, static_cast<uint16_t>(2 * cell + 1),
                    static_cast<uint8_t>(cell * 37 + 11));
    }
    const screen_frame& frame = render_screen(pc);
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 400);
    ASSERT_EQ(frame.columns, 80);
    ASSERT_EQ(frame.rows, 25);
    for (unsigned cell = 0; cell < 2000; ++cell) {
        uint8_t character = static_cast<uint8_t>(cell);
        uint8_t attribute = static_cast<uint8_t>(cell * 37 + 11);
        rgb foreground = colours16[attribute & 15];   // blinking characters too
        // Bit 7 means blinking and is left out of the background. Cell 4 has attribute 4 * 37 + 11
        // = 9Fh: white on blue, not on light blue.
        rgb background = colours16[(attribute >> 4) & 7];
        const text_cell& got = frame.cells[cell];
        ASSERT_EQ(got.character, character);
        ASSERT_EQ(as_rgb(got.foreground), foreground) << cell;
        ASSERT_EQ(as_rgb(got.background), background) << cell;
        // The attributes here include those that underline on a monochrome card; in colour text
        // they must not.
        ASSERT_FALSE(got.underline);
        const uint8_t* glyph = font_glyph(pc.font, character);
        // A cell is nine pixels wide and sixteen lines high, one more column than the glyph has.
        // Cell 81 starts at x = 9, y = 16.
        unsigned left = cell % 80 * 9, top = cell / 80 * 16;
        for (unsigned line = 0; line < 16; ++line) {
            for (unsigned x = 0; x < 8; ++x)
                ASSERT_EQ(pixel(frame, left + x, top + line),
                          (glyph[line] & (0x80 >> x)) ? foreground : background)
                    << "character " << +character << " line " << line << " column " << x;
            // Characters C0h to DFh repeat their eighth column, bit 0, in the ninth, so that
            // horizontal lines join between cells. The others show background there.
            bool ninth = character >= 0xC0 && character <= 0xDF && (glyph[line] & 1);
            ASSERT_EQ(pixel(frame, left + 8, top + line), ninth ? foreground : background)
                << "character " << +character << " line " << line << " ninth column";
        }
    }
}

TEST(Renderer, TextModesHaveTheirOwnWidthAndColours)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct text_mode {
        uint8_t mode;
        unsigned width, columns;
        rgb colour1, colour4;   // foregrounds of attributes 01h and 04h
    };
    // Modes 0 and 2 show greys where 1 and 3 show colours. The greys equal the usual weighting of
    // six-bit levels: red 42 at 30% is 12.6, rounded to 13 and widened to 34h; blue 42 at 11%
    // rounds to 5, giving 14h.
    const text_mode modes[] = {
        {0, 360, 40, {0x14, 0x14, 0x14}, {0x34, 0x34, 0x34}},
        {1, 360, 40, colours16[1], colours16[4]},
        {2, 720, 80, {0x14, 0x14, 0x14}, {0x34, 0x34, 0x34}},
        {3, 720, 80, colours16[1], colours16[4]},
    };
    for (const text_mode& m : modes) {
        SCOPED_TRACE("mode " + std::to_string(m.mode));
        pc_start(pc, card_kind::cga);
        set_mode(pc, m.mode);
        // Full blocks in the first and the last cell of row 1.
        uint16_t first = static_cast<uint16_t>(2 * m.columns),
                 last = static_cast<uint16_t>(4 * m.columns - 2);
        // With 80 columns, first is 160 and last is 318, the two ends of row 1; the attribute
        // follows at the next odd address.
        video_write(pc, segment_b800, first, 0xDB);
        video_write(pc, segment_b800, first + 1, 0x01);
        video_write(pc, segment_b800, last, 0xDB);
        video_write(pc, segment_b800, last + 1, 0x04);
        const screen_frame& frame = render_screen(pc);
        ASSERT_EQ(frame.width, m.width);
        ASSERT_EQ(frame.height, 400);
        ASSERT_EQ(frame.columns, m.columns);
        EXPECT_EQ(pixel(frame, 0, 24), m.colour1);
        // This is the ninth column of the last cell. It is coloured because DBh lies in the range
        // that repeats its eighth column.
        EXPECT_EQ(pixel(frame, m.width - 1, 24), m.colour4);
        EXPECT_EQ(frame.cells[m.columns].character, 0xDB);
        EXPECT_EQ(frame.cells[2 * m.columns - 1].character, 0xDB);
    }
}

TEST(Renderer, HerculesShowsWhatItsPortsSay)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::hercules);
    const screen_frame& boot = render_screen(pc);   // monochrome text after power-on
    EXPECT_EQ(boot.width, 720);
    EXPECT_EQ(boot.height, 400);
    EXPECT_EQ(boot.columns, 80);
    EXPECT_EQ(boot.rows, 25);

    hercules_program(pc, true);
    // Text and graphics share this segment, so leftover characters and attributes would show as
    // pixels. The four banks of 2000h bytes make 32 KB, or 16384 words.
    video_fill16(pc, segment_b000, 0, 0x0000, 16384);
    video_write(pc, segment_b000, 0, 0x80);                  // line 0, pixel 0
    video_write(pc, segment_b000, 0x2000 + 89, 0x01);        // line 1, pixel 719
    video_write(pc, segment_b000, 0x6000 + 86 * 90, 0x40);   // line 347, pixel 1
    video_write(pc, segment_b000, 90, 0x80);                 // line 4, pixel 0
    const screen_frame& graphics = render_screen(pc);
    ASSERT_EQ(graphics.width, 720);
    ASSERT_EQ(graphics.height, 348);
    EXPECT_EQ(graphics.columns, 0);
    EXPECT_EQ(pixel(graphics, 0, 0), amber);
    EXPECT_EQ(pixel(graphics, 1, 0), black);
    EXPECT_EQ(pixel(graphics, 719, 1), amber);
    EXPECT_EQ(pixel(graphics, 1, 347), amber);
    EXPECT_EQ(pixel(graphics, 0, 4), amber);
    EXPECT_EQ(pixel(graphics, 0, 1), black);

    // The geometry follows the 6845: 40 characters of 16 pixels, 64 rows of
    // two scan lines.
    const uint8_t registers[][2] = {{1, 40}, {6, 64}, {9, 1}};
    // The index port selects the register that the data port then writes, so the order matters.
    // Register 9 holds the scan lines of a row less one, so 1 means two and the height is 64 * 2 =
    // 128.
    for (const auto& r : registers) {
        port_out(pc, hercules_crtc_index_port, r[0]);
        port_out(pc, hercules_crtc_data_port, r[1]);
    }
    const screen_frame& small = render_screen(pc);
    EXPECT_EQ(small.width, 640);
    EXPECT_EQ(small.height, 128);
    EXPECT_EQ(pixel(small, 80, 2), amber);   // byte 90: row 1 (80 bytes on), pixel 80

    // 02h keeps the graphics bit but drops the video bit, 08h. The byte at offset 0 still has its
    // first pixel set, so a black pixel there shows that the picture is blanked.
    port_out(pc, hercules_mode_control_port, 0x02);   // video off
    const screen_frame& dark = render_screen(pc);
    EXPECT_EQ(pixel(dark, 0, 0), black);

    port_out(pc, hercules_config_port, 0x00);   // graphics not allowed: text
    // 0Ah asks for graphics and video together, but the configuration port now forbids graphics.
    // The 40 columns come from register 1, which still holds the value set above.
    port_out(pc, hercules_mode_control_port, 0x0A);
    EXPECT_EQ(render_screen(pc).columns, 40);
}

TEST(Renderer, AVgaIgnoresTheHerculesPortsAndACgaTheModesItLacks)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    hercules_program(pc, true);
    // Graphics would report 0 columns, as the Hercules test expects.
    EXPECT_EQ(render_screen(pc).columns, 80);   // still text mode 3

    pc_start(pc, card_kind::cga);
    set_mode(pc, 6);
    // Mode 16 is also 640 wide, so it is the height that shows the request was ignored: 200 lines
    // instead of 350.
    set_mode(pc, 16);
    EXPECT_EQ(render_screen(pc).width, 640);
    EXPECT_EQ(render_screen(pc).height, 200);
}

TEST(Renderer, MonochromeAttributes)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    ASSERT_NE(font_glyph(pc.font, 0xDB), nullptr) << "the console-data font is missing";
    struct look {
        uint8_t attribute;
        rgb foreground, background;
        bool underline;
    };
    // Low three bits of 001 underline, bit 3 makes the text intense, and 70h reverses. 00h, 08h,
    // 80h and 88h are blank. 71h underlines but does not reverse, and the blink bit in 87h leaves
    // the colours alone.
    const look looks[] = {
        {0x07, amber, black, false}, {0x0F, amber_intense, black, false}, {0x87, amber, black, false},
        {0x01, amber, black, true},  {0x09, amber_intense, black, true},  {0x70, black, amber, false},
        {0x00, black, black, false}, {0x08, black, black, false},         {0x80, black, black, false},
        {0x88, black, black, false}, {0x02, amber, black, false},         {0x71, amber, black, true},
    };
    pc_start(pc, card_kind::hercules);
    for (unsigned i = 0; i < std::size(looks); ++i) {
        video_write(pc, segment_b000, static_cast<uint16_t>(2 * i),
                    0x20);   // a space: only the underline shows
        video_write(pc, segment_b000, static_cast<uint16_t>(2 * i + 1), looks[i].attribute);
    }
    const screen_frame& frame = render_screen(pc);
    for (unsigned i = 0; i < std::size(looks); ++i) {
        SCOPED_TRACE("attribute " + std::to_string(looks[i].attribute));
        const text_cell& cell = frame.cells[i];
        EXPECT_EQ(as_rgb(cell.foreground), looks[i].foreground);
        EXPECT_EQ(as_rgb(cell.background), looks[i].background);
        EXPECT_EQ(cell.underline, looks[i].underline);
        EXPECT_EQ(pixel(frame, 9 * i + 4, 5), looks[i].background);
        EXPECT_EQ(pixel(frame, 9 * i + 4, 14),
                  looks[i].underline ? looks[i].foreground : looks[i].background);
    }
}

TEST(Renderer, WithoutTheFontTextIsSaidOnceAndShowsOnlyItsColours)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    font_use_file(pc.font, "/nonexistent/default8x16.psf.gz");
    pc_start(pc, card_kind::vga);
    video_write(pc, segment_b800, 0, 0xDB);
    video_write(pc, segment_b800, 1, 0x1E);
    // Capture starts after pc_start, so the message must come from the renders. There are two of
    // them and the whole text is compared, so a second message would fail the test.
    testing::internal::CaptureStderr();
    render_screen(pc);
    const screen_frame& frame = render_screen(pc);
    std::string said = testing::internal::GetCapturedStderr();
    // Returns to the default font; the last check of the test relies on this to find a glyph
    // again.
    font_use_file(pc.font, nullptr);
    EXPECT_EQ(said, "kavrel: cannot read the PC font /nonexistent/default8x16.psf.gz (Debian package "
                    "console-data): cannot open it; text shows no characters\n");
    EXPECT_EQ(frame.cells[0].character, 0xDB);   // a terminal can still print the text
    EXPECT_EQ(as_rgb(frame.cells[0].foreground), colours16[14]);
    // The middle of a full block would be yellow if the glyph were drawn. Without the font it
    // shows the background of attribute 1Eh, blue.
    EXPECT_EQ(pixel(frame, 4, 8), colours16[1]);
    EXPECT_NE(font_glyph(pc.font, 0xDB), nullptr);
}
