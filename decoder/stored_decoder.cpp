/*
 * Hands out a member's bytes in place, as pointers into the source's buffer, after stored_start
 * has set the counts. stored_block and stored_next consume through take_bytes, while stored_ready
 * only looks. All three stop at original_size or once data_ended is set, which lasts until the
 * next start.
 */
#include "decoder/stored_decoder.h"

void stored_start(stored_decoder& d, byte_source& source, uint64_t original_size)
{
    d.source = &source;
    d.original_size = original_size;
    d.produced_count = 0;
    d.data_ended = false;
}

// Up to `wanted` bytes from the source, refilled when it holds none.
static uint32_t take_bytes(stored_decoder& d, const uint8_t** bytes, uint64_t wanted)
{
    byte_source& source = *d.source;
    while (source.next == source.end && byte_source_more(source)) {
    }
    uint32_t held = uint32_t(source.end - source.next);
    // Compared in 64 bits, so `wanted` is narrowed only when it is no more than `held`: 100 held
    // and 5 GiB wanted gives 100.
    uint32_t taken = held < wanted ? held : uint32_t(wanted);
    *bytes = source.next;
    source.next += taken;
    return taken;
}

uint32_t stored_block(stored_decoder& d, const uint8_t** bytes)
{
    uint64_t left = d.original_size - d.produced_count;
    if (left == 0 || d.data_ended)
        return 0;
    uint32_t taken = take_bytes(d, bytes, left);
    d.produced_count += taken;
    // `left` was above 0, so nothing taken means the input ended early.
    if (taken == 0)
        d.data_ended = true;
    return taken;
}

int16_t stored_next(stored_decoder& d)
{
    if (d.produced_count >= d.original_size || d.data_ended)
        return -1;
    const uint8_t* byte;
    if (take_bytes(d, &byte, 1) == 1) {
        ++d.produced_count;
        return *byte;
    }
    d.data_ended = true;
    return -1;
}

uint32_t stored_ready(stored_decoder& d, const uint8_t** bytes)
{
    if (d.produced_count >= d.original_size || d.data_ended)
        return 0;
    byte_source& source = *d.source;
    while (source.next == source.end && byte_source_more(source)) {
    }
    uint32_t held = uint32_t(source.end - source.next);
    if (held == 0) {
        d.data_ended = true;
        return 0;
    }
    uint64_t left = d.original_size - d.produced_count;
    *bytes = source.next;
    // With 500 held and 20 left this gives 20, hiding what follows the member.
    return held < left ? held : uint32_t(left);
}

uint64_t stored_finish(const stored_decoder& d)
{
    return byte_source_position(*d.source);
}
