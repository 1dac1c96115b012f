// The Hercules graphics card's ports, registers and bits: an MDA-compatible
// monochrome card with 64 KB at B000 and a graphics mode of one bit per
// pixel.
#pragma once

#include <cstdint>

// The 6845 CRT controller's index and data. The card decodes only the low
// address bit in 0x3B0 to 0x3B7, so the pair also answers at 0x3B0 / 0x3B1,
// 0x3B2 / 0x3B3 and 0x3B6 / 0x3B7.
inline constexpr uint16_t hercules_crtc_index_port = 0x3B4;
inline constexpr uint16_t hercules_crtc_data_port = 0x3B5;
inline constexpr uint16_t hercules_crtc_ports_first = 0x3B0;
inline constexpr uint16_t hercules_crtc_ports_last = 0x3B7;
inline constexpr uint16_t hercules_mode_control_port = 0x3B8;
inline constexpr uint16_t hercules_config_port = 0x3BF;
inline constexpr uint16_t hercules_ports_first = 0x3B0;
inline constexpr uint16_t hercules_ports_last = 0x3BF;

// Mode control: bit 0 high resolution (an MDA bit the Hercules card
// ignores), bit 1 graphics, bit 3 video enable, bit 5 blink, bit 7 display
// page 1 (at B000:8000).
inline constexpr uint8_t hercules_mode_high_resolution = 0x01;
inline constexpr uint8_t hercules_mode_graphics = 0x02;
inline constexpr uint8_t hercules_mode_video_enable = 0x08;
inline constexpr uint8_t hercules_mode_blink = 0x20;
inline constexpr uint8_t hercules_mode_page1 = 0x80;

// The configuration switch: bit 0 allows graphics, bit 1 maps page 1 into
// B800-BFFF and allows it to be displayed.
inline constexpr uint8_t hercules_config_allow_graphics = 0x01;
inline constexpr uint8_t hercules_config_allow_page1 = 0x02;
inline constexpr uint8_t hercules_config_bits = 0x03;

// The 6845 has R0 to R17; the index takes five bits. R1 horizontal displayed
// (characters), R6 vertical displayed (character rows), R9 maximum scan line
// (lines per row - 1), R12/R13 start address.
inline constexpr unsigned hercules_crtc_registers = 18;
inline constexpr uint8_t hercules_crtc_index_bits = 0x1F;
inline constexpr uint8_t crtc_horizontal_displayed = 1;
inline constexpr uint8_t crtc_vertical_displayed = 6;
inline constexpr uint8_t crtc_maximum_scan_line = 9;
inline constexpr uint8_t crtc_start_high = 12;
inline constexpr uint8_t crtc_start_low = 13;

// The values of registers 0 to 11 for the card's two usual modes. Graphics:
// 45 character positions of 16 pixels (720 pixels, 90 bytes a row) and 87
// rows of 4 scan lines (348 lines). Text, as a monochrome BIOS loads it for
// mode 7: 80 x 25 characters of 14 scan lines, the cursor on lines 11 and 12.
inline constexpr unsigned hercules_crtc_table_size = 12;
inline constexpr uint8_t hercules_graphics_crtc[hercules_crtc_table_size] = {
    0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00,
};
inline constexpr uint8_t hercules_text_crtc[hercules_crtc_table_size] = {
    0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C,
};

// Memory: two pages of 32 KB, page 0 at B0000; in graphics each page holds
// four banks of 8 KB, scan line n of a character row in bank n % 4.
inline constexpr uint32_t hercules_memory_bytes = 65536;
inline constexpr uint32_t hercules_window = 0xB0000;
inline constexpr uint32_t hercules_page_bytes = 0x8000;
inline constexpr uint32_t hercules_bank_bytes = 0x2000;
