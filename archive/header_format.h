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

// Level 1 keeps level 0's fields up to the name, but its packed size is the
// skip size: the data and every extended header after the base header. The
// attribute byte is 0x20 (the attributes proper travel in an extension).
//
//  22 + L  CRC-16 of the original data, 16 bits
//  24 + L  operating-system id
//  25 + L  size of the first extended header, 16 bits (0: none)
//
// so S = 25 + L and the base header is S + 2 bytes; the extended headers
// follow it, then the data.
namespace level1_field {
inline constexpr std::size_t skip_size = header_field::packed_size;
inline constexpr std::size_t data_crc_after_name = 0;   // from the end of the name
inline constexpr std::size_t os_id_after_name = 2;
inline constexpr std::size_t first_extension_after_name = 3;
}   // namespace level1_field
inline constexpr std::size_t level1_bytes_after_name = level1_field::first_extension_after_name + 2;
inline constexpr std::size_t level1_base_bytes = header_field::name + level1_bytes_after_name;
inline constexpr std::size_t level1_longest_name = 0xFF + uncounted_bytes - level1_base_bytes;
static_assert(level1_field::data_crc_after_name + crc_length == level1_field::os_id_after_name);
static_assert(level1_base_bytes == 27 && level1_longest_name == 230, "S = 25 + L fits its byte");

// Level 2: a 16-bit total size in place of the size byte and checksum, a
// Unix time, no name of its own (an extension holds it), and the data right
// after the total size's bytes.
//
//   0  total header size, 16 bits, every extended header included
//   2  method, 5 bytes
//   7  packed size, 32 bits: the data alone
//  11  original size, 32 bits
//  15  modification time, seconds since 1970-01-01 00:00 UTC, 32 bits
//  19  0x20
//  20  header level
//  21  CRC-16 of the original data
//  23  operating-system id
//  24  size of the first extended header, 16 bits (0: none)
//  26  the extended headers
namespace level2_field {
inline constexpr std::size_t total_size = 0;
inline constexpr std::size_t method = header_field::method;
inline constexpr std::size_t packed_size = header_field::packed_size;
inline constexpr std::size_t original_size = header_field::original_size;
inline constexpr std::size_t unix_time = header_field::time;
inline constexpr std::size_t attributes = header_field::attributes;
inline constexpr std::size_t level = header_field::level;
inline constexpr std::size_t data_crc = 21;
inline constexpr std::size_t os_id = 23;
inline constexpr std::size_t first_extension = 24;
}   // namespace level2_field
inline constexpr std::size_t level2_base_bytes = level2_field::first_extension + 2;
inline constexpr std::size_t level2_largest_header = 0xFFFF;
static_assert(level2_field::unix_time + 4 == level2_field::attributes);
static_assert(level2_field::level + 1 == level2_field::data_crc);
static_assert(level2_field::data_crc + crc_length == level2_field::os_id);
static_assert(level2_field::os_id + 1 == level2_field::first_extension && level2_base_bytes == 26);

// An extended header (levels 1 and 2): a type byte, its data, and the 16-bit
// size of the next one (0 after the last). The size a header is given counts
// all three.
namespace extension_type {
inline constexpr uint8_t header_crc = 0x00;   // CRC-16 of the whole header, taken with these two bytes 0
inline constexpr uint8_t file_name = 0x01;
inline constexpr uint8_t directory = 0x02;    // the parts, each followed by directory_separator
inline constexpr uint8_t attributes = 0x40;   // MS-DOS attributes, 16 bits
}   // namespace extension_type
inline constexpr std::size_t extension_size_bytes = 2;
inline constexpr std::size_t extension_frame_bytes = 1 + extension_size_bytes;
inline constexpr uint8_t directory_separator = 0xFF;
inline constexpr uint8_t plain_attribute_byte = 0x20;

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
