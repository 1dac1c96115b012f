// The produce step of the decoders that write a ring of their own an item
// at a time (-lh2-, -lh3-, -pm1-, -pm2-). A step makes bytes up to the
// ring's end, or, for the least amount, one literal or one whole copy: a
// copy reads no input, so letting it go out whole never reads the data
// further than the byte asked for needs.
#pragma once

#include "decoder/bit_reader.h"
#include "decoder/decode_step.h"

#include <algorithm>
#include <cstdint>

// `step(d)` decodes the next item (a literal into the ring, or a copy's
// length and distance into `copy_left` and `copy_distance`); `copy(d, n)`
// puts the next `n` bytes of the pending copy into the ring, moving `write`,
// `produced` and `copy_left` on.
template <uint32_t ring_size, typename Decoder, typename Step, typename Copy>
decode_step ring_produce(Decoder& d, decode_amount amount, Step step, Copy copy)
{
    if (d.status != decode_status::running)
        return {d.status, 0, nullptr};
    if (d.write == ring_size)
        d.write = 0;
    bit_reader_cursor(d.input);
    const uint32_t start = d.write;
    const uint32_t block_stop = start + uint32_t(std::min<uint64_t>(ring_size - start, d.original_size - d.produced));
    const uint32_t stop = amount == decode_amount::least ? start + 1 : block_stop;
    while (d.write < stop) {
        if (d.copy_left > 0) {
            copy(d, std::min(d.copy_left, block_stop - d.write));
            continue;
        }
        decode_status status = step(d);
        if (status != decode_status::running) {
            d.status = status;
            break;
        }
    }
    if (d.status == decode_status::running && d.produced == d.original_size)
        d.status = decode_status::complete;
    return {d.status, d.write - start, d.ring + start};
}

// A pending copy's next `n` bytes, one at a time from `copy_distance` back:
// the distance may be shorter than the copy, which then repeats itself.
template <uint32_t ring_size, typename Decoder>
void ring_copy(Decoder& d, uint32_t n)
{
    static_assert((ring_size & (ring_size - 1)) == 0, "ring indexes are masked");
    for (uint32_t i = 0; i < n; ++i, ++d.write)
        d.ring[d.write] = d.ring[(d.write - d.copy_distance) & (ring_size - 1)];
    d.copy_left -= n;
    d.produced += n;
}
