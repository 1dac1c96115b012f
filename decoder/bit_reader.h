// Bits of a member's compressed data, most significant bit of each byte first.
// The reader takes the data from decoder_stream in blocks into a fixed input
// buffer. Past the end of the file it supplies zero bytes, at most 8 of which
// a member may use (the few bytes a byte-at-a-time reader took beyond the
// data); bit_cursor_overrun tells when a member has needed more.
#pragma once

#include <cstdint>
#include <cstring>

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

// Empties the reader for a member whose data starts at the stream's position.
void bit_reader_start();
// Puts the reader back as at program start.
void bit_reader_reset();

bit_cursor bit_reader_load();
void bit_reader_save(const bit_cursor& cursor);

// Refills at the end of the buffered input. False once the input lies within
// 8 bytes of the end of the file: from then on a decoding loop must test
// bit_cursor_overrun after each symbol.
bool bit_reader_more(bit_cursor& cursor);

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
inline bool bit_refill(bit_cursor& c)
{
    if (c.next > c.end) {
        bit_cursor slow = c;   // only this copy goes to memory; `c` stays in registers
        bool unchecked = bit_reader_more(slow);
        c = slow;
        return unchecked;
    }
    bit_load_word(c);
    return true;
}

// True once the cursor has come within 8 bytes of the end of the file.
bool bit_reader_near_end();

// True when the bits used so far reach past the 8 zero bytes behind the end
// of the file.
bool bit_cursor_overrun(const bit_cursor& cursor);

// Stored data: up to `wanted` bytes straight from the input buffer, valid
// until the next call; 0 at the end of the file.
uint32_t bit_reader_take_bytes(const uint8_t** bytes, uint32_t wanted);

// Puts decoder_stream where a reader taking one byte at a time (and topping
// itself up to 9 bits before each read) would have left it: for coded data
// one byte past the byte that holds the last bit used, for stored data right
// after the last byte taken, and never past the end of the file.
void bit_reader_finish(bool stored);

int16_t read_bit();          // 0 or 1
int16_t read_eight_bits();   // 0 to 255, the first bit most significant
