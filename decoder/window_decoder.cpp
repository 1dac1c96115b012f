#include <cstdio>

#include "decoder/bit_reader.h"
#include "decoder/decoder.h"
#include "decoder/huffman_model.h"
#include "decoder/position_code.h"

std::FILE* decoder_stream = nullptr;
uint32_t decoder_original_size = 0;
int16_t decoder_stored = 0;

static constexpr uint16_t window_size = 4096;
static constexpr uint16_t window_mask = window_size - 1;
// 60 is the longest match: a member starts with 4036 spaces before its first
// byte, and the last 60 bytes of the window keep what earlier members wrote.
static constexpr uint16_t initial_write_position = window_size - 60;
static constexpr int16_t first_match_symbol = 256;
static constexpr int16_t match_length_bias = 253;   // symbol 256 is length 3

// Zero at program start; afterwards the last bytes produced, as a ring.
static uint8_t window[window_size];
static uint16_t write_position;
static bool copying;
// Counted up without wrapping (at most 4155) and masked when the window is
// read, so the end test compares unwrapped values.
static uint16_t copy_position;
static uint16_t copy_end;
static uint32_t produced_count;

int16_t decoder_start()
{
    bit_reader_start();
    if (decoder_original_size == 0)
        return 1;   // nothing to decode
    produced_count = 0;
    copying = false;
    copy_position = 0;
    // A stored member needs neither model nor window; the window keeps
    // what the last coded member left in it.
    if (decoder_stored)
        return 0;
    model_reset();
    for (uint16_t i = 0; i < initial_write_position; ++i)
        window[i] = ' ';
    write_position = initial_write_position;
    return 0;
}

static uint8_t copied_byte()
{
    uint8_t byte = window[copy_position & window_mask];
    ++copy_position;
    if (copy_position >= copy_end)
        copying = false;
    return byte;
}

// Position p copies from p + 1 bytes back: 0 is the byte produced last, 4095
// the oldest one, at the write position itself.
static uint8_t start_match(int16_t symbol)
{
    uint16_t position = decode_position();
    copy_position = (write_position - position - 1) & window_mask;
    copy_end = copy_position + (symbol - match_length_bias);
    copying = true;
    return copied_byte();
}

static uint8_t stored_byte()
{
    int byte = getc_unlocked(decoder_stream);
    return byte == EOF ? 0 : byte;   // a stored member cut short reads as zeros
}

static uint8_t store(uint8_t byte)
{
    window[write_position] = byte;
    write_position = (write_position + 1) & window_mask;
    return byte;
}

// The byte of a call that is not inside a match: a stored byte, a literal
// or the first byte of a new match. Kept out of line so that the calls in
// the middle of a match stay short.
[[gnu::noinline]] static uint8_t symbol_byte()
{
    if (decoder_stored)
        return stored_byte();
    int16_t symbol = decode_symbol();
    return store(symbol < first_match_symbol ? uint8_t(symbol) : start_match(symbol));
}

int16_t decoder_next()
{
    if (produced_count >= decoder_original_size)
        return -1;
    ++produced_count;
    if (!copying)
        return symbol_byte();
    return store(copied_byte());
}
