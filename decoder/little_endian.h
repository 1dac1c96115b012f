// Little-endian numbers in bytes: every field of the archive headers, the
// pictures and the coded streams is stored low byte first, and is read and
// written through these few functions, whatever the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint16_t load_le16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr uint32_t load_le32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

constexpr uint64_t load_le64(const uint8_t* bytes)
{
    return uint64_t{load_le32(bytes)} | uint64_t{load_le32(bytes + 4)} << 32;
}

// A field of `width` bytes (at most 8).
constexpr uint64_t load_le(const uint8_t* bytes, std::size_t width)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint64_t{bytes[i]} << (8 * i);
    return value;
}

constexpr void store_le(uint8_t* bytes, std::size_t width, uint64_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr void store_le16(uint8_t* bytes, uint16_t value)
{
    store_le(bytes, 2, value);
}

constexpr void store_le32(uint8_t* bytes, uint32_t value)
{
    store_le(bytes, 4, value);
}
