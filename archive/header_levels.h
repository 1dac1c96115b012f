// Member headers of every level, 0 to 3, read from their bytes into the
// fields the walk, the list and member output use. Pure code over bytes: the
// walk reads a header in steps, asking header_extent how far it reaches, and
// hands the whole of it to parse_header.
#pragma once

#include "archive/header_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
    bool unix_mode_given = false;   // extension 0x50
    uint16_t unix_mode = 0;         // st_mode: the file type and the permission bits
    bool crc_given = false;      // a level-0 header may end before its CRC
    uint16_t crc = 0;            // CRC-16 of the original data
    bool header_ok = true;       // the checksum byte and the header's CRC hold
    bool os_given = false;       // levels 1 to 3 name the system that wrote them
    uint8_t os_id = 0;           // 'M' MS-DOS, 'U' Unix, ...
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
