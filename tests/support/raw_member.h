// Level-0 members written field by field, so that tests can build headers
// that no packer would write: wrong checksums, odd sizes, cut names.
#pragma once

#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "tests/support/scratch.h"

#include <optional>
#include <string>

struct raw_member {
    std::string method = "-lh0-";
    std::optional<int64_t> packed_size;     // default: data.size()
    std::optional<int64_t> original_size;   // default: data.size()
    uint16_t time = 0;
    uint16_t date = dos_date_word(1980, 1, 1);
    uint8_t attributes = dos_attribute_archive;
    uint8_t level = 0;
    std::string name = "FILE.TXT";
    std::optional<int> name_length;   // default: name.size()
    std::optional<int> header_size;   // default: 22 + name + extra
    std::optional<int> checksum;      // default: the right one
    std::optional<uint16_t> crc;      // default: CRC-16 of data
    bytes extra;                      // header bytes after the CRC
    bytes data;                       // what follows the header
};

// The size byte, the header and the data. With header_size set, the header
// is cut or padded with zeros to that size; the checksum covers what is there.
bytes raw_member_bytes(const raw_member& member);

// Members in order, then the closing 0 byte.
bytes raw_archive(const std::vector<raw_member>& members);
