// The coder of the static-Huffman methods "-lh5-", "-lh6-" and "-lh7-": an
// LZ77 parse over the method's window, in blocks of at most 65,535 codes,
// each block with its own canonical code tables.
#pragma once

#include "decoder/static_huffman_format.h"
#include "encoder/piece_text.h"

#include <cstdint>
#include <vector>

// A block counts its codes in 16 bits.
inline constexpr uint32_t lhx_block_codes = (uint32_t(1) << block_count_bits) - 1;

// The member's data coded by `method`, padded with zero bits to a whole
// byte and followed by one byte of zero bits. Empty data gives an empty
// stream (a block cannot count 0 codes).
std::vector<uint8_t> lhx_compress(const std::vector<uint8_t>& data, static_huffman_method method);

// The same for a member of `size` bytes read in pieces, the stream written
// in pieces as its blocks are done; memory stays within a few windows
// whatever the size. False when `read` ends before `size` bytes.
bool lhx_compress_pieces(std::size_t size, static_huffman_method method, const read_piece& read,
                         const write_piece& write);
