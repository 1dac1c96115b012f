#include "decoder/canonical_code.h"

#include <algorithm>

bool canonical_build(canonical_code& c, const uint8_t* lengths, unsigned n)
{
    for (uint16_t& count : c.counts)
        count = 0;
    for (unsigned s = 0; s < n; ++s)
        ++c.counts[lengths[s]];
    c.counts[0] = 0;
    // The code space left at each length, in codes of that length: negative
    // once over-filled. Once it passes every symbol there is it cannot turn
    // negative, and is held there so that it does not overflow.
    int32_t left = 1;
    for (unsigned length = 1; length <= canonical_longest; ++length) {
        left = std::min<int32_t>(left * 2 - c.counts[length], 1 << 20);
        if (left < 0)
            return false;
    }
    c.longer[canonical_longest + 1] = 0;
    for (unsigned length = canonical_longest; length >= 1; --length)
        c.longer[length] = uint16_t(c.longer[length + 1] + c.counts[length]);
    uint16_t offsets[canonical_longest + 2] = {};
    for (unsigned length = 1; length <= canonical_longest; ++length)
        offsets[length + 1] = uint16_t(offsets[length] + c.counts[length]);
    for (unsigned s = 0; s < n; ++s)
        if (lengths[s] != 0)
            c.symbols[offsets[lengths[s]]++] = uint16_t(s);
    c.single = -1;
    c.empty = c.longer[1] == 0;
    return true;
}

void canonical_single(canonical_code& c, uint16_t symbol)
{
    for (uint16_t& count : c.counts)
        count = 0;
    c.single = int16_t(symbol);
    c.empty = false;
}

// The codes of one length are consecutive numbers, the first of them where
// the shorter ones end, doubled. `past` is how far the bits read so far lie
// past the first code of their length: below that length's count they are
// a code; at or past the count of all codes of that length and longer, no
// code starts with them, however many bits follow.
canonical_read canonical_decode(const canonical_code& c, bit_reader& bits, uint16_t& symbol)
{
    if (c.single >= 0) {
        symbol = uint16_t(c.single);
        return canonical_read::ok;
    }
    if (c.empty)
        return canonical_read::unused;
    uint32_t past = 0, index = 0;
    for (unsigned length = 1; length <= canonical_longest; ++length) {
        uint32_t bit;
        if (!bit_take_within(bits, 1, bit))
            return canonical_read::ended;
        past = past * 2 + bit;
        if (past >= c.longer[length])
            return canonical_read::unused;
        uint32_t count = c.counts[length];
        if (past < count) {
            symbol = c.symbols[index + past];
            return canonical_read::ok;
        }
        index += count;
        past -= count;
    }
    return canonical_read::unused;
}
