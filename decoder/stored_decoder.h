// Members stored unchanged (-lh0-, -lz4-): their data is the member itself,
// handed out straight from the byte source.
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"
#include "decoder/decode_step.h"

// Sizes are 64-bit: a stored member may hold 4 GiB or more.
struct stored_decoder {
    byte_source* source = nullptr;
    uint64_t original_size = 0;
    uint64_t produced_count = 0;
    bool data_ended = false;
};

void stored_start(stored_decoder& decoder, byte_source& source, uint64_t original_size);

// The bytes the source holds (refilled only when it holds none), up to the
// rest of the member, in the source's own buffer: both amounts make the
// same. Nothing once the member is over or the input has ended (which ends
// the data).
decode_step stored_produce(stored_decoder& decoder, decode_amount amount);

// Where the input stands: right after the last byte handed out, the last
// step's `unused` bytes given back to the source.
uint64_t stored_finish(stored_decoder& decoder, uint32_t unused);
