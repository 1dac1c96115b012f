// Decoders of the "-lzs-" and "-lz5-" methods (decoder/lz_ring_format.h),
// each a value holding its ring, its place in the input and any copy in
// progress, so that two can run at once on different inputs. A decoder is
// started on a byte source standing at the member's data and on the
// member's original size; it then hands out the member's bytes a ring's
// stretch at a time or one at a time, the two mixed as the caller likes,
// never more than the original size in all.
//
// Bytes are taken from the source only when an item needs them, so a member
// that is complete leaves the source right after the last byte it used
// (-lzs-: the byte holding its last bit). The data ending before the
// original size is damage: the member stops after the last whole item and
// is not complete. A copy that reaches past the original size stops there;
// every position and count a stream can hold lies inside the ring, so no
// other damage can be told from good data.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/byte_source.h"
#include "decoder/decode_step.h"
#include "decoder/lz_ring_format.h"

enum class ring_decoder_state : uint8_t {
    decoding,     // bytes are still to come
    complete,     // the original size has been produced
    data_ended,   // the data ran out first; the bytes handed out stand
};

// Ring positions are 16-bit and wrap by a mask: both rings are powers of two.
// Sizes are 64-bit, as for every method; the rings' positions stay 16-bit.
struct lzs_decoder {
    byte_source* source = nullptr;
    uint64_t original_size = 0;
    uint64_t produced = 0;   // bytes handed out so far
    ring_decoder_state state = ring_decoder_state::complete;
    uint16_t write_position = lzs_start_position;
    uint16_t copy_position = 0;   // the next byte of a copy in progress
    uint16_t copy_left = 0;       // that copy's bytes still to come
    uint32_t bits = 0;            // the low `bit_count` bits are the next input bits
    unsigned bit_count = 0;
    std::array<uint8_t, lzs_ring_size> ring;   // filled at the start
};

void lzs_start(lzs_decoder& decoder, byte_source& source, uint64_t original_size);
// The next bytes of the member in the decoder's ring (valid until the next
// step): up to the ring's end, or one byte; nothing once the member is
// over, complete or not.
decode_step lzs_produce(lzs_decoder& decoder, decode_amount amount);

// Where the input stands after the bytes made so far: one byte past the
// byte holding the last bit used, never past the end of the input. A ring
// reads no item ahead, so the bytes made and not used change nothing.
inline uint64_t lzs_finish(const lzs_decoder& decoder, uint32_t)
{
    return byte_source_position(*decoder.source);
}

struct lz5_decoder {
    byte_source* source = nullptr;
    uint64_t original_size = 0;
    uint64_t produced = 0;
    ring_decoder_state state = ring_decoder_state::complete;
    uint16_t write_position = lz5_start_position;
    uint16_t copy_position = 0;
    uint16_t copy_left = 0;
    // The flag bits not yet used, above a 1 bit that marks where they end:
    // 1 alone means the next item starts with a new flag byte.
    uint16_t flags = 1;
    std::array<uint8_t, lz5_ring_size> ring;   // filled at the start
};

void lz5_start(lz5_decoder& decoder, byte_source& source, uint64_t original_size);
decode_step lz5_produce(lz5_decoder& decoder, decode_amount amount);

// Right after the last byte used.
inline uint64_t lz5_finish(const lz5_decoder& decoder, uint32_t)
{
    return byte_source_position(*decoder.source);
}
