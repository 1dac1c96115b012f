// The coder of the static-Huffman methods "-lh5-", "-lh6-" and "-lh7-": an
// LZ77 parse over the method's window, in blocks of at most 65,535 codes,
// each block with its own canonical code tables.
#pragma once

#include <cstdint>
#include <vector>

// What tells the three methods apart: the window, and the size of the
// position code and of the count that opens its table.
struct lhx_format {
    char method[6];                // "-lh5-" and its closing 0
    uint32_t window_bytes;         // a match reaches back at most this far
    uint8_t position_codes;        // position symbols 0 to position_codes - 1
    uint8_t position_count_bits;   // bits of the position table's count
};

inline constexpr lhx_format lh5_format{"-lh5-", 8192, 14, 4};
inline constexpr lhx_format lh6_format{"-lh6-", 32768, 16, 5};
inline constexpr lhx_format lh7_format{"-lh7-", 65536, 17, 5};

inline constexpr uint16_t lhx_literal_symbols = 510;   // 256 bytes, lengths 3 to 256
inline constexpr uint16_t lhx_longest_match = 256;
inline constexpr uint16_t lhx_match_symbol_bias = 253;   // symbol = length + 253
inline constexpr unsigned lhx_pre_symbols = 19;
inline constexpr unsigned lhx_longest_code = 16;
inline constexpr uint32_t lhx_block_codes = 65535;   // the block count is 16 bits

// The member's data coded in `format`, padded with zero bits to a whole
// byte. Empty data gives an empty stream (a block cannot count 0 codes).
std::vector<uint8_t> lhx_compress(const std::vector<uint8_t>& data, const lhx_format& format);
