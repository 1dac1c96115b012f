// The numbers of the static-Huffman codings "-lh4-" to "-lh7-" and "-lhx-",
// each stated once: the decoder, the packer and the tests take them from here.
//
// One algorithm with five window sizes. The data is a run of blocks, each a
// count of codes and three canonical code tables (a pre-code that codes the
// literal/length code lengths, the literal/length code, the position code),
// then the codes. A literal/length symbol below 256 is a byte; above, a match
// of symbol - 253 bytes, whose distance is coded by a position symbol p and
// p - 1 bits more.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class static_huffman_method : uint8_t { lh4, lh5, lh6, lh7, lhx };

struct static_huffman_sizes {
    uint32_t window_bytes;          // the farthest a match may reach back
    uint8_t position_codes;         // P: symbols of the position code
    uint8_t position_count_bits;    // PB: bits of the position table's count
};

constexpr static_huffman_sizes static_huffman_method_sizes(static_huffman_method method)
{
    switch (method) {
    case static_huffman_method::lh4: return {4096, 14, 4};
    case static_huffman_method::lh5: return {8192, 14, 4};
    case static_huffman_method::lh6: return {32768, 16, 5};
    case static_huffman_method::lh7: return {65536, 17, 5};
    case static_huffman_method::lhx: return {524288, 20, 5};
    }
    return {8192, 14, 4};
}

// The method named by a header's five method bytes, such as "-lh5-".
constexpr std::optional<static_huffman_method> static_huffman_method_named(std::string_view name)
{
    if (name == "-lh4-")
        return static_huffman_method::lh4;
    if (name == "-lh5-")
        return static_huffman_method::lh5;
    if (name == "-lh6-")
        return static_huffman_method::lh6;
    if (name == "-lh7-")
        return static_huffman_method::lh7;
    if (name == "-lhx-")
        return static_huffman_method::lhx;
    return std::nullopt;
}

inline constexpr unsigned block_count_bits = 16;
inline constexpr unsigned longest_code_bits = 16;   // code lengths are 1 to 16

// The pre-code: 19 symbols whose lengths come in 3 bits, 7 extended by a
// run of 1 bits; after the third length, 2 bits give a run of zero lengths.
inline constexpr unsigned pre_codes = 19;
inline constexpr unsigned pre_count_bits = 5;
inline constexpr unsigned short_length_bits = 3;
inline constexpr unsigned extended_length_start = 7;
inline constexpr unsigned pre_zero_run_after = 3;
inline constexpr unsigned pre_zero_run_bits = 2;

// The literal/length code: 256 bytes, then matches of 3 to 256 bytes.
inline constexpr unsigned literal_length_codes = 510;
inline constexpr unsigned literal_length_count_bits = 9;
inline constexpr unsigned literal_codes = 256;
inline constexpr unsigned shortest_match = 3;
inline constexpr unsigned longest_match = literal_length_codes - literal_codes + shortest_match - 1;
inline constexpr unsigned length_symbol_bias = literal_codes - shortest_match;

// Pre-symbols that code the literal/length lengths: 0 is one zero length, 1
// and 2 runs of zero lengths (3 + 4 bits, 20 + 9 bits), 3 to 18 the lengths
// 1 to 16.
inline constexpr unsigned pre_one_zero = 0;
inline constexpr unsigned pre_short_zero_run = 1;
inline constexpr unsigned short_zero_run_base = 3;
inline constexpr unsigned short_zero_run_bits = 4;
inline constexpr unsigned pre_long_zero_run = 2;
inline constexpr unsigned long_zero_run_base = 20;
inline constexpr unsigned long_zero_run_bits = 9;
inline constexpr unsigned pre_length_bias = 2;

// The position code: symbol p < 2 is the distance p; p >= 2 is 2^(p-1) and
// p - 1 bits more. A match copies from distance + 1 bytes back.
inline constexpr unsigned most_position_codes = 20;
inline constexpr unsigned longest_extra_bits = most_position_codes - 2;

static_assert(longest_match == 256 && length_symbol_bias == 253);
static_assert(short_zero_run_base + (1u << short_zero_run_bits) - 1 < long_zero_run_base);
static_assert(pre_length_bias + longest_code_bits + 1 == pre_codes);
static_assert((uint32_t(1) << (most_position_codes - 2)) + (uint32_t(1) << longest_extra_bits) ==
                  static_huffman_method_sizes(static_huffman_method::lhx).window_bytes,
              "the farthest -lhx- distance + 1 is its window");

// How a member's decoding ended, or that it goes on. Every kind but
// `complete` and `running` fails the member.
enum class static_huffman_status : uint8_t {
    running,                  // more of the member is to come
    complete,                 // the original size has been produced
    data_ended,               // the data ran out first
    empty_block,              // a block of 0 codes
    count_too_large,          // a table's count n above its table's size
    length_too_long,          // a code length above 16
    zero_run_too_long,        // a run of zero lengths past the table's end
    single_symbol_outside,    // a one-symbol table naming no symbol of it
    over_full_code,           // lengths that over-fill the code space
    unused_code,              // a code that no symbol has, met in the data
    distance_too_far,         // a match reaching past the window
};

