// The level-0 member header as it lies in the archive, and the few rules for
// reading and writing its fields. The walk, the packer and the tests all
// take the format from here.
#pragma once

#include <cstddef>
#include <cstdint>

// Offsets count from the size byte; numbers are little-endian.
//
//   0  size S: header bytes after the checksum byte (S + 2 in all)
//   1  checksum: 8-bit sum of the S bytes at 2 .. S + 1
//   2  method, 5 bytes ("-lh1-", "-lh0-", ...)
//   7  packed size, 32 bits: compressed bytes after the header
//  11  original size, 32 bits
//  15  time, MS-DOS form (dos/dos_date_time.h)
//  17  date, MS-DOS form
//  19  attributes, MS-DOS bits (dos/dos_attributes.h)
//  20  header level
//  21  name length L
//  22  name, L bytes; a directory part is separated by "\" or "/"
//  22 + L  CRC-16 of the original data, 16 bits
//  24 + L .. S + 1  further bytes, skipped
namespace header_field {
inline constexpr std::size_t size = 0;
inline constexpr std::size_t checksum = 1;
inline constexpr std::size_t method = 2;
inline constexpr std::size_t packed_size = 7;
inline constexpr std::size_t original_size = 11;
inline constexpr std::size_t time = 15;
inline constexpr std::size_t date = 17;
inline constexpr std::size_t attributes = 19;
inline constexpr std::size_t level = 20;
inline constexpr std::size_t name_length = 21;
inline constexpr std::size_t name = 22;
}   // namespace header_field

inline constexpr std::size_t method_length = 5;
inline constexpr std::size_t crc_length = 2;
inline constexpr uint8_t smallest_header_size = 21;
inline constexpr uint8_t largest_header_size = 98;
inline constexpr std::size_t header_store_size = 100;
inline constexpr std::size_t longest_member_name = largest_header_size - header_field::name;
static_assert(header_field::method + method_length == header_field::packed_size);
static_assert(header_field::packed_size + 4 == header_field::original_size);
static_assert(header_field::original_size + 4 == header_field::time);
static_assert(header_field::name + longest_member_name + crc_length == header_store_size,
              "the largest header holds a 76-byte name and its CRC");

// The size byte and the checksum are not counted in S. A header whose name
// has L bytes and nothing after its CRC counts the 20 bytes up to the name,
// the name and the CRC: S = 22 + L.
inline constexpr std::size_t uncounted_bytes = header_field::method;
inline constexpr std::size_t fixed_counted_bytes = header_field::name + crc_length - uncounted_bytes;
static_assert(fixed_counted_bytes + longest_member_name == largest_header_size);

// A 16- or 32-bit little-endian number of `width` bytes.
constexpr uint32_t read_le(const uint8_t* bytes, std::size_t width)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

constexpr void write_le(uint8_t* bytes, std::size_t width, uint32_t value)
{
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The checksum: the sum modulo 256 of the S counted bytes, from the method on.
constexpr uint8_t header_sum(const uint8_t* counted, std::size_t size)
{
    uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + counted[i]);
    return sum;
}
