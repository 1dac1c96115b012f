// Level-0 member headers and the walk over an archive's members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct pattern_node;

// The level-0 header as it lies in the archive; offsets count from the size
// byte, numbers are little-endian.
//
//   0  size S: header bytes after the checksum byte (S + 2 in all)
//   1  checksum: 8-bit sum of the S bytes at 2 .. S + 1
//   2  method, 5 bytes ("-lh1-", "-lh0-", ...)
//   7  packed size, 32 bits: compressed bytes after the header
//  11  original size, 32 bits
//  15  time, MS-DOS form: hours 15-11, minutes 10-5, seconds / 2 4-0
//  17  date, MS-DOS form: years since 1980 15-9, month 8-5, day 4-0
//  19  attributes: 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive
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
inline constexpr uint8_t smallest_header_size = 21;
inline constexpr uint8_t largest_header_size = 98;
inline constexpr std::size_t header_store_size = 100;
inline constexpr std::size_t longest_member_name = largest_header_size - header_field::name;
static_assert(header_field::name + longest_member_name + 2 == header_store_size,
              "the largest header holds a 76-byte name and its CRC");

struct member_header {
    uint8_t store[header_store_size] = {};   // the size byte and up to 99 bytes after it
    uint8_t size = 0;                        // S as taken: at most 98
};

uint16_t header_u16(const member_header& header, std::size_t offset);
int32_t header_i32(const member_header& header, std::size_t offset);
void header_set_i32(member_header& header, std::size_t offset, int32_t value);

// The 8-bit sum of the header bytes at 2 .. S + 1 equals the checksum byte.
bool header_checksum_ok(const member_header& header);

// The header holds a CRC field: the name length does not reach past it.
bool header_has_crc(const member_header& header);

// Walks one archive and returns the number of failed members (and damaged
// headers). The stream stays open.
uint32_t walk_archive(std::FILE* archive, const pattern_node* patterns);

// The list line of one selected member, verbose or narrow.
void list_member(const member_header& header, const char* name);
