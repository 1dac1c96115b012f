#include "decoder/bit_reader.h"

#include <cstdio>

#include "decoder/decoder.h"

// The input buffer: 8 bytes in front so that `end` may point below the data,
// and zeros behind the data once the file has ended, enough for the loads of
// a cursor that has used the 8 zero bytes a member may take.
static constexpr uint32_t input_size = 32768;
static constexpr uint32_t zero_tail_bytes = 8;
static constexpr uint32_t input_slack = 32;
static uint8_t input_storage[8 + input_size + input_slack];
static uint8_t* const input_buffer = input_storage + 8;

static uint32_t input_end;      // bytes of data in the buffer
static bool input_eof;          // the stream has no more bytes
static bool input_at_end;       // the cursor has come within 8 bytes of the end
static uint64_t input_shift;    // stream bytes before input_buffer[0], from the start
static long input_origin;       // stream position of the member's first byte, or -1
static bit_cursor saved;

static void empty_reader()
{
    input_end = 0;
    input_eof = false;
    input_at_end = false;
    input_shift = 0;
    saved = {0, 0, input_buffer, input_buffer - 8};
}

void bit_reader_start()
{
    empty_reader();
    input_origin = decoder_stream ? std::ftell(decoder_stream) : -1;
}

void bit_reader_reset()
{
    empty_reader();
    input_origin = -1;
    std::memset(input_storage, 0, sizeof input_storage);
}

bit_cursor bit_reader_load()
{
    return saved;
}

void bit_reader_save(const bit_cursor& cursor)
{
    saved = cursor;
}

// Keeps the bytes from `keep_from` on and reads on behind them. A read that
// yields nothing (end of file or a read error) ends the input.
static void read_input(const uint8_t*& keep_from)
{
    uint32_t kept = uint32_t(input_buffer + input_end - keep_from);
    std::memmove(input_buffer, keep_from, kept);
    input_shift += uint64_t(keep_from - input_buffer);
    keep_from = input_buffer;
    input_end = kept;
    std::size_t got = std::fread(input_buffer + input_end, 1, input_size - input_end, decoder_stream);
    input_end += uint32_t(got);
    if (got == 0) {
        input_eof = true;
        std::memset(input_buffer + input_end, 0, input_slack);
    }
}

bool bit_reader_more(bit_cursor& c)
{
    while (c.next > c.end && !input_eof) {
        read_input(c.next);
        c.end = input_buffer + input_end - 8;
    }
    if (c.next > c.end) {
        // The last 8 bytes of data and the zeros behind them: loads may go on
        // as long as the bits used can still lie within the zero tail.
        input_at_end = true;
        c.end = input_buffer + input_end + 2 * zero_tail_bytes;
        if (c.next > c.end) {
            c.count = 63;   // zeros, and the bits used stay past the tail
            return false;
        }
    }
    bit_load_word(c);
    return !input_at_end;
}

bool bit_reader_near_end()
{
    return input_at_end;
}

bool bit_cursor_overrun(const bit_cursor& c)
{
    const uint8_t* tail_end = input_buffer + input_end + zero_tail_bytes;
    return input_at_end && (c.next - tail_end) * 8 > long(c.count);
}

uint32_t bit_reader_take_bytes(const uint8_t** bytes, uint32_t wanted)
{
    while (saved.next >= input_buffer + input_end && !input_eof)
        read_input(saved.next);
    uint32_t held = uint32_t(input_buffer + input_end - saved.next);
    uint32_t taken = held < wanted ? held : wanted;
    *bytes = saved.next;
    saved.next += taken;
    return taken;
}

void bit_reader_finish(bool stored)
{
    if (input_origin < 0)
        return;
    uint64_t used = input_shift + uint64_t(saved.next - input_buffer);
    uint64_t bits_used = used * 8 - saved.count;
    // Coded data: the last read of a member is a single bit, before which
    // the byte-wise reader had topped itself up to 9 bits or more.
    uint64_t taken = stored ? used : bits_used == 0 ? 0 : (bits_used + 15) / 8;
    uint64_t read = input_shift + input_end;
    std::fseek(decoder_stream, input_origin + long(taken < read ? taken : read), SEEK_SET);
    // Bytes the byte-wise reader would have taken beyond what was read here:
    // taking them stops at the end of the file, as its reads did.
    for (uint64_t n = read; n < taken && !input_eof; ++n) {
        if (std::getc(decoder_stream) == EOF)
            break;
    }
    input_origin = -1;
}

// The byte-wise interface of the tests and the packer's checks.
static unsigned take_bits(unsigned n)
{
    if (saved.count < n)
        bit_refill(saved);
    unsigned value = unsigned(saved.bits >> (64 - n));
    saved.bits <<= n;
    saved.count -= n;
    return value;
}

int16_t read_bit()
{
    return int16_t(take_bits(1));
}

int16_t read_eight_bits()
{
    return int16_t(take_bits(8));
}
