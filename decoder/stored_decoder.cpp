/*
 * Hands out a member's bytes as pointers into the source's buffer, uncopied, moving the source's
 * next pointer and the produced count forward together; finish moves both back by what the caller
 * left unused.
 */
#include "decoder/stored_decoder.h"

void stored_start(stored_decoder& d, byte_source& source, uint64_t original_size)
{
    d.source = &source;
    d.original_size = original_size;
    d.produced_count = 0;
    d.data_ended = false;
}

decode_step stored_produce(stored_decoder& d, decode_amount)
{
    if (d.data_ended)
        return {decode_status::data_ended, 0, nullptr};
    uint64_t left = d.original_size - d.produced_count;
    if (left == 0)
        return {decode_status::complete, 0, nullptr};
    byte_source& source = *d.source;
    while (source.next == source.end && byte_source_more(source)) {
    }
    uint32_t held = uint32_t(source.end - source.next);
    if (held == 0) {
        d.data_ended = true;
        return {decode_status::data_ended, 0, nullptr};
    }
    // Compared in 64 bits, so left is narrowed only when it fits: with 4 GiB + 10 left and 100
    // held, taken is 100, not 10.
    uint32_t taken = held < left ? held : uint32_t(left);
    const uint8_t* bytes = source.next;
    source.next += taken;
    d.produced_count += taken;
    // The member's last bytes arrive with complete already set, so that status can come with bytes
    // still to be used.
    return {d.produced_count == d.original_size ? decode_status::complete : decode_status::running, taken, bytes};
}

uint64_t stored_finish(stored_decoder& d, uint32_t unused)
{
    // The unused bytes are still in the source's buffer: no refill comes
    // between a step and the next.
    d.source->next -= unused;
    d.produced_count -= unused;
    return byte_source_position(*d.source);
}
