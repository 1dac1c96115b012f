#include "decoder/canonical_code.h"

bool canonical_build(canonical_code& c, const uint8_t* lengths, unsigned n)
{
    for (uint16_t& count : c.counts)
        count = 0;
    for (unsigned s = 0; s < n; ++s)
        ++c.counts[lengths[s]];
    c.counts[0] = 0;
    // The code space left at each length: negative once over-filled.
    int32_t left = 1;
    for (unsigned length = 1; length <= canonical_longest; ++length) {
        left = left * 2 - c.counts[length];
        if (left < 0)
            return false;
    }
    uint16_t offsets[canonical_longest + 2] = {};
    for (unsigned length = 1; length <= canonical_longest; ++length)
        offsets[length + 1] = uint16_t(offsets[length] + c.counts[length]);
    for (unsigned s = 0; s < n; ++s)
        if (lengths[s] != 0)
            c.symbols[offsets[lengths[s]]++] = uint16_t(s);
    c.single = -1;
    c.empty = left == (1 << canonical_longest);
    return true;
}

void canonical_single(canonical_code& c, uint16_t symbol)
{
    for (uint16_t& count : c.counts)
        count = 0;
    c.single = int16_t(symbol);
    c.empty = false;
}

// The codes of one length are consecutive numbers, from `first` on; the
// next length's start where they end, doubled.
canonical_read canonical_decode(const canonical_code& c, rare_bits& bits, uint16_t& symbol)
{
    if (c.single >= 0) {
        symbol = uint16_t(c.single);
        return canonical_read::ok;
    }
    if (c.empty)
        return canonical_read::unused;
    int32_t code = 0, first = 0, index = 0;
    for (unsigned length = 1; length <= canonical_longest; ++length) {
        uint32_t bit;
        if (!rare_bits_read(bits, 1, bit))
            return canonical_read::ended;
        code |= int32_t(bit);
        int32_t count = c.counts[length];
        if (code - first < count) {
            symbol = c.symbols[index + code - first];
            return canonical_read::ok;
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return canonical_read::unused;
}
