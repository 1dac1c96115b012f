// The members of the independent fixtures' level-0 archives
// (tests/fixtures/lzh/M-0.lzh), read field by field from the header format,
// and the plain files they were made from.
#pragma once

#include "decoder/member_decoder.h"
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

// The level-0 fixture archive of each method, with the decoder it takes.
struct level0_method_fixture {
    const char* file;
    member_method method;
};
inline constexpr level0_method_fixture level0_method_fixtures[] = {
    {"0-0.lzh", member_method::stored}, {"1-0.lzh", member_method::lh1}, {"4-0.lzh", member_method::lh4},
    {"5-0.lzh", member_method::lh5},    {"6-0.lzh", member_method::lh6}, {"7-0.lzh", member_method::lh7},
    {"s-0.lzh", member_method::lzs},    {"z-0.lzh", member_method::lz5},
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
