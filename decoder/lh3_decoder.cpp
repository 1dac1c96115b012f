/*
 * Decodes one member through a ring that doubles as its match window. lh3_start resets the state,
 * then each lh3_produce call hands step to ring_produce, and step decodes a single code into a
 * literal or a pending match. When a block's codes are used up, step first reads the next header,
 * which rebuilds both tables. Throughout the helpers, running means go on, while data_ended and
 * damaged end the member.
 */
#include "decoder/lh3_decoder.h"

#include "decoder/ring_produce.h"

#include <cstring>

static_assert(lh3_codes <= canonical_most_symbols);

void lh3_start(lh3_decoder& d, byte_source& source, uint64_t original_size)
{
    bit_reader_start(d.input, source);
    d.original_size = original_size;
    d.produced = 0;
    d.status = original_size == 0 ? decode_status::complete : decode_status::running;
    // Zero makes the first step read a block header, so tables left from an earlier member are
    // never decoded with.
    d.left_in_block = 0;
    d.write = 0;
    d.copy_distance = d.copy_left = 0;
    // A match may reach back before the member's first byte, and then copies these spaces.
    std::memset(d.ring, ' ', sizeof d.ring);
}

static decode_status read_bits(lh3_decoder& d, unsigned n, uint32_t& value)
{
    return bit_take_within(d.input, n, value) ? decode_status::running : decode_status::data_ended;
}

static decode_status read_code(lh3_decoder& d, const canonical_code& code, uint16_t& symbol)
{
    switch (canonical_decode(code, d.input, symbol)) {
    case canonical_read::ok: return decode_status::running;
    case canonical_read::ended: return decode_status::data_ended;
    default: return decode_status::damaged;
    }
}

static decode_status single_symbol(lh3_decoder& d, canonical_code& code, unsigned bits, unsigned symbols)
{
    uint32_t symbol;
    DECODE_TRY(read_bits(d, bits, symbol));
    // Nine bits can name 511, but only symbols 0 to 285 exist; seven position bits cannot exceed
    // 127.
    if (symbol >= symbols)
        return decode_status::damaged;
    canonical_single(code, uint16_t(symbol));
    return decode_status::running;
}

// A length of 0 is one 0 bit; others 1 bit and 4 bits of the length less 1.
static decode_status code_table(lh3_decoder& d)
{
    uint8_t lengths[lh3_codes];
    for (unsigned s = 0; s < lh3_codes; ++s) {
        uint32_t sent, length = 0;
        DECODE_TRY(read_bits(d, 1, sent));
        if (sent == 1) {
            DECODE_TRY(read_bits(d, lh3_length_bits, length));
            ++length;
        }
        lengths[s] = uint8_t(length);
        // Three codes of length 1 would need 3/2 of the code space, so no usable table starts this
        // way and the pattern is free to act as a mark.
        if (s + 1 == lh3_single_marks && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 1)
            return single_symbol(d, d.codes, lh3_single_code_bits, lh3_codes);
    }
    return canonical_build(d.codes, lengths, lh3_codes) ? decode_status::running : decode_status::damaged;
}

static decode_status position_table(lh3_decoder& d)
{
    uint32_t sent;
    DECODE_TRY(read_bits(d, 1, sent));
    if (sent == 0) {
        canonical_build(d.positions, lh3_fixed_positions.data(), lh3_positions);
        return decode_status::running;
    }
    uint8_t lengths[lh3_positions];
    for (unsigned s = 0; s < lh3_positions; ++s) {
        uint32_t length;
        DECODE_TRY(read_bits(d, lh3_position_length_bits, length));
        lengths[s] = uint8_t(length);
        if (s + 1 == lh3_single_marks && lengths[0] == 1 && lengths[1] == 1 && lengths[2] == 1)
            return single_symbol(d, d.positions, lh3_single_position_bits, lh3_positions);
    }
    return canonical_build(d.positions, lengths, lh3_positions) ? decode_status::running : decode_status::damaged;
}

static decode_status block_header(lh3_decoder& d)
{
    uint32_t count;
    DECODE_TRY(read_bits(d, lh3_count_bits, count));
    // A zero count would let step decode a code anyway and wrap left_in_block below zero.
    if (count == 0)
        return decode_status::damaged;
    DECODE_TRY(code_table(d));
    DECODE_TRY(position_table(d));
    d.left_in_block = count;
    return decode_status::running;
}

// One code: a literal goes out, a match is left to copy.
static decode_status step(lh3_decoder& d)
{
    if (d.left_in_block == 0)
        DECODE_TRY(block_header(d));
    uint16_t symbol;
    DECODE_TRY(read_code(d, d.codes, symbol));
    uint32_t c = symbol;
    // The sum runs from 285 to 540, so lengths from 32 to 287: extra 224 gives the longest match,
    // 256, and 225 is damage.
    if (c == lh3_escape) {
        uint32_t extra;
        DECODE_TRY(read_bits(d, lh3_escape_bits, extra));
        c += extra;
    }
    if (c < 256) {
        // The index is not masked here, so write must be below lh3_window on entry.
        d.ring[d.write++] = uint8_t(c);
        ++d.produced;
        --d.left_in_block;
        return decode_status::running;
    }
    uint32_t length = c - lh3_length_bias;
    if (length > lh3_longest_match)
        return decode_status::damaged;
    uint16_t high;
    uint32_t low;
    DECODE_TRY(read_code(d, d.positions, high));
    DECODE_TRY(read_bits(d, lh3_position_low_bits, low));
    // High 2 and low 5 give 2 * 64 + 5 + 1 = 134; the largest, 127 and 63, give 8192, the whole
    // window.
    d.copy_distance = (uint32_t(high) << lh3_position_low_bits) + low + 1;
    d.copy_left = length;
    // A match counts as one code of the block, however many bytes it copies.
    --d.left_in_block;
    return decode_status::running;
}

decode_step lh3_produce(lh3_decoder& d, decode_amount amount)
{
    return ring_produce<lh3_window>(d, amount, step, ring_copy<lh3_window, lh3_decoder>);
}

uint64_t lh3_finish(lh3_decoder& d, uint32_t)
{
    return bit_reader_finish(d.input, false);
}
