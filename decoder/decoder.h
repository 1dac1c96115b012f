// The member decoder: LZSS over a 4,096-byte window, literals and match
// lengths in an adaptive Huffman code, match positions in a fixed prefix code.
// It knows only its input stream and its own tables; a member yields exactly
// decoder_original_size bytes, unless its data ends first (see
// decoder_data_ended).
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
// bytes have been produced or the member's data has ended (and on every
// call after that).
int16_t decoder_next();

// The next bytes of the member, as many as one block holds, in the decoder's
// own buffer (valid until the next call); 0 once the member is over. The same
// bytes as decoder_next would give, a block at a time.
uint32_t decoder_block(const uint8_t** bytes);

// 1 when the member's data ended before its original size was produced, else
// 0. Coded data may use at most 8 zero bytes past the end of the file (a
// reader taking a byte at a time took up to 2 beyond the data it used), and a
// stored member none: a member that needs more stops at the last whole
// symbol (or byte) before, and is not complete.
int16_t decoder_data_ended();

// Leaves decoder_stream where the byte-at-a-time decoder would have left it
// after the bytes produced so far: one byte past the byte holding the last
// bit used (stored data: right after the last byte), never past the end of
// the file. Done by itself when the member is over; a caller that stops
// early calls it.
void decoder_finish();

// Puts the whole decoder back as at program start: the window (its last 60
// bytes zero), the model and the bit reader.
void decoder_reset();
