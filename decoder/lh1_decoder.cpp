#include "decoder/lh1_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoder/position_code.h"

void lh1_start(lh1_decoder& d, byte_source& source, uint64_t original_size, const lh1_window_tail& tail)
{
    bit_reader_start(d.input, source);
    d.carried = tail;
    d.original_size = original_size;
    d.data_ended = false;
    d.produced_count = 0;
    d.decoded_count = 0;
    d.step_symbols = 0;
    model_reset(d.model);
    std::memcpy(d.line, tail.bytes, untouched_window_bytes);
    std::memset(d.line + untouched_window_bytes, initial_window_byte, window_size - untouched_window_bytes);
    d.write_index = d.read_index = window_size;
}

// The ring index 4036 + j was last written by the member's byte k, the last
// k below the produced count with k = j modulo 4096, when there is one. The
// bytes handed out last stand right before the read index.
lh1_window_tail lh1_tail_after(const lh1_decoder& d)
{
    lh1_window_tail tail = d.carried;
    uint64_t produced = d.produced_count;
    for (uint32_t j = 0; j < untouched_window_bytes && j < produced; ++j) {
        uint64_t k = j + window_size * ((produced - 1 - j) / window_size);
        tail.bytes[j] = d.line[d.read_index - uint32_t(produced - k)];
    }
    return tail;
}

// Decodes symbols until `stop` is reached; the last match may run past it.
// A symbol takes at most 21 + 14 bits, and the cursor is refilled when it
// holds fewer than 40. Unchecked, it reads the source's bytes in place and
// returns early once the input has come near its end; checked, it reads the
// tail and tests after each symbol whether its bits lay within the zero
// tail, and drops the symbol and ends the data when not. Marked (a least
// step, unchecked), it records where each symbol ends, and after the first
// it stops at the limit of marks or where the input would be asked for
// more: every symbol after the first lies within the bytes already read.
template <bool checked, model_age age, bool marked>
[[gnu::noinline]] static uint8_t* decode_symbols(lh1_decoder& d, uint8_t* out, uint8_t* stop,
                                                 bit_cursor& cursor)
{
    static_assert(!(checked && marked), "a least step at the input's end takes one symbol");
    bit_cursor c = cursor;   // held in registers for the loop
    huffman_model& model = d.model;
    // Unchecked, the reader holds its margin ahead of the cursor: loads are
    // safe up to here.
    const uint8_t* safe = d.input.load_end;
    lh1_symbol_end* mark = d.step_ends + d.step_symbols;
    while (out < stop) {
        // The counts taken are exact (bit_skip), so `used` needs no mask here.
        if (c.used > 64 - 40) {
            // A young tree ends its stretch once it has grown up, looked at
            // once a refill, so that the rest of the stretch takes the full
            // walk table and the update's scan.
            if (age == model_age::young && model.weight[root_node] >= grown_up_weight)
                break;
            if (marked && mark != d.step_ends && c.in + (c.used >> 3) > safe)
                break;
            c.in += c.used >> 3;
            c.used &= 7;
            if (!checked && c.in > safe) {
                bit_cursor slow = c;   // only this copy goes to memory; `c` stays in registers
                bit_reader_ready(d.input, slow);
                c = slow;
                if (d.input.at_end) {
                    bit_load(c);
                    break;
                }
                safe = d.input.load_end;
            }
            bit_load(c);
        }
        uint8_t* symbol_start = out;
        unsigned length;
        int16_t symbol = model_walk(model, c.bits, length);
        bit_skip(c, length);
        if (symbol < first_match_symbol) {
            *out++ = uint8_t(symbol);
        } else {
            // Position p copies from p + 1 bytes back.
            uint16_t position = peek_position(c.bits, length);
            bit_skip(c, length);
            unsigned match_length = unsigned(symbol - match_length_bias);
            copy_match(out, position + 1u, match_length);
            out += match_length;
        }
        // Counted once its bytes are out, so that nothing but the model's
        // own state lives across the update.
        model_update<age>(model, symbol);
        if (checked && bit_passes_tail(d.input, c, 0)) {
            d.data_ended = true;
            out = symbol_start;
            break;
        }
        if (marked) {
            *mark++ = {out, c.in, c.used};
            if (mark == d.step_ends + lh1_least_step_limit)
                break;
        }
    }
    if (marked)
        d.step_symbols = uint32_t(mark - d.step_ends);
    cursor = c;
    return out;
}

// Unchecked while the input is far from its end, then checked. A young
// tree's stretch may end early, once the tree has grown. A least step
// (marked) takes, at the input's end, one symbol checked.
template <model_age age, bool marked>
static uint8_t* decode_stretch(lh1_decoder& d, uint8_t* out, uint8_t* stop, bit_cursor& c)
{
    uint8_t* start = out;
    if (!d.input.at_end)
        out = decode_symbols<false, age, marked>(d, out, stop, c);
    if (marked && out == start && d.input.at_end)
        out = decode_symbols<true, age, false>(d, out, out + 1, c);
    if (!marked && out < stop && d.input.at_end)
        out = decode_symbols<true, age, false>(d, out, stop, c);
    return out;
}

// Decodes `wanted` bytes or more behind the write index (fewer when the data
// ends), sliding the window to the front first when the block is full; a
// least step (marked) decodes one symbol or more and marks their ends.
template <bool marked>
[[gnu::always_inline]] static inline void decode_more(lh1_decoder& d, uint32_t wanted)
{
    d.step_symbols = 0;
    if (d.write_index + wanted > lh1_line_end) {
        std::memmove(d.line, d.line + d.write_index - window_size, window_size);
        d.read_index -= d.write_index - window_size;
        d.write_index = window_size;
    }
    uint8_t* out = d.line + d.write_index;
    uint8_t* stop = out + wanted;
    // The loops take the saved cursor into registers and put it back.
    bit_reader_cursor(d.input);
    bit_cursor& c = d.input.saved;
    // The tree's age is taken for a stretch: a young tree's ends when the
    // tree has grown up, and the grown tree's takes the rest.
    uint8_t* start = out;
    model_grow_up(d.model);
    if (model_age_of(d.model) == model_age::young) {
        out = decode_stretch<model_age::young, marked>(d, out, stop, c);
        model_grow_up(d.model);
    }
    if (out < stop && !d.data_ended && !(marked && out > start))
        out = decode_stretch<model_age::grown, marked>(d, out, stop, c);
    uint32_t got = uint32_t(out - start);
    d.write_index += got;
    d.decoded_count += got;
}

// Bytes ready to hand out, at most the rest of the member.
static uint32_t ready_bytes(const lh1_decoder& d)
{
    return uint32_t(std::min<uint64_t>(d.write_index - d.read_index, d.original_size - d.produced_count));
}

decode_step lh1_produce(lh1_decoder& d, decode_amount amount)
{
    if (d.data_ended)
        return {decode_status::data_ended, 0, nullptr};
    if (d.produced_count >= d.original_size)
        return {decode_status::complete, 0, nullptr};
    // Every byte decoded has been handed out but for those of a last match
    // that ran past the original size. A step decodes the rest of the block,
    // or a whole block after a slide (the last match of a block may have run
    // past its end); a least step stops sooner.
    uint32_t room =
        d.write_index + window_size > lh1_line_end ? lh1_block_size : lh1_line_end - d.write_index;
    uint32_t wanted = uint32_t(std::min<uint64_t>(room, d.original_size - d.decoded_count));
    if (amount == decode_amount::least)
        decode_more<true>(d, wanted);
    else
        decode_more<false>(d, wanted);
    uint32_t made = ready_bytes(d);
    const uint8_t* bytes = d.line + d.read_index;
    d.read_index += made;
    d.produced_count += made;
    // The data ends only short of the original size.
    decode_status status = d.data_ended ? decode_status::data_ended
                                        : decode_status(d.produced_count == d.original_size);
    static_assert(decode_status(true) == decode_status::complete && decode_status(false) == decode_status::running);
    return {status, made, bytes};
}

// After a least step of several symbols the input goes back to the end of
// the one that made the last byte handed out (the first, when none was):
// the source still holds their bytes, as no symbol after a step's first
// asks it for more.
uint64_t lh1_finish(lh1_decoder& d, uint32_t unused)
{
    d.read_index -= unused;
    d.produced_count -= unused;
    if (d.step_symbols > 0) {
        const uint8_t* handed = d.line + d.read_index;
        const lh1_symbol_end* end = d.step_ends;
        while (end->out < handed)   // the last one ends at the write index, past every byte handed out
            ++end;
        bit_cursor& c = d.input.saved;
        c.in = end->in;
        c.used = end->used;
        bit_load(c);
        d.step_symbols = 0;
    }
    return bit_reader_finish(d.input, true);
}
