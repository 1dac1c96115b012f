#include "decoder/match_copy.h"

[[gnu::noinline]] void copy_near_match(uint8_t* out, uint32_t distance, uint32_t length)
{
    const uint8_t* from = out - distance;
    uint8_t* end = out + length;
    if (distance >= 8) {
        do {
            copy8(out, from);
            out += 8;
            from += 8;
        } while (out < end);
        return;
    }
    if (distance == 1) {
        uint64_t run = uint64_t(*from) * 0x0101010101010101u;
        do {
            std::memcpy(out, &run, sizeof run);
            out += 8;
        } while (out < end);
        return;
    }
    static constexpr uint8_t periods[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    uint32_t period = periods[distance];
    for (uint32_t i = 0; i < period; ++i)
        out[i] = from[i];
    for (out += period; out < end; out += 8)
        copy8(out, out - period);
}
