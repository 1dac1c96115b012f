// Bits of a member's compressed data, most significant bit of each byte
// first, taken from a byte source. Past the end of the input the reader
// supplies zero bytes, at most 8 of which a member may use (the few bytes a
// byte-at-a-time reader took beyond the data); bit_cursor_overrun tells when
// a member has needed more.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder/byte_source.h"

// The bits in flight, as the decoding loops hold them in registers: the next
// bit is bit 63 of `bits`, of which `count` (0 to 63) are valid; the bits
// below them are the input's next bits or zeros. `next` is the first input
// byte not yet in `bits`; 8-byte loads are safe up to `end`.
struct bit_cursor {
    uint64_t bits;
    unsigned count;
    const uint8_t* next;
    const uint8_t* end;
};

// Zero bytes behind the data that a member may use.
inline constexpr uint32_t zero_tail_bytes = 8;

// The reader of one member's data. While the source holds 8 bytes or more
// the cursor reads them in place; once it holds fewer and has no more, the
// last few bytes move into `last`, followed by zeros, and the cursor reads
// on from there.
struct bit_reader {
    byte_source* source = nullptr;
    uint64_t start = 0;         // input offset of the member's first byte
    bit_cursor saved{};         // the cursor between calls
    bool loaded = false;        // the cursor reads from the source or from `last`
    bool at_end = false;        // the cursor reads from `last`
    uint32_t last_held = 0;     // data bytes in `last`
    uint64_t last_offset = 0;   // input offset of last[0]
    // The held bytes (fewer than 8), the zero tail, and room for the loads
    // of a cursor that has used it up.
    uint8_t last[8 + 4 * zero_tail_bytes] = {};
};

// Empties the reader for a member whose data starts at the source's next byte.
void bit_reader_start(bit_reader& reader, byte_source& source);

// Refills from the source once the cursor has passed its `end`. False once
// the input lies within 8 bytes of its end: from then on a decoding loop
// must test bit_cursor_overrun after each symbol.
bool bit_reader_more(bit_reader& reader, bit_cursor& cursor);

// One 8-byte load at `next` tops the cursor up to 56 or more valid bits; the
// whole bytes it took are passed over.
inline void bit_load_word(bit_cursor& c)
{
    uint64_t word;
    std::memcpy(&word, c.next, sizeof word);
    c.bits |= __builtin_bswap64(word) >> c.count;
    c.next += (63 - c.count) >> 3;
    c.count |= 56;
}

// Tops the cursor up to 56 or more valid bits.
inline bool bit_refill(bit_reader& reader, bit_cursor& c)
{
    if (c.next > c.end) {
        bit_cursor slow = c;   // only this copy goes to memory; `c` stays in registers
        bool unchecked = bit_reader_more(reader, slow);
        c = slow;
        return unchecked;
    }
    bit_load_word(c);
    return true;
}

// True once the cursor has come within 8 bytes of the end of the input.
inline bool bit_reader_near_end(const bit_reader& reader)
{
    return reader.at_end;
}

// True when the bits used so far reach past the 8 zero bytes behind the end
// of the input.
inline bool bit_cursor_overrun(const bit_reader& reader, const bit_cursor& c)
{
    const uint8_t* tail_end = reader.last + reader.last_held + zero_tail_bytes;
    return reader.at_end && (c.next - tail_end) * 8 > long(c.count);
}

// The input offset where a reader taking one byte at a time (and topping
// itself up to 9 bits before each read) would have left the input after the
// bits used so far: one byte past the byte that holds the last bit used, and
// never past the end of the input. The source is left standing there when
// it still holds that byte.
uint64_t bit_reader_finish(bit_reader& reader);
