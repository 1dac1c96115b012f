#include "decoder/bit_reader.h"

#include <cstdio>

#include "decoder/decoder.h"

// Read-ahead bits, left-aligned: the next bit is bit 15, the valid bits are
// the top bit_count bits and every bit below them is zero.
static uint16_t bit_buffer;
static uint8_t bit_count;   // 0 to 16

void bit_reader_start()
{
    bit_buffer = 0;
    bit_count = 0;
}

// Tops the buffer up to 9 or more bits, also when exactly 8 are left. A byte
// past the end of the file (or one that cannot be read) counts as zero, so
// data cut short decodes on from zero bits.
static void refill()
{
    while (bit_count <= 8) {
        int byte = getc_unlocked(decoder_stream);
        if (byte == EOF)
            byte = 0;
        bit_buffer |= uint16_t(byte << (8 - bit_count));
        bit_count += 8;
    }
}

int16_t read_bit()
{
    if (bit_count <= 8)
        refill();
    int16_t bit = bit_buffer >> 15;
    bit_buffer = uint16_t(bit_buffer << 1);
    --bit_count;
    return bit;
}

int16_t read_eight_bits()
{
    if (bit_count <= 8)
        refill();
    int16_t bits = bit_buffer >> 8;
    bit_buffer = uint16_t(bit_buffer << 8);
    bit_count -= 8;
    return bits;
}
