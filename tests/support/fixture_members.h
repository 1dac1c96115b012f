// The members of the independent fixtures' level-0 archives
// (tests/fixtures/lzh/M-0.lzh), read field by field from the header format,
// and the plain files they were made from.
#pragma once

#include "tests/support/scratch.h"

#include <cstdint>
#include <string>
#include <vector>

struct level0_member {
    std::string name;     // as stored, with "\" before a directory part
    std::string method;   // the five method bytes
    uint32_t original_size = 0;
    uint16_t crc = 0;
    bytes data;           // the compressed data, packed size bytes
};

// The path of a file under tests/fixtures/lzh/.
std::string fixture_path(const std::string& name);

// The members of a level-0 archive, up to its closing 0 byte; a header or
// data cut short fails the calling test and ends the list.
std::vector<level0_member> level0_members(const bytes& archive);

// The plain bytes of a fixture member, by its stored name.
bytes fixture_plain_file(const std::string& member_name);

// Runs the built kavrel in `dir` on a copy of the fixture archive: -x must
// announce and write both members byte for byte, -p type them, each with
// nothing on standard error and status 0. Leaves `dir` as it found it.
void expect_fixture_extracts_and_types(const std::string& dir, const std::string& fixture);
