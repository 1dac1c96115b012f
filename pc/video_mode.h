// The video modes and what each one is: its resolution, how video memory
// holds it, the bytes of one pixel row, its colours and which BIOS sets it.
// The BIOS loads a mode from this table, the renderer shows one from it and
// the PCX reader lays its lines out by it.
#pragma once

#include <cstdint>

// The BIOS's mode numbers, and the Hercules card's graphics, which no BIOS
// sets (a program programs the card port by port) and which takes a number
// above any a BIOS call can carry.
enum class video_mode : uint8_t {
    text_40_grey = 0,
    text_40 = 1,
    text_80_grey = 2,
    text_80 = 3,
    cga_320_4 = 4,
    cga_320_4_burst_off = 5,
    cga_640_2 = 6,
    mono_text = 7,
    ega_320_16 = 13,
    ega_640_16 = 14,
    ega_640_mono = 15,
    ega_640_350_16 = 16,
    vga_640_2 = 17,
    vga_640_16 = 18,
    vga_320_256 = 19,
    hercules_graphics = 0xFF,
};

enum class video_layout : uint8_t {
    text,       // character and attribute pairs from the start of B800 (B000 on the Hercules card)
    cga,        // B800, even lines in the first bank, odd lines at 8192
    planar,     // EGA/VGA planes at A000, written through the graphics controller
    linear,     // one byte a pixel at A000, which chain-4 spreads over the planes
    hercules,   // B000, four banks of 8 KB, 90 bytes a row
};

// Which colours the mode shows its pixel values (or attributes) in.
enum class mode_palette : uint8_t {
    greys,           // the 16 text colours as the greys of a composite monitor
    standard,        // the 16 IRGB colours
    cga_mode4,       // cyan, magenta, white on black
    cga_mode5,       // cyan, red, white on black
    black_white,     // bit set: white
    mono_graphics,   // plane 0 the video bit, plane 2 the intensity bit
    plane0,          // only plane 0 is displayed: white or black
    dac_256,         // the VGA BIOS's default 256 DAC colours
    phosphor,        // the monochrome monitor
};

struct video_mode_facts {
    video_mode mode;
    video_layout layout;
    uint16_t width;       // pixels (text: cells of 9 x 16)
    uint16_t height;
    uint16_t columns;     // text: cells a row, 25 rows; 0 in graphics
    uint16_t row_bytes;   // bytes of one pixel row in video memory (per plane), or of one cell row
    uint16_t colours;
    mode_palette palette;
    bool cga_bios;   // a CGA's BIOS sets it (and so does a VGA's)
    bool vga_bios;   // a VGA's BIOS sets it
    uint8_t graphics_mode_register;   // graphics controller register 5 as the VGA BIOS sets it
};

// clang-format off
inline constexpr video_mode_facts video_modes[] = {
    {video_mode::text_40_grey,        video_layout::text,      360, 400, 40,  80,  16, mode_palette::greys,         true,  true,  0x10},
    {video_mode::text_40,             video_layout::text,      360, 400, 40,  80,  16, mode_palette::standard,      true,  true,  0x10},
    {video_mode::text_80_grey,        video_layout::text,      720, 400, 80, 160,  16, mode_palette::greys,         true,  true,  0x10},
    {video_mode::text_80,             video_layout::text,      720, 400, 80, 160,  16, mode_palette::standard,      true,  true,  0x10},
    {video_mode::cga_320_4,           video_layout::cga,       320, 200,  0,  80,   4, mode_palette::cga_mode4,     true,  true,  0x30},
    {video_mode::cga_320_4_burst_off, video_layout::cga,       320, 200,  0,  80,   4, mode_palette::cga_mode5,     true,  true,  0x30},
    {video_mode::cga_640_2,           video_layout::cga,       640, 200,  0,  80,   2, mode_palette::black_white,   true,  true,  0x00},
    {video_mode::mono_text,           video_layout::text,      720, 400, 80, 160,   4, mode_palette::phosphor,      false, false, 0x10},
    {video_mode::ega_320_16,          video_layout::planar,    320, 200,  0,  40,  16, mode_palette::standard,      false, true,  0x00},
    {video_mode::ega_640_16,          video_layout::planar,    640, 200,  0,  80,  16, mode_palette::standard,      false, true,  0x00},
    {video_mode::ega_640_mono,        video_layout::planar,    640, 350,  0,  80,   4, mode_palette::mono_graphics, false, true,  0x00},
    {video_mode::ega_640_350_16,      video_layout::planar,    640, 350,  0,  80,  16, mode_palette::standard,      false, true,  0x00},
    {video_mode::vga_640_2,           video_layout::planar,    640, 480,  0,  80,   2, mode_palette::plane0,        false, true,  0x00},
    {video_mode::vga_640_16,          video_layout::planar,    640, 480,  0,  80,  16, mode_palette::standard,      false, true,  0x00},
    {video_mode::vga_320_256,         video_layout::linear,    320, 200,  0, 320, 256, mode_palette::dac_256,       false, true,  0x40},
    {video_mode::hercules_graphics,   video_layout::hercules,  720, 348,  0,  90,   2, mode_palette::phosphor,      false, false, 0x00},
};
// clang-format on

// The facts of a mode number (0xFF: Hercules graphics); null for a number
// no mode has.
constexpr const video_mode_facts* video_mode_facts_of(uint8_t number)
{
    for (const video_mode_facts& facts : video_modes)
        if (static_cast<uint8_t>(facts.mode) == number)
            return &facts;
    return nullptr;
}

constexpr const video_mode_facts& video_mode_facts_of(video_mode mode)
{
    return *video_mode_facts_of(static_cast<uint8_t>(mode));
}
