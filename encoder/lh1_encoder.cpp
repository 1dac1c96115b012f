// The "-lh1-" coder: a lazy LZSS parse over the 4,096-byte window, each
// literal or match length sent in the decoder's adaptive Huffman code and
// each match position in the fixed position code.
#include "decoder/huffman_model.h"
#include "decoder/lh1_format.h"
#include "decoder/position_code.h"
#include "encoder/bit_writer.h"
#include "encoder/match_finder.h"
#include "encoder/packer.h"
#include "encoder/piece_text.h"

#include <algorithm>
#include <array>

// At the start of a member the decoder's window holds 4036 spaces and its
// other 60 bytes are left from earlier members, so the coded data may refer
// to the spaces but never to those 60 bytes.
static constexpr std::size_t initial_spaces = initial_write_position;

// A match at least this long is taken without looking one byte further; the
// look ahead always tries every candidate.
static constexpr lazy_rules lh1_lazy_rules = {32, max_match_length + 1};

// What one member's coding holds: its bits so far and the matches behind.
struct lh1_coder {
    bit_writer bits;
    match_finder finder;
    huffman_model model;
};

// Matches reach back 4,096 bytes and are at most 60 long; long runs of one
// byte put every position on the same chain, so a search stops after 256
// candidates.
static constexpr match_limits lh1_limits = {window_size, max_match_length, 256, max_match_length, 15, 3};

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
static void put_symbol(lh1_coder& coder, int16_t symbol)
{
    symbol_code code = model_symbol_code(coder.model, symbol);
    coder.bits.put(code.bits, static_cast<unsigned>(code.length));
    model_update(coder.model, symbol);
}

static void put_literal(lh1_coder& coder, uint8_t byte)
{
    put_symbol(coder, byte);
}

// Position p copies from p + 1 bytes back.
static void put_match(lh1_coder& coder, match found)
{
    put_symbol(coder, static_cast<int16_t>(found.length + match_length_bias));
    position_code_bits code = position_code(static_cast<uint16_t>(found.distance - 1));
    coder.bits.put(code.bits, static_cast<unsigned>(code.length));
}

bool lh1_compress_pieces(std::size_t size, const read_piece& read, const write_piece& write)
{
    // The text is the window's spaces followed by the member's bytes.
    std::size_t spaces_given = 0;
    read_piece text_read = [&](std::span<uint8_t> piece) {
        if (spaces_given == initial_spaces)
            return read(piece);
        std::size_t given = std::min(piece.size(), initial_spaces - spaces_given);
        std::fill_n(piece.begin(), given, initial_window_byte);
        spaces_given += given;
        return given;
    };
    lh1_coder coder;
    model_reset(coder.model);
    piece_text text = piece_text_for(initial_spaces + size, lh1_limits);
    auto hand_on = [&] {
        if (!coder.bits.bytes.empty())
            write(coder.bits.bytes);
        coder.bits.bytes.clear();
    };
    bool whole = lazy_parse_pieces(
        coder.finder, lh1_limits, text, initial_spaces, lh1_lazy_rules, text_read,
        [&](uint8_t byte) { put_literal(coder, byte); }, [&](match found) { put_match(coder, found); }, hand_on);
    if (!whole)
        return false;
    std::vector<uint8_t> last = coder.bits.finish();
    if (!last.empty())
        write(last);
    return true;
}

std::vector<uint8_t> lh1_compress(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> stream;
    stream.reserve(data.size() / 2 + 16);
    std::size_t at = 0;
    lh1_compress_pieces(data.size(), pieces_of(data, at), appended_to(stream));
    return stream;
}
