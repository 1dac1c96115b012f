// The EGA/VGA card's ports, register indices and bits: the sequencer and
// the graphics controller in front of the four 64 KB planes behind A000.
// Each register pair is an index port and a data port at index + 1, so a
// 16-bit output to the index port sets a register at once (index in the low
// byte, value in the high byte).
#pragma once

#include <cstdint>

inline constexpr uint16_t sequencer_index_port = 0x3C4;
inline constexpr uint16_t sequencer_data_port = 0x3C5;
inline constexpr uint16_t graphics_controller_index_port = 0x3CE;
inline constexpr uint16_t graphics_controller_data_port = 0x3CF;

// Sequencer registers.
inline constexpr uint8_t sequencer_map_mask = 2;     // bits 0-3: the planes a write reaches
inline constexpr uint8_t sequencer_memory_mode = 4;  // bit 1 extended memory, bit 2 not odd/even, bit 3 chain-4
inline constexpr uint8_t sequencer_index_bits = 0x07;
inline constexpr uint8_t memory_mode_bits = 0x0E;
inline constexpr uint8_t memory_mode_chain4 = 0x08;

// Graphics controller registers.
inline constexpr uint8_t gc_set_reset = 0;          // bits 0-3: the value a set/reset plane gets
inline constexpr uint8_t gc_enable_set_reset = 1;   // bits 0-3: the planes that take set/reset
inline constexpr uint8_t gc_color_compare = 2;      // bits 0-3: the colour read mode 1 looks for
inline constexpr uint8_t gc_data_rotate = 3;        // bits 0-2 rotate count, bits 3-4 function
inline constexpr uint8_t gc_read_map_select = 4;    // bits 0-1: the plane read mode 0 returns
inline constexpr uint8_t gc_mode = 5;               // write mode, read mode, odd/even, 256 colours
inline constexpr uint8_t gc_miscellaneous = 6;      // bit 0 graphics, bits 2-3 memory map
inline constexpr uint8_t gc_color_dont_care = 7;    // bits 0-3: the planes read mode 1 compares
inline constexpr uint8_t gc_bit_mask = 8;           // the bits a write takes from the function
inline constexpr uint8_t gc_index_bits = 0x0F;

inline constexpr uint8_t gc_all_planes = 0x0F;
inline constexpr uint8_t gc_all_bits = 0xFF;

// Register 3, bits 0-2 and 3-4: the rotate count and the function that
// combines the data with the latches.
inline constexpr uint8_t gc_rotate_bits = 0x07;
inline constexpr unsigned gc_function_shift = 3;
inline constexpr uint8_t gc_function_replace = 0x00;
inline constexpr uint8_t gc_function_and = 0x08;
inline constexpr uint8_t gc_function_or = 0x10;
inline constexpr uint8_t gc_function_xor = 0x18;

// Register 5: bits 0-1 the write mode, bit 3 read mode 1, bit 4 odd/even,
// bit 5 the CGA's interleaved 4-colour shift, bit 6 256 colours.
inline constexpr uint8_t gc_mode_write_bits = 0x03;
inline constexpr uint8_t gc_mode_read_compare = 0x08;
inline constexpr uint8_t gc_mode_odd_even = 0x10;
inline constexpr uint8_t gc_mode_shift_interleave = 0x20;
inline constexpr uint8_t gc_mode_256_colours = 0x40;
inline constexpr uint8_t gc_mode_bits = 0x7B;

inline constexpr uint32_t plane_bytes = 65536;
