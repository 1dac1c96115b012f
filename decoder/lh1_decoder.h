// The -lh1- decoder: LZSS over a 4,096-byte window, literals and match
// lengths in an adaptive Huffman code, match positions in a fixed prefix
// code. A decoder is a value holding its model, window and bit reader, fed
// by a byte source; two of them decode two members at once.
#pragma once

#include <cstdint>

#include "decoder/bit_reader.h"
#include "decoder/byte_source.h"
#include "decoder/huffman_model.h"
#include "decoder/lh1_format.h"

// The window indexes 4036 to 4095 that no member start fills, as the coded
// members so far left them: zero at program start. A member starts with
// what the previous coded member left and hands on what it leaves itself.
struct lh1_window_tail {
    uint8_t bytes[untouched_window_bytes] = {};
    bool operator==(const lh1_window_tail&) const = default;
};

// The window as a line: the 4,096 bytes before the write index are the
// window, and bytes are decoded a block at a time behind them. When a block
// is full, its last 4,096 bytes slide to the front. A match may run past the
// block's end, and copies move 16 bytes at a time, so room for a longest
// match and one copy more follows.
inline constexpr uint32_t lh1_block_size = 32768;
inline constexpr uint32_t lh1_line_end = window_size + lh1_block_size;
inline constexpr uint32_t lh1_line_slack = max_match_length + 16;

struct lh1_decoder {
    huffman_model model;
    bit_reader input;
    lh1_window_tail carried;   // the tail this member started with
    // The counts are 64-bit, so that a member of 4 GiB or more cannot wrap
    // them round; they change once a stretch of symbols, not per symbol.
    uint64_t original_size;    // bytes the member decodes to
    uint32_t write_index;      // where the next decoded byte goes
    uint32_t read_index;       // the next byte to hand out
    uint64_t decoded_count;    // bytes decoded so far; may pass the size inside a match
    uint64_t produced_count;   // bytes handed out
    bool data_ended;
    uint8_t line[lh1_line_end + lh1_line_slack];
};

// Starts a member of `original_size` bytes (more than 0) whose data begins
// at the source's next byte.
void lh1_start(lh1_decoder& decoder, byte_source& source, uint64_t original_size,
               const lh1_window_tail& tail);

// The next bytes of the member, as many as one block holds, in the decoder's
// window (valid until the next call); 0 once the member is over.
uint32_t lh1_block(lh1_decoder& decoder, const uint8_t** bytes);

// The next byte of the member, 0 to 255, or -1 once it is over. The same
// bytes as lh1_block gives, one at a time.
int16_t lh1_next(lh1_decoder& decoder);

// The bytes that lh1_next would hand out next, left in place in the window:
// those decoded already, else those of one more symbol (a literal or a
// whole match), so that no more of the data is read than lh1_next reads.
// 0 where lh1_next would give -1. lh1_take hands out `count` of them (at
// most those shown, and nothing may come between).
uint32_t lh1_ready(lh1_decoder& decoder, const uint8_t** bytes);
inline void lh1_take(lh1_decoder& decoder, uint32_t count)
{
    decoder.read_index += count;
    decoder.produced_count += count;
}

// True when the member's data ended before its original size was produced:
// coded data may use at most 8 zero bytes past the end of the input; a
// member that needs more stops at the last whole symbol before.
inline bool lh1_data_ended(const lh1_decoder& decoder)
{
    return decoder.data_ended;
}

// The window's untouched tail after the bytes handed out so far, for the
// next coded member.
lh1_window_tail lh1_tail_after(const lh1_decoder& decoder);

// Where the input must stand after the bytes handed out so far (see
// bit_reader_finish).
inline uint64_t lh1_finish(lh1_decoder& decoder)
{
    return bit_reader_finish(decoder.input);
}
