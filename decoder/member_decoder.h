// A member's data decoded by its method: one value that holds a decoder for
// each method and hands out the member's bytes by blocks or one at a time.
//
// A new method plugs in as a sibling of lh1_decoder: its own struct (state,
// window, model and a bit_reader over the byte source), with its own start,
// block, next, data-ended and finish functions; then an enumerator and a
// name in decoder/member_method.h, a member in `member_decoder`, and one case
// in each switch of member_decoder.cpp. The choice is made once per call, never per byte,
// and no decoder allocates per member.
#pragma once

#include <cstdint>
#include <optional>

#include "decoder/byte_source.h"
#include "decoder/lh1_decoder.h"
#include "decoder/lz_ring_decoder.h"
#include "decoder/member_method.h"
#include "decoder/static_huffman_decoder.h"
#include "decoder/stored_decoder.h"

// What lives on from one member to the next, program start to end: the
// window bytes that no -lh1- member start fills.
struct decoder_carry {
    lh1_window_tail lh1_tail;
};

struct member_decoder {
    member_method method = member_method::lh1;
    bool empty = true;    // a member of original size 0: nothing to decode
    uint64_t start = 0;   // input offset of the member's data
    stored_decoder stored;
    lh1_decoder lh1;
    static_huffman_decoder static_huffman;   // -lh4- to -lh7-
    lzs_decoder lzs;
    lz5_decoder lz5;
    uint8_t ring_byte = 0;   // the byte a ring decoder handed out through member_decoder_ready
};

// Starts a member of `original_size` bytes whose data begins at the source's
// next byte. False when the size is 0: the decoder then yields nothing and
// leaves the input where it stands.
bool member_decoder_start(member_decoder& decoder, member_method method, byte_source& source,
                          uint64_t original_size, const decoder_carry& carry);

// The next bytes of the member, as many as one block holds, valid until the
// next call; 0 once the member is over.
uint32_t member_decoder_block(member_decoder& decoder, const uint8_t** bytes);

// The next byte of the member, 0 to 255, or -1 once it is over (and on every
// call after that).
int16_t member_decoder_next(member_decoder& decoder);

// Hands out the `used` bytes (at most those shown) of those the last call
// showed, then shows, left in place, the bytes that member_decoder_next
// would hand out next: the decoder reads no more of the data, and finds the
// data's end or its damage no earlier, than member_decoder_next would to
// give the first of them. 0 where member_decoder_next would give -1. Valid
// until the next call of any decoder function; member_decoder_take hands
// out the used ones of the last showing where no showing follows. The ring
// decoders show one byte a call, handed out at once.
uint32_t member_decoder_ready(member_decoder& decoder, uint32_t used, const uint8_t** bytes);
void member_decoder_take(member_decoder& decoder, uint32_t used);

// True when the member's data ended before its original size was produced.
bool member_decoder_data_ended(const member_decoder& decoder);

// True when the member's data cannot be a stream of its method (a
// static-Huffman table or code that cannot be); the member stopped there.
bool member_decoder_damaged(const member_decoder& decoder);

// What a member leaves behind after the bytes handed out so far, for the
// caller to apply: where the input must stand for what follows the member
// (one byte past the byte holding the last bit used, for coded data; right
// after the last byte, for stored data; never past the end of the input),
// and, after a coded member, the window tail that the next one starts with.
struct member_decode_end {
    uint64_t stream_position;
    std::optional<lh1_window_tail> lh1_tail;
};
member_decode_end member_decoder_finish(member_decoder& decoder);

// Applies a member's end to the carried state.
inline void decoder_carry_apply(decoder_carry& carry, const member_decode_end& end)
{
    if (end.lh1_tail)
        carry.lh1_tail = *end.lh1_tail;
}
