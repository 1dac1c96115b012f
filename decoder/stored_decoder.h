// Members stored unchanged (-lh0-, -lz4-): their data is the member itself,
// handed out straight from the byte source.
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"

// Sizes are 64-bit: a stored member may hold 4 GiB or more.
struct stored_decoder {
    byte_source* source = nullptr;
    uint64_t original_size = 0;
    uint64_t produced_count = 0;
    bool data_ended = false;
};

void stored_start(stored_decoder& decoder, byte_source& source, uint64_t original_size);

// Up to the rest of the member straight from the source's bytes, valid until
// the next call; 0 once the member is over or the input has ended (which
// ends the data).
uint32_t stored_block(stored_decoder& decoder, const uint8_t** bytes);

// The next byte, or -1 once the member is over.
int16_t stored_next(stored_decoder& decoder);

// The bytes that stored_next would hand out next, left in place: as many as
// the source holds (refilled only when it holds none) up to the rest of the
// member; 0 where stored_next would give -1. stored_take hands out `count`
// of them (at most those shown, and nothing may come between).
uint32_t stored_ready(stored_decoder& decoder, const uint8_t** bytes);
inline void stored_take(stored_decoder& decoder, uint32_t count)
{
    decoder.source->next += count;
    decoder.produced_count += count;
}

// Where the input stands: right after the last byte handed out.
uint64_t stored_finish(const stored_decoder& decoder);
