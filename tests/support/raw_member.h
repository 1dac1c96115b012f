// Members of every header level written field by field, so that tests can
// build headers that no packer would write: wrong checksums, odd sizes, cut
// names, extended headers that lie about their size.
#pragma once

#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "tests/support/scratch.h"

#include <initializer_list>
#include <optional>
#include <string>

// One extended header of levels 1 to 3: its type and data. Its size, which
// the header before it gives, counts the type, the data and the next size.
struct raw_extension {
    uint8_t type = 0;
    bytes data;
    std::optional<uint64_t> size;   // default: the right one
};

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
    bytes extra;                      // header bytes after the CRC (level 0), after the system id (level 1)
    bytes data;                       // what follows the header

    // Levels 1 to 3. The name goes into the base header at level 1 and into
    // extension 0x01 at levels 2 and 3 (none when it is empty). At level 1
    // the packed size stands for the skip size and header_size for S; at
    // levels 2 and 3 header_size is the total size, written as given.
    uint32_t unix_time = 0;              // levels 2 and 3, offset 15
    uint8_t os_id = 'M';
    bool crc_extension = true;           // a common extension (0x00) first, holding the header's CRC
    std::optional<uint16_t> header_crc;  // default: the right one
    std::vector<raw_extension> extensions;
};

// The header and the data. At level 0, with header_size set, the header is
// cut or padded with zeros to that size; the checksum covers what is there.
bytes raw_member_bytes(const raw_member& member);

// Bytes written as a list of values, for extension data such as 0xFF
// separators.
bytes bytes_of(std::initializer_list<int> values);
// UTF-16LE bytes of the given code units, for the names of 0x44 and 0x45.
bytes utf16le_units(std::initializer_list<uint16_t> units);
// A member of a coding method whose data decodes to `plain`: the original
// size and the CRC are the plain bytes'.
raw_member coded_member(const std::string& name, const std::string& method, const bytes& data, const bytes& plain);

// Members in order, then the closing 0 byte.
bytes raw_archive(const std::vector<raw_member>& members);
