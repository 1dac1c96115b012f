// The numbers of the "-lh3-" coding, each stated once: the decoder and the
// tests take them from here.
//
// Blocks as in -lh5-, each a count of codes, a canonical code of 286
// literal/length symbols whose lengths come as 1 + 4 bits each, and a
// position code of 128 symbols, sent or fixed. Symbol 285 is followed by 8
// bits that extend it; a symbol above 255 is a match of symbol - 253 bytes
// whose distance is 64 h + (6 bits) + 1, h a symbol of the position code.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t lh3_window = 8192;
inline constexpr unsigned lh3_count_bits = 16;
inline constexpr unsigned lh3_codes = 286;
inline constexpr unsigned lh3_length_bits = 4;
inline constexpr unsigned lh3_single_code_bits = 9;
inline constexpr unsigned lh3_escape = 285;
inline constexpr unsigned lh3_escape_bits = 8;
inline constexpr unsigned lh3_length_bias = 253;
inline constexpr unsigned lh3_longest_match = 256;
inline constexpr unsigned lh3_positions = 128;
inline constexpr unsigned lh3_position_length_bits = 4;
inline constexpr unsigned lh3_single_position_bits = 7;
inline constexpr unsigned lh3_position_low_bits = 6;
// Three lengths of 1 at the start of a table stand for a table of one symbol.
inline constexpr unsigned lh3_single_marks = 3;

// The position code of a block that sends none: lengths by runs of symbols.
constexpr std::array<uint8_t, lh3_positions> lh3_fixed_position_lengths()
{
    std::array<uint8_t, lh3_positions> lengths{};
    constexpr uint8_t run_ends[][2] = {{1, 2}, {3, 4}, {6, 5}, {13, 6}, {31, 7}, {78, 8}, {128, 9}};
    unsigned s = 0;
    for (const auto& run : run_ends)
        for (; s < run[0]; ++s)
            lengths[s] = run[1];
    return lengths;
}
inline constexpr std::array<uint8_t, lh3_positions> lh3_fixed_positions = lh3_fixed_position_lengths();

constexpr bool lh3_fixed_code_complete()
{
    uint32_t space = 0;   // in units of 2^-9
    for (uint8_t length : lh3_fixed_positions)
        space += 512u >> length;
    return space == 512;
}
static_assert(lh3_fixed_code_complete(), "the fixed position code fills its code space");
static_assert(lh3_fixed_positions[0] == 2 && lh3_fixed_positions[77] == 8 && lh3_fixed_positions[78] == 9);
static_assert(lh3_positions << lh3_position_low_bits == lh3_window, "a distance reaches the whole window");
static_assert(lh3_escape - lh3_length_bias + (1u << lh3_escape_bits) - 1 > lh3_longest_match,
              "the escape can name lengths past the longest match, which are damage");
