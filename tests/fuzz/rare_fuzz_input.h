// The fuzz input of a rare method's decoder: a flag byte (bits 0-1: which
// of the harness's methods; bits 2-7: the refill's piece size, 0 for bytes
// in memory only), the original size in 3 bytes, then the member's data.
// Whatever the data, the member decoder must end (never `running` once it
// stops making bytes), give at most the original size, exactly that when it
// says `complete`, leave the input within the data, and give the same from
// memory as from a source refilled in small pieces, and a byte at a time
// through a cursor as by blocks.
#pragma once

#include "tests/support/rare_decode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The harnesses and the methods each drives.
struct rare_harness {
    const char* name;
    rare_method methods[3];
    std::size_t method_count;
};
inline constexpr rare_harness rare_harnesses[] = {
    {"pmarc", {rare_method::pm0, rare_method::pm1, rare_method::pm2}, 3},
    {"lh2", {rare_method::lh2}, 1},
    {"lh3", {rare_method::lh3}, 1},
    {"lhx", {rare_method::lhx}, 1},
};

// False for an input too short to hold its settings. `problem` is empty
// when every rule above holds.
bool rare_fuzz_input(const rare_harness& harness, const uint8_t* data, std::size_t size, std::string& problem);
