// The member decoder of the static-Huffman codings "-lh4-" to "-lh7-" and
// "-lhx-" (decoder/static_huffman_format.h): a value holding its window, its code
// tables and its place in the input, so that it can decode from a file or
// from memory, and two members at once. It is large (some 380 KB): make one
// and start it anew for each member; a member allocates nothing, but for
// the first -lhx- member, which allocates its 2 MiB line.
//
// A member yields exactly its original size in bytes, a stretch at a time,
// unless its data ends first or cannot be a stream of the
// method; static_huffman_result then says which.
#pragma once

#include "decoder/bit_reader.h"
#include "decoder/byte_source.h"
#include "decoder/decode_step.h"
#include "decoder/static_huffman_format.h"

#include <cstdint>
#include <memory>

// A decode table entry, 32 bits (64 for positions):
//   bits 0-7    bits to take: the code's length (of both codes for a pair of
//               literals; of the code and its extra bits for a position)
//   bits 8-15   literal/length entries: 1 or 2 literals, or 0 for a match,
//               0x20 for a match with its position (the pair table only);
//               positions: 64 less the bits to take, modulo 64, in bits
//               8-13; any entry: 0x40 the entry points to a subtable, 0x80
//               no symbol has this code
//   bits 16-31  the literals (the first in 16-23), the match length, the
//               pre-code's symbol, or a subtable's start; a match with its
//               position: 64 less the bits to take in 16-21, the length less
//               3 in 24-31; positions: bit 16 the distance is worked out the
//               careful way, bit 17 the distance reaches past the window,
//               bits 24-28 the code's own length
//   bits 32-63  positions: the code's bits less the distance + 1 (see
//               position_entry_in in the .cpp)
// Codes longer than a main table's bits are resolved in a subtable indexed
// by the next bits, up to 16 in all. A code whose longest length is shorter
// than those bits has a main table of its longest length (of 1 bit for a
// table of one symbol), which costs less to fill and holds every code
// whole: only a main table of the full bits has subtables.
inline constexpr unsigned literal_table_bits = 12;
inline constexpr unsigned position_table_bits = 10;
inline constexpr unsigned literal_subtable_bits = longest_code_bits - literal_table_bits;
inline constexpr unsigned position_subtable_bits = longest_code_bits - position_table_bits;
// Each code longer than the main table's bits opens at most one subtable.
inline constexpr unsigned literal_subtable_entries = literal_length_codes << literal_subtable_bits;
// The pre-code's table is built in the position table's place: it is done
// with before the position code's lengths are read.
inline constexpr unsigned small_code_symbols = pre_codes > most_position_codes ? pre_codes : most_position_codes;
inline constexpr unsigned small_subtable_entries = small_code_symbols << position_subtable_bits;

// The symbols of each code length: for each, a count and a list of up to as
// many as the largest alphabet (in all a power of two, so that a list's
// start is a shift). The count beside its list, where a store of a symbol
// finds it from the same address.
inline constexpr unsigned length_list_size = 512;
static_assert(length_list_size >= 1 + literal_length_codes);
typedef uint16_t symbols_by_length[longest_code_bits + 1][length_list_size];

// The window as a line: the method's window before the write index, then
// the bytes being decoded; when the line is full its last window slides to
// the front, so that the larger the line the less is moved per byte.
// Behind it, room for the longest match and its last chunk. The decoder
// holds the line of the windows up to -lh7-'s; -lhx-'s, eight times as
// large, is allocated by the first -lhx- member and kept for the next.
inline constexpr uint32_t largest_window = 65536;
inline constexpr uint32_t line_bytes = 4 * largest_window;
inline constexpr uint32_t line_slack = 512;
inline constexpr uint32_t lhx_line_bytes = 4 * static_huffman_method_sizes(static_huffman_method::lhx).window_bytes;

struct static_huffman_decoder {
    bit_reader input;

    // The member.
    static_huffman_sizes sizes = static_huffman_method_sizes(static_huffman_method::lh5);
    uint64_t original_size = 0;
    // Bytes decoded, which may pass the size inside the last match: 64 bits,
    // so that a member of nearly 4 GiB cannot wrap it round.
    uint64_t decoded = 0;
    uint32_t left_in_block = 0;    // codes of the current block still to come
    static_huffman_status status = static_huffman_status::complete;
    bool finished = true;          // the source has been left where the member ends

    // The output: bytes [read, ready_end) of the line are ready to hand out;
    // `write` is where the next decoded byte goes.
    uint32_t write = 0;
    uint32_t read = 0;
    uint32_t ready_end = 0;

    // Left as they come: each block builds its tables before it reads
    // them, and each member fills its window before a match can reach it.
    // Zeroing some 380 KB would cost more than a small archive's members.
    uint32_t literal_pairs[1u << literal_table_bits];
    // Beside the pair table's entries of a match with its position: the
    // codes' bits less the base (see build_matches in the .cpp).
    int32_t literal_far[1u << literal_table_bits];
    uint32_t literal_single[1u << literal_table_bits];
    uint32_t literal_sub[literal_subtable_entries];
    uint64_t position_main[1u << position_table_bits];
    uint64_t position_sub[small_subtable_entries];
    // The symbols of each length (1 to 16; 0 for the symbols without a code
    // of the pre-code and the position code) of the code just read, in
    // order, each list behind its count.
    symbols_by_length by_length;
    // The bits of the current block's main tables: literal/length, and
    // position (the pre-code's while its table is in the position table's
    // place). The pair table is made only for a block of enough codes to
    // repay it; the single table serves the fast loop otherwise.
    uint8_t literal_bits = literal_table_bits;
    uint8_t position_bits = position_table_bits;
    bool pairs_made = false;

    uint8_t* line = nullptr;        // own_line, or large_line for -lhx-
    // Bytes at the front of each line that hold spaces for sure. A member
    // writes only from its window's end on, and a slide overwrites the
    // front: a member's start fills only what a member before it with a
    // smaller window, or a slide, has overwritten since the last fill.
    uint32_t own_line_spaces = 0;
    uint32_t large_line_spaces = 0;
    uint32_t line_size = line_bytes;   // without the slack
    std::unique_ptr<uint8_t[]> large_line;
    uint8_t own_line[line_bytes + line_slack];
};

// Starts a member whose data begins at the source's next byte.
void static_huffman_start(static_huffman_decoder& decoder, byte_source& source, static_huffman_method method,
                          uint64_t original_size);

// The member's next bytes, the next stretch of decoding, in the decoder's
// own line (valid until the next step): both amounts make the same. A step
// that makes nothing leaves the source where the member ends
// (static_huffman_finish).
decode_step static_huffman_produce(static_huffman_decoder& decoder, decode_amount amount);

// `running` while more of the member is to be decoded; then `complete` when
// its original size has been decoded (some of it may still be waiting to be
// handed out), else why it stopped short. Read it once the member is over.
inline static_huffman_status static_huffman_result(const static_huffman_decoder& decoder)
{
    return decoder.status;
}

// Leaves the source one byte past the byte holding the last bit the member
// used (never past the end of its input), and returns that input offset:
// the last step's `unused` bytes do not move it. Done by itself when the
// member is over; a caller that stops early calls it.
uint64_t static_huffman_finish(static_huffman_decoder& decoder, uint32_t unused = 0);
