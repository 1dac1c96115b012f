// The rarer methods' members decoded through the member decoder, to the
// end of a member, from bytes in memory or from a source refilled a few
// bytes at a time, by blocks or a byte at a time through a reader's cursor
// (the least steps): what they made, how they ended and where they left the
// input.
#pragma once

#include "decoder/member_decoder.h"
#include "tests/support/scratch.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The methods of these tests are the member decoder's own.
using rare_method = member_method;

struct rare_run {
    bytes output;
    decode_status status = decode_status::running;
    uint64_t finish = 0;    // where the member left the input
};

// The method named by a header's five method bytes, one of the six.
rare_method rare_method_named(const std::string& name);

// Decodes a member of `original_size` bytes from `data` (offset 0 its first
// byte): from memory when `chunk` is 0, else through a source that adds
// `chunk` bytes per refill; by blocks, or a byte at a time through a cursor.
// The decoder is allocated for the run.
rare_run rare_decode(rare_method method, std::span<const uint8_t> data, uint64_t original_size,
                     std::size_t chunk = 0, decode_amount amount = decode_amount::block);
