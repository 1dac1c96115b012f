// Member headers of every level, 0 to 3, read from their bytes into the
// fields the walk, the list and member output use. Pure code over bytes: the
// walk reads a header in steps, asking header_extent how far it reaches, and
// hands the whole of it to parse_header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Every level has the method at offsets 2 to 6 and the level at offset 20;
// levels 0 and 1 share their first 22 bytes, levels 2 and 3 their first 24.
//
// Level 1, after the level-0 fields up to the name (n = name length):
//   7      skip size, 32 bits: the data and every extended header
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
inline constexpr std::size_t level = 20;
inline constexpr std::size_t name_length = 21;   // levels 0 and 1
inline constexpr std::size_t name = 22;
inline constexpr std::size_t unix_time = 15;   // levels 2 and 3
inline constexpr std::size_t data_crc = 21;    // levels 2 and 3
inline constexpr std::size_t os_id = 23;       // levels 2 and 3
inline constexpr std::size_t level2_first_extension = 24;
inline constexpr std::size_t level3_total_size = 24;
inline constexpr std::size_t level3_first_extension = 28;
}   // namespace level_field

// The bytes a level's header holds before its first extended header: level
// 1 also its name, CRC, system id and the first size (25 + n counted by S).
inline constexpr std::size_t level1_fixed_size = 25;
inline constexpr std::size_t level2_fixed_size = 26;
inline constexpr std::size_t level3_fixed_size = 32;
inline constexpr uint16_t level3_size_width = 4;
inline constexpr uint8_t highest_header_level = 3;

// The extended headers that change what a member is; every other type is
// passed over by its size.
namespace extension {
inline constexpr uint8_t header_crc = 0x00;
inline constexpr uint8_t file_name = 0x01;
inline constexpr uint8_t directory = 0x02;
inline constexpr uint8_t attributes = 0x40;
inline constexpr uint8_t large_sizes = 0x42;
inline constexpr uint8_t unix_time = 0x54;
}   // namespace extension

// The separator of the parts of a directory extension.
inline constexpr uint8_t directory_separator = 0xFF;

enum class header_state { complete, need_more, invalid };

// How far a header reaches as far as its first bytes tell: `complete` with
// its whole length, `need_more` with the length it has at least (read up to
// there and ask again), or `invalid` when the bytes cannot be a header.
struct header_extent {
    header_state state = header_state::invalid;
    uint64_t length = 0;
};

// The extent of the header whose first bytes are `bytes`: the 21 bytes up to
// the level first, or as many as there are. Fewer than 21 are read as the
// start of a level-0 header.
header_extent header_extent_of(std::span<const uint8_t> bytes);

// Adds up to `wanted` bytes of the input to `into`; how many it added (fewer
// only at the end of the input).
using header_reader = std::size_t (*)(void* context, uint8_t* into, std::size_t wanted);

enum class header_bytes_read { complete, invalid, cut };

// Reads a whole header onto `bytes`, which holds its first byte or more:
// the 21 bytes up to the level, then as far as header_extent_of asks, until
// it is complete (`bytes` then holds exactly the header), cannot be a header,
// or the input ends first (`bytes` holds what there was). A header that
// claims more than the input holds takes no more memory than the input.
header_bytes_read read_header_bytes(std::vector<uint8_t>& bytes, header_reader read, void* context);

// The level byte, or 0 while fewer than 21 bytes are there.
uint8_t header_level_of(std::span<const uint8_t> bytes);

// A member as its header describes it, at any level.
struct member_header {
    uint8_t level = 0;
    std::string method;          // the five bytes of "-lh1-", "-lhd-", ...
    int64_t packed_size = 0;     // the compressed data alone
    int64_t original_size = 0;
    uint16_t dos_time = 0;       // levels 0 and 1: local time, as stored
    uint16_t dos_date = 0;
    bool unix_time_given = false;   // levels 2 and 3, and level 1 with extension 0x54
    uint32_t unix_time = 0;         // seconds since 1970, UTC
    uint8_t attributes = 0;      // MS-DOS bits: offset 19, or extension 0x40
    bool crc_given = false;      // a level-0 header may end before its CRC
    uint16_t crc = 0;            // CRC-16 of the original data
    bool header_ok = true;       // the checksum byte and the header's CRC hold
    std::string name;            // the directory joined to the name with "\"
    uint64_t data_offset = 0;    // where the data starts, from the header's first byte
};

// The fields of a whole header: its bytes from the first on, as long as
// header_extent said (a level-0 header may be shorter: the bytes that are
// missing read as 0).
member_header parse_header(std::span<const uint8_t> header);

// The path a directory extension and a file name make: 0xFF bytes become
// "\", a leading separator goes, and a "\" stands between the two parts.
std::string member_path(std::span<const uint8_t> directory, std::span<const uint8_t> name);
