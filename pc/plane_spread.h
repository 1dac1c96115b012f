// The bits of a byte of a plane spread one to a byte, for the readers of
// planar pixels: the monitor's planar modes and the file's view of PCX
// pictures of 2 to 4 planes.
#pragma once

#include <array>
#include <cstdint>

constexpr std::array<uint64_t, 256> make_plane_spread()
{
    std::array<uint64_t, 256> spread{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            spread[b] |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
    return spread;
}

// plane_spread[b] holds the eight bits of b one to a byte, the leftmost
// pixel's bit (bit 7) in the lowest byte, so that the planes of eight pixels
// combine in a few shifts and ORs: plane n's spread shifted left by n gives
// bit n of each pixel's colour number.
inline constexpr std::array<uint64_t, 256> plane_spread = make_plane_spread();
static_assert(plane_spread[0x80] == 1 && plane_spread[0x01] == uint64_t(1) << 56);
