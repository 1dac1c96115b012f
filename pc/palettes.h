// The colours the BIOS gives each mode, as RGB. The cards' own values are
// 6-bit DAC levels (0 to 63) or the 2-bit levels of the CGA's RGBI signal;
// an 8-bit level repeats the top bits of the 6-bit one (2Ah gives AAh).
#pragma once

#include <array>
#include <cstdint>

struct rgb_colour {
    uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const rgb_colour&) const = default;
};

constexpr uint8_t dac_level(uint8_t six_bits)
{
    return static_cast<uint8_t>(six_bits << 2 | six_bits >> 4);
}

constexpr rgb_colour dac_colour(uint8_t r, uint8_t g, uint8_t b)
{
    return {dac_level(r), dac_level(g), dac_level(b)};
}

// The sixteen colours of the text modes and of the 16-colour graphics modes,
// in IRGB order. Colour 6 is brown: its green is halved.
// clang-format off
inline constexpr std::array<rgb_colour, 16> standard_colours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// The grey modes (0 and 2) sum the same colours to greys with the weights
// 30 % red, 59 % green and 11 % blue, as the VGA BIOS does, on 6-bit levels.
constexpr std::array<rgb_colour, 16> grey_colours()
{
    std::array<rgb_colour, 16> greys{};
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const rgb_colour& c = standard_colours[i];
        unsigned sum = 30u * (c.r >> 2) + 59u * (c.g >> 2) + 11u * (c.b >> 2);
        uint8_t level = static_cast<uint8_t>((sum + 50) / 100);
        greys[i] = dac_colour(level, level, level);
    }
    return greys;
}
inline constexpr std::array<rgb_colour, 16> standard_greys = grey_colours();

// CGA 320 x 200, colours 1 to 3 at high intensity on a black background:
// palette 1 (cyan, magenta, white) in mode 4 and the palette of the
// colour-burst-off mode 5 (cyan, red, white).
inline constexpr std::array<rgb_colour, 4> mode4_colours = {
    {{0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}}};
inline constexpr std::array<rgb_colour, 4> mode5_colours = {
    {{0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0xFF}}};

inline constexpr rgb_colour black = {0x00, 0x00, 0x00};
inline constexpr rgb_colour white = {0xFF, 0xFF, 0xFF};

// Mode 15 (640 x 350 monochrome): plane 0 is the video bit, plane 2 the
// intensity bit.
inline constexpr rgb_colour mono_graphics_normal = {0xAA, 0xAA, 0xAA};
inline constexpr rgb_colour mono_graphics_intense = white;

// The amber phosphor of the monochrome monitor on the Hercules machine: the
// normal level for graphics and ordinary text, the intense one for text
// with attribute bit 3.
inline constexpr rgb_colour phosphor_normal = {0xD0, 0x90, 0x00};
inline constexpr rgb_colour phosphor_intense = {0xFF, 0xC8, 0x40};

// The VGA BIOS's 256-colour table of mode 19:
//   0-15     the sixteen standard colours;
//   16-31    sixteen greys from black to white;
//   32-247   nine rings of 24 hues, blue through magenta, red, yellow, green
//            and cyan back towards blue: three saturations (high, medium,
//            low) at each of three brightnesses (63, 28, 16);
//   248-255  black.
// Each ring is drawn from five levels, lowest to highest.
inline constexpr uint8_t dac_greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                          0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
inline constexpr uint8_t dac_ring_levels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
};

// One ring: which level red, green and blue take at each of the 24 hues.
struct ring_step {
    uint8_t r, g, b;
};
inline constexpr ring_step dac_ring[24] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},   // blue to red
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},   // red to green
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},   // green to blue
};

constexpr std::array<rgb_colour, 256> default_dac()
{
    std::array<rgb_colour, 256> dac{};
    for (std::size_t i = 0; i < 16; ++i) {
        dac[i] = standard_colours[i];
        dac[16 + i] = dac_colour(dac_greys[i], dac_greys[i], dac_greys[i]);
    }
    for (std::size_t ring = 0; ring < 9; ++ring)
        for (std::size_t hue = 0; hue < 24; ++hue) {
            const uint8_t* level = dac_ring_levels[ring];
            const ring_step& step = dac_ring[hue];
            dac[32 + 24 * ring + hue] = dac_colour(level[step.r], level[step.g], level[step.b]);
        }
    return dac;   // 248 to 255 stay black
}
inline constexpr std::array<rgb_colour, 256> mode19_colours = default_dac();

static_assert(mode19_colours[32] == rgb_colour{0x00, 0x00, 0xFF});
static_assert(mode19_colours[40] == rgb_colour{0xFF, 0x00, 0x00});
