#include <algorithm>
#include <cstring>

#include "decoder/bit_reader.h"
#include "decoder/decoder.h"
#include "decoder/huffman_model.h"
#include "decoder/lh1_format.h"
#include "decoder/position_code.h"

std::FILE* decoder_stream = nullptr;
uint32_t decoder_original_size = 0;
int16_t decoder_stored = 0;

// The window as a line: the 4,096 bytes before the write index are the
// window, and bytes are decoded a block at a time behind them. When a block
// is full, its last 4,096 bytes slide to the front. A match may run past the
// block's end, and copies move 16 bytes at a time, so room for a longest
// match and one copy more follows.
static constexpr uint32_t block_size = 32768;
static constexpr uint32_t line_end = window_size + block_size;
static constexpr uint32_t line_slack = max_match_length + 16;
static uint8_t window_line[line_end + line_slack];

// The window indexes 4036 to 4095 that no member start fills, as the coded
// members so far left them: zero at program start. A coded member's bytes
// are folded in when the next member starts.
static uint8_t window_tail[untouched_window_bytes];
static bool tail_pending;

static uint32_t write_index;   // where the next decoded byte goes
static uint32_t read_index;    // the next byte to hand out
static uint32_t decoded_count;   // bytes decoded so far; may pass the size inside a match
static uint32_t produced_count;  // bytes handed out
static bool data_ended;
static bool member_over;   // the stream has been put where the member leaves it

int16_t decoder_data_ended()
{
    return data_ended ? 1 : 0;
}

// The ring index 4036 + j was last written by the member's byte k, the last
// k below the produced count with k = j modulo 4096, when there is one. The
// bytes handed out last stand right before the read index.
static void fold_tail()
{
    if (!tail_pending)
        return;
    tail_pending = false;
    for (uint32_t j = 0; j < untouched_window_bytes && j < produced_count; ++j) {
        uint32_t k = j + window_size * ((produced_count - 1 - j) / window_size);
        window_tail[j] = window_line[read_index - (produced_count - k)];
    }
}

static void start_window()
{
    std::memcpy(window_line, window_tail, untouched_window_bytes);
    std::memset(window_line + untouched_window_bytes, initial_window_byte,
                window_size - untouched_window_bytes);
    write_index = read_index = window_size;
    tail_pending = true;
}

int16_t decoder_start()
{
    fold_tail();
    bit_reader_start();
    data_ended = false;
    member_over = false;
    if (decoder_original_size == 0) {
        member_over = true;
        return 1;   // nothing to decode
    }
    produced_count = 0;
    decoded_count = 0;
    // A stored member needs neither model nor window; the window keeps what
    // the last coded member left in it.
    if (decoder_stored)
        return 0;
    model_reset();
    start_window();
    return 0;
}

void decoder_finish()
{
    if (member_over)
        return;
    member_over = true;
    bit_reader_finish(decoder_stored != 0);
}

void decoder_reset()
{
    bit_reader_reset();
    model_reset();
    std::memset(window_line, 0, sizeof window_line);
    std::memset(window_tail, 0, sizeof window_tail);
    tail_pending = false;
    write_index = read_index = window_size;
    decoded_count = produced_count = 0;
    data_ended = false;
    member_over = true;
}

// Copies a match of `length` bytes from `distance` bytes back. Every byte is
// in place before a later one is read, so a distance shorter than the length
// repeats the bytes just produced; whole chunks are moved when the distance
// allows, and the last one may pass the match's end.
static inline void copy_match(uint8_t* out, unsigned distance, unsigned length)
{
    const uint8_t* from = out - distance;
    if (distance >= 16) {
        for (unsigned i = 0; i < length; i += 16)
            std::memcpy(out + i, from + i, 16);
    } else if (distance >= 8) {
        for (unsigned i = 0; i < length; i += 8)
            std::memcpy(out + i, from + i, 8);
    } else {
        for (unsigned i = 0; i < length; ++i)
            out[i] = from[i];
    }
}

// Decodes symbols until `stop` is reached; the last match may run past it.
// Unchecked, it returns early when the input comes near the end of the file;
// checked, it tests after each symbol whether its bits lay within the zero
// tail, and drops the symbol and ends the data when not.
template <bool checked>
[[gnu::noinline]] static uint8_t* decode_symbols(uint8_t* out, uint8_t* stop, bit_cursor& cursor)
{
    bit_cursor c = cursor;   // held in registers for the loop
    while (out < stop) {
        if (c.count < 40 && !bit_refill(c) && !checked)
            break;
        uint8_t* symbol_start = out;
        unsigned length;
        int16_t symbol = model_walk(c.bits, length);
        c.bits <<= length;
        c.count -= length;
        if (symbol < first_match_symbol) {
            *out++ = uint8_t(symbol);
        } else {
            // Position p copies from p + 1 bytes back.
            uint16_t position = peek_position(c.bits, length);
            c.bits <<= length;
            c.count -= length;
            unsigned match_length = unsigned(symbol - match_length_bias);
            copy_match(out, position + 1u, match_length);
            out += match_length;
        }
        // Counted once its bytes are out, so that nothing but the model's
        // own state lives across the update.
        model_update(symbol);
        if (checked && bit_cursor_overrun(c)) {
            data_ended = true;
            out = symbol_start;
            break;
        }
    }
    cursor = c;
    return out;
}

// Decodes `wanted` bytes or more behind the write index (fewer when the data
// ends), sliding the window to the front first when the block is full.
static void decode_more(uint32_t wanted)
{
    if (write_index + wanted > line_end) {
        std::memmove(window_line, window_line + write_index - window_size, window_size);
        read_index -= write_index - window_size;
        write_index = window_size;
    }
    uint8_t* out = window_line + write_index;
    uint8_t* stop = out + wanted;
    bit_cursor c = bit_reader_load();
    if (!bit_reader_near_end())
        out = decode_symbols<false>(out, stop, c);
    if (out < stop)
        out = decode_symbols<true>(out, stop, c);
    bit_reader_save(c);
    uint32_t got = uint32_t(out - (window_line + write_index));
    write_index += got;
    decoded_count += got;
}

// Bytes ready to hand out, at most the rest of the member.
static uint32_t ready_bytes()
{
    return std::min(write_index - read_index, decoder_original_size - produced_count);
}

int16_t decoder_next()
{
    if (produced_count < decoder_original_size && !data_ended) {
        if (decoder_stored) {
            const uint8_t* byte;
            if (bit_reader_take_bytes(&byte, 1) == 1) {
                ++produced_count;
                return *byte;
            }
            data_ended = true;
        } else {
            if (read_index == write_index)
                decode_more(1);
            if (ready_bytes() > 0) {
                ++produced_count;
                return window_line[read_index++];
            }
        }
    }
    decoder_finish();
    return -1;
}

uint32_t decoder_block(const uint8_t** bytes)
{
    uint32_t left = decoder_original_size - produced_count;
    if (left > 0 && decoder_stored) {
        uint32_t taken = bit_reader_take_bytes(bytes, left);
        produced_count += taken;
        if (taken > 0)
            return taken;
        data_ended = true;
    } else if (left > 0) {
        if (read_index == write_index && !data_ended && decoded_count < decoder_original_size) {
            // The rest of the block, or a whole block after a slide.
            // (The last match of a block may have run past its end.)
            uint32_t room = write_index + window_size > line_end ? block_size : line_end - write_index;
            decode_more(std::min(room, decoder_original_size - decoded_count));
        }
        uint32_t ready = ready_bytes();
        if (ready > 0) {
            *bytes = window_line + read_index;
            read_index += ready;
            produced_count += ready;
            return ready;
        }
    }
    decoder_finish();
    return 0;
}
