// The numbers of the "-lh1-" coding, each stated once: the decoder, the
// packer and the tests take them from here.
#pragma once

#include <cstdint>

// LZSS over a window of the last 4,096 bytes produced; window indexes wrap.
inline constexpr uint16_t window_size = 4096;
inline constexpr uint16_t window_mask = window_size - 1;

// A match copies 3 to 60 bytes from 1 to 4,096 bytes back.
inline constexpr uint16_t min_match_length = 3;
inline constexpr uint16_t max_match_length = 60;

// A member starts writing the longest match before the window's end, behind
// spaces: the last 60 bytes keep what earlier members left there.
inline constexpr uint16_t initial_write_position = window_size - max_match_length;
inline constexpr uint16_t untouched_window_bytes = window_size - initial_write_position;
inline constexpr uint8_t initial_window_byte = ' ';

// Symbols 0 to 255 are literal bytes; 256 + n is a match of n + 3 bytes.
inline constexpr int16_t literal_count = 256;
inline constexpr int16_t first_match_symbol = literal_count;
inline constexpr int16_t match_length_bias = first_match_symbol - min_match_length;
inline constexpr int16_t symbol_count = first_match_symbol + (max_match_length - min_match_length + 1);

// The adaptive Huffman tree: a leaf per symbol, the root at the top position,
// and the root's weight held at most at the limit, where the tree is rebuilt.
inline constexpr uint16_t node_count = 2 * symbol_count - 1;
inline constexpr uint16_t root_node = node_count - 1;
inline constexpr uint16_t weight_limit = 0x8000;

// A position is 12 bits: the upper 6 in a prefix code of 3 to 8 bits, the
// lower 6 as they are. The prefix codes are handed out from 000 upward in
// increasing order of the upper bits, row by row.
inline constexpr int position_low_bits = 6;
inline constexpr int position_high_values = 64;
struct position_code_row {
    uint8_t values;   // values of the upper 6 bits with codes of this length
    uint8_t length;   // bits of their prefix code
};
inline constexpr position_code_row position_code_rows[] = {
    {1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8},
};
inline constexpr int longest_position_code = 8 + position_low_bits;

static_assert((window_size & window_mask) == 0, "window indexes are masked");
static_assert(window_size == 1 << (position_low_bits + 6), "a position reaches the whole window");
static_assert(initial_write_position == 4036 && untouched_window_bytes == 60);
static_assert(symbol_count == 314 && match_length_bias == 253 && node_count == 627);
static_assert(weight_limit + weight_limit - 1 <= 0xFFFF, "a weight and the sum of two fit in 16 bits");

constexpr bool position_rows_fill_the_code()
{
    int values = 0, entries = 0;
    for (const position_code_row& row : position_code_rows) {
        values += row.values;
        entries += row.values << (8 - row.length);   // first-eight-bit values per row
    }
    return values == position_high_values && entries == 256;
}
static_assert(position_rows_fill_the_code(), "the rows form a complete prefix code of the 64 values");
