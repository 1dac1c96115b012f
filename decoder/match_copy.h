// The copy of a match from the bytes already decoded, shared by the -lh1-
// and the static-Huffman decoders: whole chunks where the distance allows,
// and the overlapping matches of a short distance in whole periods of their
// pattern.
#pragma once

#include <cstdint>
#include <cstring>

// A copy may write this many bytes past its match's end: the window behind
// the decoded bytes keeps room for them.
inline constexpr uint32_t copy_overrun = 32;

// Chunks that do not overlap: the distance is at least the chunk.
[[gnu::always_inline]] inline void copy8(uint8_t* to, const uint8_t* from)
{
    std::memcpy(to, from, 8);
}

[[gnu::always_inline]] inline void copy16(uint8_t* to, const uint8_t* from)
{
    std::memcpy(to, from, 16);
}

// A match of a distance below 16 (1 or more), rare in most data: whole
// 8-byte chunks from 8 bytes back; a shorter distance repeats a pattern of
// that period: after the first `period` bytes, byte by byte, whole 8-byte
// chunks repeat from `period` bytes back, the least multiple of the
// distance not below 8. Inline for a loop that makes no calls.
[[gnu::always_inline]] inline void copy_near(uint8_t* out, uint32_t distance, uint32_t length)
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

// The same out of the loop's way.
void copy_near_match(uint8_t* out, uint32_t distance, uint32_t length);

// Copies a match of `length` bytes (1 or more) from `distance` bytes back
// (1 or more); chunks may write up to copy_overrun bytes past its end. A
// chunk is read whole before it is written, so it must lie wholly behind
// the bytes it writes: 16-byte chunks for distances of 16 or more, 8-byte
// ones from 8, and a shorter distance as copy_near does.
[[gnu::always_inline]] inline void copy_match(uint8_t* out, uint32_t distance, uint32_t length)
{
    const uint8_t* from = out - distance;
    if (distance < 16) [[unlikely]] {
        copy_near_match(out, distance, length);
        return;
    }
    copy16(out, from);
    copy16(out + 16, from + 16);
    if (length > 32) [[unlikely]] {
        uint8_t* end = out + length;
        out += 32;
        from += 32;
        do {
            copy16(out, from);
            out += 16;
            from += 16;
        } while (out < end);
    }
}
