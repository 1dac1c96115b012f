// What the monitor shows: the card's current mode and memory turned into RGB
// pixels at the mode's own resolution. The colour cards show the mode their
// BIOS set last; the Hercules card shows what its mode-control byte,
// configuration switch and 6845 registers make of its memory.
#include "pc/renderer.h"

#include "pc/palettes.h"
#include "pc/pc.h"
#include "pc/plane_spread.h"
#include "pc/video_mode.h"

#include <bit>
#include <cstring>

static void begin_frame(renderer_state& screen, unsigned width, unsigned height, unsigned columns = 0,
                        unsigned rows = 0)
{
    std::vector<uint8_t>& pixels = screen.pixels;
    std::vector<text_cell>& cells = screen.cells;
    screen_frame& frame = screen.frame;
    pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    cells.assign(static_cast<std::size_t>(columns) * rows, text_cell{});
    frame = screen_frame{};
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    frame.rgb = pixels.data();
    frame.columns = static_cast<uint16_t>(columns);
    frame.rows = static_cast<uint16_t>(rows);
    frame.cells = columns ? cells.data() : nullptr;
}

static void put_pixel(renderer_state& screen, unsigned x, unsigned y, rgb_colour colour)
{
    uint8_t* p = &screen.pixels[(static_cast<std::size_t>(y) * screen.frame.width + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

static void copy_colour(uint8_t (&to)[3], rgb_colour colour)
{
    to[0] = colour.r;
    to[1] = colour.g;
    to[2] = colour.b;
}

// Text ---------------------------------------------------------------------

inline constexpr unsigned cell_width = 9;
// The monochrome underline lies on the cell's scan line 14 of 0 to 15.
inline constexpr unsigned underline_row = 14;

struct cell_look {
    rgb_colour foreground;
    rgb_colour background;
    bool underline = false;
};

// Characters C0h to DFh are the line-drawing ones: the card repeats their
// eighth column in the ninth so that lines join; every other character has
// a background ninth column.
static bool ninth_column_repeats(uint8_t character)
{
    return character >= 0xC0 && character <= 0xDF;
}

static void draw_cell(pc_machine& machine, unsigned column, unsigned row, uint8_t character,
                      const cell_look& look)
{
    renderer_state& screen = machine.renderer;
    text_cell& cell = screen.cells[row * screen.frame.columns + column];
    cell.character = character;
    copy_colour(cell.foreground, look.foreground);
    copy_colour(cell.background, look.background);
    cell.underline = look.underline;

    const uint8_t* glyph = font_glyph(machine.font, character);
    for (unsigned line = 0; line < glyph_rows; ++line) {
        uint16_t bits = glyph ? glyph[line] : 0;   // bit 7: leftmost
        bits = static_cast<uint16_t>(bits << 1 | (ninth_column_repeats(character) ? (bits & 1) : 0));
        if (look.underline && line == underline_row)
            bits = 0x1FF;
        for (unsigned x = 0; x < cell_width; ++x) {
            bool lit = (bits >> (cell_width - 1 - x)) & 1;
            put_pixel(screen, column * cell_width + x, row * glyph_rows + line,
                      lit ? look.foreground : look.background);
        }
    }
}

// Colour text: attribute bits 0-3 foreground, 4-6 background, bit 7 blink. A
// still picture shows a blinking character in its foreground colour.
static cell_look colour_look(uint8_t attribute, const std::array<rgb_colour, 16>& colours)
{
    return {colours[attribute & 0x0F], colours[(attribute >> 4) & 0x07], false};
}

static void render_colour_text(pc_machine& machine, const video_mode_facts& mode,
                               const std::array<rgb_colour, 16>& colours)
{
    unsigned columns = mode.columns;
    unsigned rows = mode.height / glyph_rows;
    begin_frame(machine.renderer, mode.width, mode.height, columns, rows);
    const uint8_t* memory = machine.colour.bytes;   // page 0 at B800:0000
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned column = 0; column < columns; ++column) {
            const uint8_t* pair = &memory[2 * (row * columns + column)];
            draw_cell(machine, column, row, pair[0], colour_look(pair[1], colours));
        }
}

// Graphics on the colour cards ---------------------------------------------

// CGA graphics: the rows interleaved in two banks, the leftmost pixel in
// the highest bits.
static void render_cga(pc_machine& machine, const video_mode_facts& mode, const rgb_colour* colours)
{
    unsigned width = mode.width;
    begin_frame(machine.renderer, width, mode.height);
    const uint8_t* memory = machine.colour.bytes;
    unsigned pixels_per_byte = width / mode.row_bytes;
    unsigned bits_per_pixel = 8 / pixels_per_byte;
    unsigned value_mask = (1u << bits_per_pixel) - 1;
    for (unsigned y = 0; y < mode.height; ++y) {
        const uint8_t* row = &memory[cga_line_offset(static_cast<uint16_t>(y))];
        for (unsigned x = 0; x < width; ++x) {
            unsigned shift = 8 - bits_per_pixel * (x % pixels_per_byte + 1);
            put_pixel(machine.renderer, x, y, colours[(row[x / pixels_per_byte] >> shift) & value_mask]);
        }
    }
}

// The planar modes: a pixel's colour number has bit n from plane n, eight
// pixels to an address. `colour_of` maps the 4-bit number; it is asked once
// for each of the 16.
//
// Two neighbouring pixels' numbers make a byte, and a table of the 256 pairs
// holds their six RGB bytes in the low six bytes of a 64-bit word, so that
// one 8-byte store (on a little-endian machine) writes both; its two bytes
// too many are written over by the next pair. Only the frame's last eight pixels go a pixel at a time, as
// no byte follows them.
template <typename colour_function>
static void render_planar(pc_machine& machine, const video_mode_facts& mode, colour_function colour_of)
{
    unsigned width = mode.width;
    unsigned height = mode.height;
    begin_frame(machine.renderer, width, height);
    rgb_colour colours[16];
    for (unsigned value = 0; value < 16; ++value)
        colours[value] = colour_of(value);
    uint64_t pairs[256];
    for (unsigned pair = 0; pair < 256; ++pair) {
        const rgb_colour& left = colours[pair & 0x0F];
        const rgb_colour& right = colours[pair >> 4];
        pairs[pair] = uint64_t{left.r} | uint64_t{left.g} << 8 | uint64_t{left.b} << 16 |
                      uint64_t{right.r} << 24 | uint64_t{right.g} << 32 | uint64_t{right.b} << 40;
    }
    unsigned row_bytes = mode.row_bytes;
    const uint32_t* planes = machine.graphics.planes;
    uint8_t* frame_end = machine.renderer.pixels.data() + machine.renderer.pixels.size();
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* out = &machine.renderer.pixels[static_cast<std::size_t>(y) * width * 3];
        const uint32_t* row = &planes[static_cast<std::size_t>(y) * row_bytes];
        for (unsigned x = 0; x < width; x += 8) {
            uint32_t word = row[x / 8];
            uint64_t values = plane_spread[word & 0xFF] | plane_spread[word >> 8 & 0xFF] << 1 |
                              plane_spread[word >> 16 & 0xFF] << 2 | plane_spread[word >> 24] << 3;
            // The last pair's store reaches 26 bytes on from the first.
            bool room = x + 8 <= width && frame_end - out >= 26;
            if (std::endian::native == std::endian::little && room) {
                // Byte 2k: pixel 2k's number in the low half, pixel 2k + 1's
                // in the high half.
                uint64_t paired = values | values >> 4;
                for (unsigned k = 0; k < 4; ++k, out += 6) {
                    uint64_t both = pairs[(paired >> (16 * k)) & 0xFF];
                    std::memcpy(out, &both, sizeof both);
                }
                continue;
            }
            for (unsigned k = 0; k < 8 && x + k < width; ++k, out += 3) {
                const rgb_colour& c = colours[(values >> (8 * k)) & 0x0F];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
        }
    }
}

static rgb_colour sixteen_colours(unsigned value)
{
    return standard_colours[value];
}

// Mode 15: plane 0 the video bit, plane 2 the intensity bit.
static rgb_colour monochrome_graphics(unsigned value)
{
    if (value & 4)
        return mono_graphics_intense;
    return (value & 1) ? mono_graphics_normal : black;
}

// Mode 17 displays plane 0 only.
static rgb_colour two_colours(unsigned value)
{
    return (value & 1) ? white : black;
}

// Mode 19: byte y * 320 + x, which chain-4 keeps in plane (address % 4).
static void render_linear(pc_machine& machine, const video_mode_facts& mode)
{
    begin_frame(machine.renderer, mode.width, mode.height);
    unsigned pixels = static_cast<unsigned>(mode.width) * mode.height;
    const uint32_t* planes = machine.graphics.planes;
    for (unsigned address = 0; address < pixels; ++address) {
        auto colour = static_cast<uint8_t>(planes[address >> 2] >> (8 * (address & 3)));
        put_pixel(machine.renderer, address % mode.width, address / mode.width, mode19_colours[colour]);
    }
}

static void render_colour_graphics(pc_machine& machine, const video_mode_facts& mode)
{
    static constexpr rgb_colour black_and_white[2] = {black, white};
    switch (mode.palette) {
    case mode_palette::cga_mode4: render_cga(machine, mode, mode4_colours.data()); break;
    case mode_palette::cga_mode5: render_cga(machine, mode, mode5_colours.data()); break;
    case mode_palette::black_white: render_cga(machine, mode, black_and_white); break;
    case mode_palette::mono_graphics: render_planar(machine, mode, monochrome_graphics); break;
    case mode_palette::plane0: render_planar(machine, mode, two_colours); break;
    case mode_palette::standard: render_planar(machine, mode, sixteen_colours); break;
    case mode_palette::dac_256: render_linear(machine, mode); break;
    case mode_palette::greys:
    case mode_palette::phosphor:
        begin_frame(machine.renderer, 0, 0);
        break;   // no colour graphics mode has them
    }
}

static void render_colour_card(pc_machine& machine)
{
    const video_mode_facts* mode = video_mode_facts_of(bios_displayed_mode(machine));
    if (!mode || !(mode->cga_bios || mode->vga_bios)) {
        begin_frame(machine.renderer, 0, 0);   // the BIOS sets no other mode
        return;
    }
    if (mode->layout == video_layout::text)
        render_colour_text(machine, *mode,
                           mode->palette == mode_palette::greys ? standard_greys : standard_colours);
    else
        render_colour_graphics(machine, *mode);
}

// The Hercules card --------------------------------------------------------

// The 6845's geometry: R1 characters a row, R6 character rows (7 bits), R9 + 1
// scan lines a row (5 bits), the start address in R12 (6 bits) and R13.
struct crtc_geometry {
    unsigned columns, rows, lines_per_row, start;
};

static crtc_geometry geometry(const hercules_state& card)
{
    return {card.crtc[crtc_horizontal_displayed], card.crtc[crtc_vertical_displayed] & 0x7Fu,
            (card.crtc[crtc_maximum_scan_line] & 0x1Fu) + 1u,
            (card.crtc[crtc_start_high] & 0x3Fu) << 8 | card.crtc[crtc_start_low]};
}

// Graphics: 16 pixels a character position (two bytes), the bank chosen by
// the low two bits of the scan line within the character row.
static void render_hercules_graphics(renderer_state& screen, const hercules_state& card,
                                     const crtc_geometry& g)
{
    begin_frame(screen, g.columns * 16, g.rows * g.lines_per_row);
    const screen_frame& frame = screen.frame;
    if (!(card.mode_control & hercules_mode_video_enable))
        return;
    bool page1 = (card.mode_control & hercules_mode_page1) && (card.config & hercules_config_allow_page1);
    uint32_t page = page1 ? hercules_page_bytes : 0;
    for (unsigned y = 0; y < frame.height; ++y) {
        unsigned row = y / g.lines_per_row;
        unsigned bank = (y % g.lines_per_row) & 3;
        for (unsigned x = 0; x < frame.width; ++x) {
            uint32_t in_bank = (2 * (g.start + row * g.columns) + x / 8) & (hercules_bank_bytes - 1);
            uint8_t byte = card.memory[page + hercules_bank_bytes * bank + in_bank];
            if ((byte >> (7 - x % 8)) & 1)
                put_pixel(screen, x, y, phosphor_normal);
        }
    }
}

// Monochrome attributes: 00h, 08h, 80h and 88h hide the character; 70h (and
// F0h, F8h, 78h) is reverse video; otherwise the character is lit, intense
// with bit 3, and underlined when the low three bits are 001.
static cell_look monochrome_look(uint8_t attribute)
{
    rgb_colour lit = (attribute & 0x08) ? phosphor_intense : phosphor_normal;
    switch (attribute & 0x77) {
    case 0x00: return {black, black, false};
    case 0x70: return {black, phosphor_normal, false};
    default: return {lit, black, (attribute & 0x07) == 0x01};
    }
}

// Text: the cells as the 6845 addresses them, each drawn 9 x 16 as a VGA shows
// monochrome text, whatever scan-line count R9 gives the monitor.
static void render_hercules_text(pc_machine& machine, const hercules_state& card, const crtc_geometry& g)
{
    begin_frame(machine.renderer, g.columns * cell_width, g.rows * glyph_rows, g.columns, g.rows);
    bool enabled = card.mode_control & hercules_mode_video_enable;
    for (unsigned row = 0; row < g.rows; ++row)
        for (unsigned column = 0; column < g.columns; ++column) {
            uint32_t at = (2 * (g.start + row * g.columns + column)) & (hercules_page_bytes - 1);
            uint8_t attribute = enabled ? card.memory[at + 1] : 0x00;
            draw_cell(machine, column, row, enabled ? card.memory[at] : 0x20, monochrome_look(attribute));
        }
}

static void render_hercules(pc_machine& machine)
{
    const hercules_state& card = machine.hercules;
    crtc_geometry g = geometry(card);
    if ((card.mode_control & hercules_mode_graphics) && (card.config & hercules_config_allow_graphics))
        render_hercules_graphics(machine.renderer, card, g);
    else
        render_hercules_text(machine, card, g);
}

const screen_frame& render_screen(pc_machine& machine)
{
    if (machine.card == card_kind::hercules)
        render_hercules(machine);
    else
        render_colour_card(machine);
    return machine.renderer.frame;
}
