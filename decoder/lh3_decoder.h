// The decoder of "-lh3-" (decoder/lh3_format.h): a value holding its
// window, its tables and its bit reader, fed by a byte source, so that it
// decodes from a file or from memory, and two members at once.
#pragma once

#include <cstdint>

#include "decoder/canonical_code.h"
#include "decoder/lh3_format.h"
#include "decoder/bit_reader.h"
#include "decoder/decode_step.h"

struct lh3_decoder {
    bit_reader input;
    uint64_t original_size = 0;
    uint64_t produced = 0;
    decode_status status = decode_status::complete;
    uint32_t left_in_block = 0;   // codes of the block still to come
    uint32_t write = 0;           // where the next byte goes in the ring
    uint32_t copy_distance = 0;   // a match in progress
    uint32_t copy_left = 0;
    canonical_code codes;
    canonical_code positions;
    uint8_t ring[lh3_window];   // spaces at the start, filled then
};

void lh3_start(lh3_decoder& decoder, byte_source& source, uint64_t original_size);

// The member's next bytes in the ring: up to the ring's end, or those of
// one more literal or match; nothing once the member is over.
decode_step lh3_produce(lh3_decoder& decoder, decode_amount amount);

// The input offset one past the byte that holds the last bit used, where
// the source is left. Nothing is read ahead of the bytes made, so the last
// step's unused bytes change nothing.
uint64_t lh3_finish(lh3_decoder& decoder, uint32_t unused);
