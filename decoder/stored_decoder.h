// Members stored unchanged (-lh0-, -lz4-): their data is the member itself,
// handed out straight from the byte source.
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"

struct stored_decoder {
    byte_source* source = nullptr;
    uint32_t original_size = 0;
    uint32_t produced_count = 0;
    bool data_ended = false;
};

void stored_start(stored_decoder& decoder, byte_source& source, uint32_t original_size);

// Up to the rest of the member straight from the source's bytes, valid until
// the next call; 0 once the member is over or the input has ended (which
// ends the data).
uint32_t stored_block(stored_decoder& decoder, const uint8_t** bytes);

// The next byte, or -1 once the member is over.
int16_t stored_next(stored_decoder& decoder);

// Where the input stands: right after the last byte handed out.
uint64_t stored_finish(const stored_decoder& decoder);
