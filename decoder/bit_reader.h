// Bits of a member's compressed data, most significant bit of each byte
// first, taken from a byte source: the one bit reader of -lh1-, the
// static-Huffman codings (-lh4- to -lh7-, -lhx-), -lh2-, -lh3-, -pm1- and
// -pm2- (stored members, -lzs- and -lz5- take their bytes their own way,
// decoder/stored_decoder.h and decoder/lz_ring_decoder.h).
// Past the end of the input the reader supplies zero bytes, at most 8 of
// which an -lh1- or static-Huffman member may use (the few bytes a
// byte-at-a-time reader took beyond the data); bit_passes_tail tells when a
// member would need more. -lh2-, -lh3-, -pm1- and -pm2- read through
// bit_take_within and take none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/byte_source.h"

// The bits in flight, as the decoding loops hold them in registers: `bits`
// holds the 64 bits of the 8 bytes at `in` (big-endian) less the first
// `used` of them, shifted out; the next bit is bit 63. Only the low 8 bits
// of `used` count (0 to 64): a loop may add a table entry whose low byte is
// the bits it takes and leave its upper bits untidy, one instruction less.
struct bit_cursor {
    uint64_t bits;
    uint32_t used;
    const uint8_t* in;
};

// Zero bytes behind the data that a member may use.
inline constexpr uint32_t zero_tail_bytes = 8;

// Bytes bit_reader_ready makes readable from the byte that holds the next
// bit, while the input has them: a refill and one symbol's reads more.
inline constexpr std::ptrdiff_t bit_reader_margin = 16;

// The bytes a refill moves a run's `in` on by, for each low byte of its
// `valid`: the whole bytes it adds to those valid (0 to 63); the rest of the
// table is for bytes that no run has. One load, where the shift and the
// masks that work it out take four instructions.
struct bit_run_steps {
    uint8_t bytes[256];
};

constexpr bit_run_steps make_bit_run_steps()
{
    bit_run_steps steps{};
    for (unsigned valid = 0; valid < 256; ++valid)
        steps.bytes[valid] = uint8_t(7 - ((valid >> 3) & 7));
    return steps;
}

// The reader of one member's data. While the source holds the margin the
// cursor reads its bytes in place; once it holds fewer and has no more, the
// last few bytes move into `tail`, followed by zeros, and the cursor reads
// on from there.
struct bit_reader {
    byte_source* source = nullptr;
    uint64_t start = 0;      // input offset of the member's first byte
    bit_cursor saved{};      // the cursor between calls
    bool loaded = false;     // the first bits have been loaded
    bool at_end = false;     // the cursor reads from `tail`
    uint32_t tail_held = 0;  // bytes of the source copied into the tail
    uint64_t tail_offset = 0;            // input offset of tail[0]
    const uint8_t* tail_limit = nullptr; // the end of the bits a member may use
    // Before the end: the source's end less the margin, up to which a
    // cursor's `in` may load without making the reader ready.
    const uint8_t* load_end = nullptr;
    // The held bytes (fewer than the margin), the zero tail, and room for
    // the loads of a cursor that has passed it by a symbol.
    uint8_t tail[96] = {};
    // A copy of the steps in each reader, so that a fast loop reaches them
    // from the address it holds in a register anyway (a table of the
    // program's own takes one more register in position-independent code).
    bit_run_steps steps = make_bit_run_steps();
};

// Empties the reader for a member whose data starts at the source's next byte.
void bit_reader_start(bit_reader& reader, byte_source& source);

inline uint32_t bit_used(const bit_cursor& c)
{
    return c.used & 0xFF;
}

inline uint32_t bit_valid(const bit_cursor& c)
{
    return 64 - bit_used(c);
}

// A refill in two halves: `in` moves to the byte that holds the next bit,
// then the 8 bytes there are loaded (57 or more bits are then ready). The
// caller guarantees 8 readable bytes at that byte.
[[gnu::always_inline]] inline void bit_advance(bit_cursor& c)
{
    uint32_t used = uint8_t(c.used);
    c.in += used >> 3;
    c.used = used & 7;
}

[[gnu::always_inline]] inline void bit_load(bit_cursor& c)
{
    uint64_t word;
    std::memcpy(&word, c.in, sizeof word);
    c.bits = __builtin_bswap64(word) << c.used;
}

[[gnu::always_inline]] inline void bit_refill(bit_cursor& c)
{
    bit_advance(c);
    bit_load(c);
}

// The cursor of a fast decoding loop, in another form: `bits` holds the
// stream from the next bit on, and at least the first `valid` of its bits
// (the low 8 bits of `valid` count, 0 to 63) are the stream's; `in` is the
// byte after those, so that the next bit is `valid` bits before it. A
// refill loads the 8 bytes at `in` whatever was taken since the last one:
// the load's address does not wait for the count just taken, and only a
// shift and an or of the loaded word do. After a refill every one of the
// 64 bits is the stream's (56 or more of them counted valid); each bit
// taken leaves one fewer.
struct bit_run {
    uint64_t bits;
    uint32_t valid;
    const uint8_t* in;
};

[[gnu::always_inline]] inline uint64_t bit_load_be64(const uint8_t* in)
{
    uint64_t word;
    std::memcpy(&word, in, sizeof word);
    return __builtin_bswap64(word);
}

// The run from a cursor, refilled. The caller guarantees 16 readable bytes
// at the byte that holds the cursor's next bit.
[[gnu::always_inline]] inline bit_run bit_run_from(bit_cursor c)
{
    bit_advance(c);
    // 56 of the bits loaded count, less those used: `in` is then 7 bytes on.
    return {bit_load_be64(c.in) << c.used, 56 - c.used, c.in + 7};
}

// The byte that holds the run's next bit.
[[gnu::always_inline]] inline const uint8_t* bit_run_byte(const bit_run& r)
{
    return r.in - ((uint8_t(r.valid) + 7) >> 3);
}

// The cursor at the run's next bit, loaded. The caller guarantees 8
// readable bytes at the byte that holds it.
[[gnu::always_inline]] inline bit_cursor bit_run_cursor(const bit_run& r)
{
    bit_cursor c{0, uint32_t(-r.valid) & 7, bit_run_byte(r)};
    bit_load(c);
    return c;
}

// Tops the run up to 56 or more valid bits from the 8 bytes at `in`;
// `steps` says how many bytes that moves `in` on (bit_run_steps).
[[gnu::always_inline]] inline void bit_run_refill(bit_run& r, const uint8_t* steps)
{
    r.bits |= bit_load_be64(r.in) >> (r.valid & 63);
    r.in += steps[uint8_t(r.valid)];
    r.valid |= 56;
}

// Takes `count` bits (those of a table entry's low byte, 0 to 63; no more
// than are valid).
[[gnu::always_inline]] inline void bit_run_consume(bit_run& r, uint32_t count)
{
    r.bits <<= (count & 63);
    r.valid -= count;
}

// Takes `count` bits (those of a table entry's low byte, 0 to 63).
[[gnu::always_inline]] inline void bit_consume(bit_cursor& c, uint32_t count)
{
    c.bits <<= (count & 63);
    c.used += count;
}

// Takes `count` bits (0 to 63), an exact count: `used` stays exact too.
[[gnu::always_inline]] inline void bit_skip(bit_cursor& c, unsigned count)
{
    c.bits <<= count;
    c.used += count;
}

// Makes bit_reader_margin bytes readable from the byte that holds the next
// bit, where `in` moves: from the source, asking it for more when they run
// short, or from the tail once it has no more. The caller refills after it.
void bit_reader_ready(bit_reader& reader, bit_cursor& c);

// The cursor between calls; the first call loads the first bits from the
// source's next byte.
inline bit_cursor bit_reader_cursor(bit_reader& reader)
{
    if (!reader.loaded) {
        reader.loaded = true;
        reader.saved.in = reader.source->next;
        bit_reader_ready(reader, reader.saved);
        bit_refill(reader.saved);
    }
    return reader.saved;
}

// `count` bits (1 to 32), read carefully: the reader is made ready when the
// cursor holds fewer.
inline uint32_t bit_take(bit_reader& reader, bit_cursor& c, unsigned count)
{
    if (bit_valid(c) < count) {
        bit_reader_ready(reader, c);
        bit_refill(c);
    }
    uint32_t value = uint32_t(c.bits >> (64 - count));
    bit_consume(c, count);
    return value;
}

// For the methods whose data running out ends them, with no zero bytes
// taken behind it (-pm1-, -pm2-, -lh2-, -lh3-), read a few bits at a time
// by many small steps on the cursor kept in the reader (loaded by
// bit_reader_cursor): `count` bits (0 to 32), or false, taking none, when
// they would pass the input's last byte.
inline bool bit_take_within(bit_reader& reader, unsigned count, uint32_t& value)
{
    bit_cursor& c = reader.saved;
    if (bit_valid(c) < count) {
        bit_reader_ready(reader, c);
        bit_refill(c);
    }
    if (reader.at_end) {
        // Bits from the last held byte's end to the cursor's next bit.
        int64_t past = (c.in - (reader.tail + reader.tail_held)) * 8 + int64_t(bit_used(c));
        if (past + int64_t(count) > 0)
            return false;
    }
    // In two shifts, so that 0 bits are 0 and no shift is by 64.
    value = uint32_t((c.bits >> 1) >> (63 - count));
    bit_skip(c, count);
    return true;
}

// At the end of the input: whether taking `more` bits beyond those taken
// would pass the zero tail. Before the end the data goes on, so never.
inline bool bit_passes_tail(const bit_reader& reader, const bit_cursor& c, uint32_t more)
{
    if (!reader.at_end)
        return false;
    int64_t past = (c.in - reader.tail_limit) * 8;   // bits from the tail's end to `in`
    return past + int64_t(bit_used(c)) + int64_t(more) > 0;
}

// Leaves the source one byte past the byte that holds the last bit used
// (and one more for `byte_ahead`, where a reader taking one byte at a time
// and topping itself up to 9 bits before each read would have left it),
// never past the end of the input, and returns that input offset. Nothing
// read leaves the source where the member began.
uint64_t bit_reader_finish(bit_reader& reader, bool byte_ahead);
