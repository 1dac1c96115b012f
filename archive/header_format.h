// Member headers as they lie in the archive: the level-0 header's fields,
// the fixed fields of levels 1 to 3 and the extended headers, and the few
// rules for reading and writing them. The walk, the packer and the tests all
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

// Every level has the method at offsets 2 to 6 and the level at offset 20;
// levels 0 and 1 share their first 22 bytes, levels 2 and 3 their first 24.
//
// Level 1, after the level-0 fields up to the name (n = name length):
//   7      skip size, 32 bits: the data and every extended header
//   19     0x20 (the attributes proper travel in extension 0x40)
//   22 + n CRC-16 of the original data
//   24 + n operating-system id
//   S      size of the first extended header, 16 bits (0: none); the
//          extended headers follow the base header's S + 2 bytes
// Levels 2 and 3:
//   0      total header size, 16 bits (level 2); 4, the width of the sizes (level 3)
//   7      packed size, 32 bits: the data alone
//   11     original size, 32 bits
//   15     modification time, seconds since 1970 (UTC)
//   19     0x20
//   21     CRC-16 of the original data
//   23     operating-system id
//   24     size of the first extended header, 16 bits (level 2); total
//          header size, 32 bits (level 3)
//   28     size of the first extended header, 32 bits (level 3)
// An extended header is a type byte, its data and the size of the next one
// (2 bytes, 4 in level 3; 0 after the last); the size a header is given
// counts all three.
namespace level_field {
inline constexpr std::size_t level = header_field::level;
inline constexpr std::size_t name_length = header_field::name_length;   // levels 0 and 1
inline constexpr std::size_t name = header_field::name;
inline constexpr std::size_t unix_time = 15;   // levels 2 and 3
inline constexpr std::size_t data_crc = 21;    // levels 2 and 3
inline constexpr std::size_t os_id = 23;       // levels 2 and 3
inline constexpr std::size_t level2_first_extension = 24;
inline constexpr std::size_t level3_total_size = 24;
inline constexpr std::size_t level3_first_extension = 28;
inline constexpr std::size_t level2_total_size = 0;
// Level 1's fields after the name, counted from the name's end.
inline constexpr std::size_t level1_crc_after_name = 0;
inline constexpr std::size_t level1_os_id_after_name = 2;
inline constexpr std::size_t level1_first_extension_after_name = 3;
}   // namespace level_field

// The bytes a level's header holds before its first extended header: level
// 1 also its name, CRC, system id and the first size (25 + n counted by S).
inline constexpr std::size_t level1_fixed_size = 25;
inline constexpr std::size_t level2_fixed_size = 26;
inline constexpr std::size_t level3_fixed_size = 32;
inline constexpr uint16_t level3_size_width = 4;
inline constexpr uint8_t highest_header_level = 3;
// S is one byte, so a level-1 name has at most 255 - 25 bytes; a level-2
// header counts its size in 16 bits.
inline constexpr std::size_t level1_longest_name = 0xFF - level1_fixed_size;
inline constexpr std::size_t level2_largest_header = 0xFFFF;
static_assert(level_field::level == header_field::level && level_field::name == header_field::name);
static_assert(level_field::level1_first_extension_after_name + 2 + header_field::name ==
                  uncounted_bytes + level1_fixed_size,
              "S = 25 + n counts the name, CRC, system id and first size");
static_assert(level_field::data_crc + crc_length == level_field::os_id);
static_assert(level_field::os_id + 1 == level_field::level2_first_extension);
static_assert(level_field::level2_first_extension + 2 == level2_fixed_size);
static_assert(level_field::level3_first_extension + 4 == level3_fixed_size);
static_assert(level1_longest_name == 230);

// The extended headers that change what a member is; every other type is
// passed over by its size.
namespace extension {
inline constexpr uint8_t header_crc = 0x00;
inline constexpr uint8_t file_name = 0x01;
inline constexpr uint8_t directory = 0x02;
inline constexpr uint8_t attributes = 0x40;
inline constexpr uint8_t large_sizes = 0x42;
inline constexpr uint8_t utf16_name = 0x44;
inline constexpr uint8_t utf16_directory = 0x45;
inline constexpr uint8_t code_page = 0x46;
inline constexpr uint8_t unix_mode = 0x50;
inline constexpr uint8_t unix_time = 0x54;
}   // namespace extension

// The size that ends each extended header (levels 1 and 2), and with the
// type byte, the bytes an extended header takes besides its data.
inline constexpr std::size_t extension_size_bytes = 2;
inline constexpr std::size_t extension_frame_bytes = 1 + extension_size_bytes;

// The separator of the parts of a directory extension.
inline constexpr uint8_t directory_separator = 0xFF;
// The attribute byte of levels 1 to 3.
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
