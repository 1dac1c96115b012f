// The rarer methods' decoders run to the end of a member, from bytes in
// memory or from a source refilled a few bytes at a time: what they made,
// how they ended and where they left the input.
#pragma once

#include "decoder/rare_bits.h"
#include "tests/support/scratch.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// -lhx- is decoded by the static-Huffman decoder; its run says `done`,
// `data_ended` or `damaged` as that decoder's result does.
enum class rare_method : uint8_t { pm0, pm1, pm2, lh2, lh3, lhx };

struct rare_run {
    bytes output;
    rare_status status = rare_status::more;
    uint64_t finish = 0;    // the decoder's finish offset
    std::size_t calls = 0;  // produce calls that made bytes
};

// The method named by a header's five method bytes.
rare_method rare_method_named(const std::string& name);

// Decodes a member of `original_size` bytes from `data` (offset 0 its first
// byte): from memory when `chunk` is 0, else through a source that adds
// `chunk` bytes per refill. The decoder is allocated for the run.
rare_run rare_decode(rare_method method, std::span<const uint8_t> data, uint64_t original_size,
                     std::size_t chunk = 0);
