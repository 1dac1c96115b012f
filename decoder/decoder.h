// The member decoder: LZSS over a 4,096-byte window, literals and match
// lengths in an adaptive Huffman code, match positions in a fixed prefix code.
// It knows only its input stream and its own tables; a member yields exactly
// decoder_original_size bytes, whatever its compressed data holds.
#pragma once

#include <cstdint>
#include <cstdio>

// Inputs, set by the caller before decoder_start.
extern std::FILE* decoder_stream;        // positioned at the member's data
extern uint32_t decoder_original_size;   // bytes the member decodes to
extern int16_t decoder_stored;           // 1: the data is the member itself (-lh0-, -lz4-)

// 0 when decoding can begin, 1 when the member's original size is 0.
int16_t decoder_start();

// The next byte of the member, 0 to 255, or -1 once decoder_original_size
// bytes have been produced (and on every call after that).
int16_t decoder_next();
