// The numbers of the "-lzs-" and "-lz5-" codings, each stated once: the
// decoders and the tests take them from here. Both copy from a ring by
// absolute position in it, not by a distance back: every byte that comes out
// is also stored at the ring's write position, which then advances and wraps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// -lzs-: a bit stream, most significant bit first. A 1 bit and 8 bits are a
// literal; a 0 bit, 11 bits of ring position and 4 bits of count copy
// count + 2 bytes. The ring starts as spaces, written from 17 before its end.
inline constexpr uint16_t lzs_ring_size = 2048;
inline constexpr uint16_t lzs_start_position = lzs_ring_size - 17;
inline constexpr uint8_t lzs_initial_byte = ' ';
inline constexpr unsigned lzs_literal_bits = 8;
inline constexpr unsigned lzs_position_bits = 11;
inline constexpr unsigned lzs_count_bits = 4;
inline constexpr unsigned lzs_min_copy = 2;

static_assert(lzs_ring_size == 1u << lzs_position_bits, "a position names every ring byte");
static_assert(lzs_start_position == 2031);
static_assert(lzs_min_copy + (1u << lzs_count_bits) - 1 == 17, "copies of 2 to 17 bytes");

// -lz5-: bytes. A flag byte says, from its least significant bit up, what
// each of the next eight items is: 1 a literal byte, 0 two bytes b1, b2 that
// copy (b2 & 0x0F) + 3 bytes from position b1 + 256 * (b2 >> 4).
inline constexpr uint16_t lz5_ring_size = 4096;
inline constexpr uint16_t lz5_start_position = lz5_ring_size - 18;
inline constexpr unsigned lz5_min_copy = 3;
inline constexpr unsigned lz5_items_per_flag_byte = 8;

static_assert(lz5_start_position == 4078);

// The -lz5- ring is not empty at the start of a member: members written by
// its encoder match into it from their first bytes, runs of one value into
// the first region, rising and falling sequences into the next two, zeros
// and spaces into the last. Each region as it lies, from offset 0 up.
namespace lz5_region {
inline constexpr std::size_t repeated_bytes = 0;      // 13 copies of each value, 0x00 to 0xFF
inline constexpr std::size_t rising_bytes = 3328;     // 0x00 to 0xFF
inline constexpr std::size_t falling_bytes = 3584;    // 0xFF down to 0x00
inline constexpr std::size_t zero_bytes = 3840;       // 128 zeros
inline constexpr std::size_t space_bytes = 3968;      // 110 spaces
inline constexpr std::size_t tail_zero_bytes = 4078;  // 18 zeros, up to the ring's end
inline constexpr std::size_t copies_of_each_value = 13;
}   // namespace lz5_region

static_assert(lz5_region::rising_bytes == lz5_region::copies_of_each_value * 256);
static_assert(lz5_region::falling_bytes == lz5_region::rising_bytes + 256);
static_assert(lz5_region::zero_bytes == lz5_region::falling_bytes + 256);
static_assert(lz5_region::space_bytes == lz5_region::zero_bytes + 128);
static_assert(lz5_region::tail_zero_bytes == lz5_region::space_bytes + 110);
static_assert(lz5_region::tail_zero_bytes == lz5_start_position,
              "the first byte a member writes is the first of the tail's zeros");

constexpr std::array<uint8_t, lz5_ring_size> make_lz5_initial_ring()
{
    std::array<uint8_t, lz5_ring_size> ring{};
    std::size_t at = lz5_region::repeated_bytes;
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t copy = 0; copy < lz5_region::copies_of_each_value; ++copy)
            ring[at++] = uint8_t(value);
    }
    for (unsigned value = 0; value < 256; ++value)
        ring[at++] = uint8_t(value);
    for (unsigned value = 256; value-- > 0;)
        ring[at++] = uint8_t(value);
    while (at < lz5_region::space_bytes)
        ring[at++] = 0x00;
    while (at < lz5_region::tail_zero_bytes)
        ring[at++] = ' ';
    while (at < lz5_ring_size)
        ring[at++] = 0x00;
    return ring;
}

inline constexpr std::array<uint8_t, lz5_ring_size> lz5_initial_ring = make_lz5_initial_ring();
