// A level-0 member header as the walk holds it, read by the walk, the list
// line and the member output.
#pragma once

#include "archive/header_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct member_header {
    uint8_t store[header_store_size] = {};   // the size byte and up to 99 bytes after it
    uint8_t size = 0;                        // S as taken: at most 98
};

inline uint16_t header_u16(const member_header& header, std::size_t offset)
{
    return static_cast<uint16_t>(read_le(header.store + offset, 2));
}

// Sizes are held and printed signed.
inline int32_t header_i32(const member_header& header, std::size_t offset)
{
    return static_cast<int32_t>(read_le(header.store + offset, 4));
}

inline void header_set_i32(member_header& header, std::size_t offset, int32_t value)
{
    write_le(header.store + offset, 4, static_cast<uint32_t>(value));
}

// The 8-bit sum of the header bytes at 2 .. S + 1 equals the checksum byte.
inline bool header_checksum_ok(const member_header& header)
{
    return header_sum(header.store + uncounted_bytes, header.size) == header.store[header_field::checksum];
}

// The header holds a CRC field: the name length does not reach past it.
inline bool header_has_crc(const member_header& header)
{
    return header.store[header_field::name_length] + fixed_counted_bytes <= header.size;
}

struct run_settings;

// The list line of one selected member, verbose or narrow; false when the
// write to standard output failed (and was reported).
bool list_member(const member_header& header, const char* name, const run_settings& options);
