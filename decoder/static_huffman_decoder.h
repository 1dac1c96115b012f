// The member decoder of the static-Huffman codings "-lh4-" to "-lh7-"
// (decoder/static_huffman_format.h): a value holding its window, its code
// tables and its place in the input, so that it can decode from a file or
// from memory, and two members at once. It is large (some 330 KB): make one
// and start it anew for each member; a member allocates nothing, but for
// the first -lhx- member, which allocates its 2 MiB line.
//
// A member yields exactly its original size in bytes, a block at a time or
// a byte at a time, unless its data ends first or cannot be a stream of the
// method; static_huffman_result then says which.
#pragma once

#include "decoder/bit_reader.h"
#include "decoder/byte_source.h"
#include "decoder/static_huffman_format.h"

#include <cstdint>
#include <memory>

// A decode table entry, 32 bits (64 for positions):
//   bits 0-7    bits to take: the code's length (of both codes for a pair of
//               literals; of the code and its extra bits for a position)
//   bits 8-15   literal/length entries: 1 or 2 literals, or 0 for a match;
//               0x20 the distance reaches past the window, 0x40 the entry
//               points to a subtable, 0x80 no symbol has this code
//   bits 16-31  the literals (the first in 16-23), the match length, the
//               pre-code's symbol, or a subtable's start
//   bits 32-63  positions: the distance + 1 less the code's bits (see
//               position_entry in the .cpp)
// Codes longer than a main table's bits are resolved in a subtable indexed
// by the next bits, up to 16 in all.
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

// Enough for what is left of the input at its end, the zero tail and the
// loads of a cursor that has used it.
inline constexpr uint32_t tail_buffer_bytes = 96;

struct static_huffman_decoder {
    // The input: the 8 bytes at `in` as a big-endian number, less the
    // first `used` bits (the low 8 bits of `used` count), shifted out.
    byte_source* source = nullptr;
    const uint8_t* in = nullptr;
    uint64_t bits = 0;
    uint32_t used = 0;
    bool loaded = false;   // the first bits have been loaded
    // Once the source has no more, its last bytes are copied here, and zero
    // bytes behind them; `tail_limit` ends the bits a member may use.
    bool at_end = false;
    const uint8_t* tail_limit = nullptr;
    uint32_t tail_held = 0;   // bytes of the source copied into the tail
    uint8_t tail[tail_buffer_bytes] = {};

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
    // Zeroing some 330 KB would cost more than a small archive's members.
    uint32_t literal_pairs[1u << literal_table_bits];
    uint32_t literal_single[1u << literal_table_bits];
    uint32_t literal_sub[literal_subtable_entries];
    uint64_t position_main[1u << position_table_bits];
    uint64_t position_sub[small_subtable_entries];
    uint8_t lengths[literal_length_codes];

    uint8_t* line = nullptr;        // own_line, or large_line for -lhx-
    uint32_t line_size = line_bytes;   // without the slack
    std::unique_ptr<uint8_t[]> large_line;
    uint8_t own_line[line_bytes + line_slack];
};

// Starts a member whose data begins at the source's next byte.
void static_huffman_start(static_huffman_decoder& decoder, byte_source& source, static_huffman_method method,
                          uint64_t original_size);

// The member's next bytes, as many as are ready, in the decoder's own line
// (valid until the next call); 0 once the member is over.
uint32_t static_huffman_block(static_huffman_decoder& decoder, const uint8_t** bytes);

// The member's next byte, or -1 once it is over (and on every call after).
// The same bytes as static_huffman_block gives, one at a time.
int static_huffman_refill_next(static_huffman_decoder& decoder);
inline int static_huffman_next(static_huffman_decoder& decoder)
{
    if (decoder.read < decoder.ready_end)
        return decoder.line[decoder.read++];
    return static_huffman_refill_next(decoder);
}

// The bytes that static_huffman_next would hand out next, left in place in
// the line: those ready, else those the next stretch of decoding makes
// ready, as static_huffman_next decodes them. 0 where it would give -1.
// static_huffman_take hands out `count` of them (at most those shown, and
// nothing may come between).
uint32_t static_huffman_ready(static_huffman_decoder& decoder, const uint8_t** bytes);
inline void static_huffman_take(static_huffman_decoder& decoder, uint32_t count)
{
    decoder.read += count;
}

// `running` while more of the member is to be decoded; then `complete` when
// its original size has been decoded (some of it may still be waiting to be
// handed out), else why it stopped short. Read it once the member is over.
inline static_huffman_status static_huffman_result(const static_huffman_decoder& decoder)
{
    return decoder.status;
}

// Leaves the source one byte past the byte holding the last bit the member
// used (never past the end of its input), and returns that input offset.
// Done by itself when the member is over; a caller that stops early calls
// it.
uint64_t static_huffman_finish(static_huffman_decoder& decoder);
