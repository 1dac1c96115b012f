// Level-0 member headers and the walk over an archive's members.
#pragma once

#include "archive/header_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct pattern_node;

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
bool header_checksum_ok(const member_header& header);

// The header holds a CRC field: the name length does not reach past it.
bool header_has_crc(const member_header& header);

// Walks one archive and returns the number of failed members (and damaged
// headers). The stream stays open.
uint32_t walk_archive(std::FILE* archive, const pattern_node* patterns);

// The list line of one selected member, verbose or narrow.
void list_member(const member_header& header, const char* name);
