// The numbers of the "-lh2-" coding, each stated once: the decoder and the
// tests take them from here.
//
// LZSS over an 8,192-byte window (spaces at the start). Literals and match
// lengths are symbols of an adaptive tree of 286 leaves, updated as -lh1-'s
// is: 0 to 255 a byte, 256 to 284 a match of symbol - 253 bytes (3 to 31),
// 285 and 8 bits e a match of 32 + e bytes. A distance is 64 h + (6 bits) +
// 1, h a leaf of a second adaptive tree that grows with the output, from one
// leaf to 128.
#pragma once

#include <cstdint>

inline constexpr uint32_t lh2_window = 8192;
inline constexpr int16_t lh2_code_symbols = 286;
inline constexpr int16_t lh2_first_match = 256;
inline constexpr int16_t lh2_escape = 285;
inline constexpr unsigned lh2_escape_bits = 8;
inline constexpr uint32_t lh2_escape_base = 32;
inline constexpr uint32_t lh2_length_bias = 253;
inline constexpr uint32_t lh2_longest_match = 256;

inline constexpr unsigned lh2_position_leaves = 128;
inline constexpr unsigned lh2_position_slots = 2 * lh2_position_leaves - 1;
inline constexpr unsigned lh2_position_low_bits = 6;
// A leaf h = K is added once the output passes 64 K bytes.
inline constexpr uint32_t lh2_growth_step = 1u << lh2_position_low_bits;
// The position tree is rebuilt when its counter of updates reaches this.
inline constexpr uint16_t lh2_position_limit = 0x8000;

static_assert(lh2_escape - lh2_length_bias == 32 && lh2_escape_base == 32);
static_assert(lh2_position_leaves << lh2_position_low_bits == lh2_window, "a distance reaches the whole window");
