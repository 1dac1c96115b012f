// The -lh1- decoder: LZSS over a 4,096-byte window, literals and match
// lengths in an adaptive Huffman code, match positions in a fixed prefix
// code. A decoder is a value holding its model, window and bit reader, fed
// by a byte source; two of them decode two members at once.
#pragma once

#include <cstdint>

#include "decoder/bit_reader.h"
#include "decoder/byte_source.h"
#include "decoder/decode_step.h"
#include "decoder/huffman_model.h"
#include "decoder/lh1_format.h"
#include "decoder/match_copy.h"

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
// block's end, and a copy may write past its match (decoder/match_copy.h),
// so room for a longest match and a copy's overrun follows.
inline constexpr uint32_t lh1_block_size = 32768;
inline constexpr uint32_t lh1_line_end = window_size + lh1_block_size;
inline constexpr uint32_t lh1_line_slack = max_match_length + copy_overrun;

// A least step decodes the symbols whose bits lie in the bytes the reader
// already holds ahead, this many at most, and marks where each one ends: a
// reader that stops inside them leaves the input where it would have, had
// each symbol been a step of its own.
inline constexpr uint32_t lh1_least_step_limit = 128;

// Where a symbol of a least step ends: its last byte's successor in the
// line, and the cursor after its bits.
struct lh1_symbol_end {
    const uint8_t* out;
    const uint8_t* in;
    uint32_t used;
};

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
    uint32_t step_symbols;   // symbols the last least step marked, 0 after a block
    lh1_symbol_end step_ends[lh1_least_step_limit];
    uint8_t line[lh1_line_end + lh1_line_slack];
};

// Starts a member of `original_size` bytes (more than 0) whose data begins
// at the source's next byte.
void lh1_start(lh1_decoder& decoder, byte_source& source, uint64_t original_size,
               const lh1_window_tail& tail);

// The member's next bytes in the decoder's window: a block's worth, or
// those of one more symbol (a literal or a whole match), and of the next
// ones that the bytes already read hold (see lh1_least_step_limit); the step
// that makes the member's last bytes, or finds its data ended, says so.
decode_step lh1_produce(lh1_decoder& decoder, decode_amount amount);

// The window's untouched tail after the bytes handed out so far, for the
// next coded member.
lh1_window_tail lh1_tail_after(const lh1_decoder& decoder);

// Gives back the last step's `unused` bytes, which are then not handed
// out, and returns where the input must stand after the symbols decoded so
// far (see bit_reader_finish): after a least step, those up to the one that
// made the last byte handed out, or its first. Coded data may use at most 8
// zero bytes past the end of the input; a member that needs more stops at
// the last whole symbol before, its data ended.
uint64_t lh1_finish(lh1_decoder& decoder, uint32_t unused);
