// A plain decoder of "-lh4-" to "-lh7-" for differential tests: one bit at a
// time, canonical codes walked length by length, every index checked. It is
// slow on purpose and shares no code with the program's decoder, only the
// format's numbers (decoder/static_huffman_format.h).
#pragma once

#include "decoder/bit_reader.h"
#include "decoder/static_huffman_format.h"

#include <cstdint>
#include <span>
#include <vector>

struct reference_lhx_result {
    std::vector<uint8_t> bytes;   // the member's bytes, up to where decoding stopped
    static_huffman_status status = static_huffman_status::complete;
    uint64_t bits_used = 0;       // bits of the data taken, zero bits past its end included
};

// Decodes a member of `original_size` bytes from `data`. Past the data's end
// it reads zero bits for zero_tail_bytes (decoder/bit_reader.h), as every
// coded method does; a member that needs more stops at
// the last whole code before, with status data_ended. On damage the bytes
// are those of the codes before the one at fault. Whatever failed, a bit
// read past the allowed end counts first: such a member has ended early.
reference_lhx_result reference_lhx_decode(std::span<const uint8_t> data, uint32_t original_size,
                                          static_huffman_method method);
