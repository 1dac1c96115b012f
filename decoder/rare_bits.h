// The bit stream of the rarer methods (-pm1-, -pm2-, -lh2-, -lh3-): most
// significant bit of each byte first, taken from a byte source one byte at a
// time and only when a read needs it, so that the source always stands one
// byte past the byte that holds the last bit used. These methods are rare
// and their decoders small; a byte at a time is fast enough for them.
#pragma once

#include <cstdint>

#include "decoder/byte_source.h"

// How a produce call of a decoder left its member.
enum class rare_status : uint8_t {
    more,         // bytes are still to come
    done,         // the original size has been produced
    data_ended,   // the data ran out first
    damaged,      // the data cannot be a stream of the method
};

// The bytes one produce call made: `count` bytes at `bytes`, in the
// decoder's own window and valid until the next call.
struct rare_output {
    rare_status status;
    uint32_t count;
    const uint8_t* bytes;
};

struct rare_bits {
    byte_source* source = nullptr;
    // The low `count` bits are the next input bits, the first of them the
    // highest. A read takes at most 24 bits, so 31 bits are ever held.
    uint32_t bits = 0;
    unsigned count = 0;
};

inline void rare_bits_start(rare_bits& r, byte_source& source)
{
    r.source = &source;
    r.bits = 0;
    r.count = 0;
}

// Holds `n` bits (at most 24) or more; false when the input ends first.
inline bool rare_bits_need(rare_bits& r, unsigned n)
{
    while (r.count < n) {
        byte_source& s = *r.source;
        if (s.next == s.end && !byte_source_more(s))
            return false;
        r.bits = (r.bits << 8) | *s.next++;
        r.count += 8;
    }
    return true;
}

// The next `n` bits (0 to 24) as a number; false when the input ends first.
inline bool rare_bits_read(rare_bits& r, unsigned n, uint32_t& value)
{
    if (!rare_bits_need(r, n))
        return false;
    r.count -= n;
    value = (r.bits >> r.count) & ((uint32_t(1) << n) - 1);
    return true;
}

// The input offset one past the byte that holds the last bit used.
inline uint64_t rare_bits_finish(const rare_bits& r)
{
    return byte_source_position(*r.source);
}

// Returns from the calling step when a read of it did not go on.
#define RARE_TRY(expression)                             \
    do {                                                 \
        rare_status status_ = (expression);              \
        if (status_ != rare_status::more)                \
            return status_;                              \
    } while (0)
