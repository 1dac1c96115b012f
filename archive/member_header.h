// A member header of any level as the walk holds it: the fields that
// archive/header_levels.h reads from its bytes, for the walk, the list lines
// and the member output.
#pragma once

#include "decoder/member_method.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct member_header {
    uint8_t level = 0;
    member_method method = member_method::lh1;   // looked up once, from the five bytes
    std::string method_name;     // the five bytes of "-lh1-", "-lhd-", ..., as stored
    // The compressed data alone and the bytes it decodes to. Level 0 and the
    // 32-bit fields of levels 1 to 3 give 32 bits; extension 0x42 gives 64.
    uint64_t packed_size = 0;
    uint64_t original_size = 0;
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
    std::size_t directory_length = 0;   // of `name`'s directory and its "\" (levels 1 to 3)
    // Levels 1 to 3: the UTF-16 file name (0x44) and directory (0x45) as
    // UTF-8, the directory's parts joined with "\" as in `name`; none when
    // absent or damaged (an odd length, a surrogate without its pair), and
    // then the byte names stand. The code page of the byte names (0x46).
    std::optional<std::string> utf16_name;
    std::optional<std::string> utf16_directory;
    bool utf16_names_damaged = false;
    std::optional<uint32_t> code_page;
    uint64_t data_offset = 0;    // where the data starts, from the header's first byte

    bool operator==(const member_header&) const = default;
};

// No file is larger than the largest signed 64-bit offset: a header whose
// original size is larger describes no member. The walk takes it as damage.
inline constexpr uint64_t member_size_limit = INT64_MAX;

inline bool member_sizes_possible(const member_header& header)
{
    return header.original_size <= member_size_limit;
}

// Level 0 holds its sizes as signed 32-bit numbers, as the original read
// them: the list, the JSON line and the announcement show one of 2 GiB or
// more as negative, and the walk steps back by a negative packed size; its
// 32 bits are still the bytes to decode. Other levels hold them unsigned.
inline bool sizes_signed(const member_header& header)
{
    return header.level == 0;
}

// Room for a size in decimal: 20 digits, or a sign and 10.
using shown_size_room = std::array<char, 20>;

// A size of the header in decimal, as the list and the announcement show
// it, written in `room`, which the view lives as long as.
inline std::string_view shown_size_in(const member_header& header, uint64_t size, shown_size_room& room)
{
    char* first = room.data();
    char* last = room.data() + room.size();
    std::to_chars_result written = sizes_signed(header)
        ? std::to_chars(first, last, static_cast<int32_t>(static_cast<uint32_t>(size)))
        : std::to_chars(first, last, size);
    return {first, static_cast<std::size_t>(written.ptr - first)};
}

inline std::string shown_size(const member_header& header, uint64_t size)
{
    shown_size_room room;
    return std::string(shown_size_in(header, size, room));
}
