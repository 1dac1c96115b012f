// The "-lh1-" coder: a lazy LZSS parse over the 4,096-byte window, each
// literal or match length sent in the decoder's adaptive Huffman code and
// each match position in the fixed position code.
#include "decoder/huffman_model.h"
#include "decoder/lh1_format.h"
#include "decoder/position_code.h"
#include "tools/match_finder.h"
#include "tools/packer.h"

#include <algorithm>
#include <array>

// At the start of a member the decoder's window holds 4036 spaces and its
// other 60 bytes are left from earlier members, so the coded data may refer
// to the spaces but never to those 60 bytes.
static constexpr std::size_t initial_spaces = initial_write_position;

// A match at least this long is taken without looking one byte further.
static constexpr uint16_t lazy_limit = 32;

// Bits waiting for a whole byte, the oldest most significant.
static std::vector<uint8_t>* bit_output = nullptr;
static uint64_t pending_bits = 0;
static int pending_count = 0;

static void bit_writer_start(std::vector<uint8_t>& output)
{
    bit_output = &output;
    pending_bits = 0;
    pending_count = 0;
}

static void put_bits(uint32_t bits, int count)
{
    pending_bits = (pending_bits << count) | bits;
    pending_count += count;
    while (pending_count >= 8) {
        pending_count -= 8;
        bit_output->push_back(static_cast<uint8_t>(pending_bits >> pending_count));
    }
}

// The last byte is completed with zero bits.
static void bit_writer_finish()
{
    if (pending_count > 0)
        put_bits(0, 8 - pending_count);
}

struct position_prefix {
    uint8_t first_byte;   // first of the table entries that decode to U
    uint8_t length;       // bits of U's prefix code, 3 to 8
};

// Inverts the decoder's tables: a prefix code of L bits fills 2^(8 - L)
// consecutive entries, and the first of them carries the code followed by
// zero bits.
static std::array<position_prefix, 64> invert_position_tables()
{
    std::array<position_prefix, 64> prefixes{};
    for (int entry = 255; entry >= 0; --entry)
        prefixes[position_high_table[entry]] = {static_cast<uint8_t>(entry), position_length_table[entry]};
    return prefixes;
}

position_code_bits position_code(uint16_t position)
{
    static const std::array<position_prefix, 64> prefixes = invert_position_tables();
    position_prefix prefix = prefixes[(position >> 6) & 0x3F];
    uint32_t code = prefix.first_byte >> (8 - prefix.length);
    return {code << 6 | (position & 0x3Fu), static_cast<int16_t>(prefix.length + 6)};
}

// The decoder reads a symbol with the tree as it stands and then counts it;
// the coder does the same so that both trees change in step.
static huffman_model coder_model;

static void put_symbol(int16_t symbol)
{
    symbol_code code = model_symbol_code(coder_model, symbol);
    put_bits(code.bits, code.length);
    model_update(coder_model, symbol);
}

static void put_literal(uint8_t byte)
{
    put_symbol(byte);
}

// Position p copies from p + 1 bytes back.
static void put_match(match found)
{
    put_symbol(static_cast<int16_t>(found.length + match_length_bias));
    position_code_bits code = position_code(static_cast<uint16_t>(found.distance - 1));
    put_bits(code.bits, code.length);
}

static void insert_inside(std::size_t from, std::size_t to)
{
    for (std::size_t position = from; position < to; ++position)
        insert_position(position);
}

// Greedy with one step of lookahead: a match is put off by a literal when
// the next byte starts a longer one.
static void code_text(const std::vector<uint8_t>& text)
{
    std::size_t position = initial_spaces;
    match current = longest_match(position);
    while (position < text.size()) {
        if (current.length == 0) {
            put_literal(text[position]);
            current = longest_match(++position);
            continue;
        }
        std::size_t inserted = position + 1;
        if (current.length < lazy_limit) {
            match next = longest_match(position + 1);
            inserted = position + 2;
            if (next.length > current.length) {
                put_literal(text[position]);
                ++position;
                current = next;
                continue;
            }
        }
        put_match(current);
        insert_inside(inserted, position + current.length);
        position += current.length;
        current = longest_match(position);
    }
}

std::vector<uint8_t> lh1_compress(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> text(initial_spaces + data.size(), initial_window_byte);
    std::copy(data.begin(), data.end(), text.begin() + initial_spaces);
    std::vector<uint8_t> output;
    output.reserve(data.size() / 2 + 16);
    bit_writer_start(output);
    model_reset(coder_model);
    match_finder_start(text.data(), text.size(), initial_spaces);
    code_text(text);
    bit_writer_finish();
    return output;
}
