// The project's own packer: LZH archives of level-0 headers whose members are
// compressed with the same LZSS window, adaptive Huffman model and position
// code that kavrel's decoder reads (method "-lh1-"), or stored unchanged
// (method "-lh0-") when compression does not make them smaller.
#pragma once

#include "archive/header_format.h"
#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"

#include <cstdint>
#include <string>
#include <vector>

// A level-0 header's size byte counts at most 98 bytes, 22 of them fixed.
inline constexpr std::size_t max_name_bytes = longest_member_name;

struct pack_source {
    std::string name;   // as stored in the header, at most 76 bytes
    std::vector<uint8_t> data;
    uint16_t dos_time = 0;                           // MS-DOS form: hours, minutes, seconds / 2
    uint16_t dos_date = dos_date_word(1980, 1, 1);   // MS-DOS form
    uint8_t attributes = dos_attribute_archive;
};

// The member's data coded as "-lh1-": the bit stream, padded with zero bits
// to a whole byte.
std::vector<uint8_t> lh1_compress(const std::vector<uint8_t>& data);

// One member: its level-0 header followed by its data, "-lh1-" when that is
// shorter than the original, else "-lh0-". Empty when the name is longer
// than max_name_bytes or the data does not fit a 32-bit size (a member is
// never empty otherwise: its header alone is 24 bytes or more).
std::vector<uint8_t> pack_member(const pack_source& source);

// A whole archive: every member in order, then the closing 0 byte. Empty
// when one of the members cannot be stored.
std::vector<uint8_t> pack_archive(const std::vector<pack_source>& sources);

// The code of a match position 0 to 4095: the prefix code of its upper 6 bits
// followed by its lower 6 bits, `length` (9 to 14) bits in the low bits of
// `bits`, the first bit to send most significant.
struct position_code_bits {
    uint32_t bits;
    int16_t length;
};
position_code_bits position_code(uint16_t position);
