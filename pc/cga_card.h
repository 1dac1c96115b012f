// The CGA's memory as its graphics modes lay it out: 32 KB at B800, 80 bytes
// a pixel row, even rows in the bank at 0 and odd rows in the bank at 8192.
// The VGA keeps the same layout at B800 for modes 4 to 6.
#pragma once

#include <cstdint>

inline constexpr uint32_t colour_memory_bytes = 32768;
inline constexpr uint32_t colour_window = 0xB8000;
inline constexpr uint16_t cga_row_bytes = 80;
inline constexpr uint16_t cga_bank_bytes = 8192;

// Where pixel row `line` starts. Video memory takes 16-bit offsets, so the
// sum wraps as the processor's would.
constexpr uint16_t cga_line_offset(uint16_t line)
{
    return static_cast<uint16_t>(cga_bank_bytes * (line & 1) + cga_row_bytes * (line >> 1));
}
