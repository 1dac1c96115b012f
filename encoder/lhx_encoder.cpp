// A lazy parse over hash chains, cut into blocks where a fresh set of code
// tables pays for itself. The parse is collected a chunk at a time; a chunk
// joins the open block when coding both under one set of tables costs no
// more bits than closing the block and giving the chunk tables of its own,
// so blocks end where the statistics of the data change (and at 65,535
// codes, the most a block can count). Every cost is the exact number of
// bits the block would take, tables included.
#include "encoder/lhx_encoder.h"

#include "encoder/bit_writer.h"
#include "encoder/match_finder.h"
#include "encoder/piece_text.h"
#include "encoder/static_huffman.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

// One code of the parse: a literal byte (symbol below 256), or a match of
// symbol - 253 bytes whose position value is its distance less one.
struct lz_code {
    uint16_t symbol;
    uint16_t position;
};

// The pre-code table sends the lengths of symbols 3 to 5 after a 2-bit count
// of how many of them are 0: they are the rarest lengths (1 to 3 bits).
static constexpr unsigned pre_zero_run_longest = (1u << pre_zero_run_bits) - 1;

// Fifty-one chunks fill a block to exactly its largest count. Smaller
// chunks find the changes a little better, at more costs to weigh.
static constexpr uint32_t chunk_codes = lhx_block_codes / 51;
static_assert(chunk_codes * 51 == lhx_block_codes);

static_assert(shortest_match == min_match_bytes, "the match finder finds the shortest match");
static_assert(static_huffman_method_sizes(static_huffman_method::lh7).position_codes <= most_position_codes);

// Position value v (0 to the window less one) is sent as the symbol of its
// bit width, then its bits below the highest one: 2^(p-1) + extra for p of
// 2 and more, v itself for 0 and 1.
static unsigned position_symbol(uint16_t position)
{
    return static_cast<unsigned>(std::bit_width(position));
}

static unsigned position_extra_bits(unsigned symbol)
{
    return symbol < 2 ? 0 : symbol - 1;
}

struct symbol_counts {
    std::array<uint32_t, literal_length_codes> literal{};
    std::array<uint32_t, most_position_codes> position{};
    uint32_t codes = 0;
};

static void count_codes(symbol_counts& counts, std::span<const lz_code> codes)
{
    for (lz_code code : codes) {
        ++counts.literal[code.symbol];
        if (code.symbol >= literal_codes)
            ++counts.position[position_symbol(code.position)];
    }
    counts.codes += static_cast<uint32_t>(codes.size());
}

static symbol_counts sum_counts(const symbol_counts& a, const symbol_counts& b)
{
    symbol_counts sum = a;
    for (std::size_t i = 0; i < sum.literal.size(); ++i)
        sum.literal[i] += b.literal[i];
    for (std::size_t i = 0; i < sum.position.size(); ++i)
        sum.position[i] += b.position[i];
    sum.codes += b.codes;
    return sum;
}

// A table as it is sent. A table of one used symbol (or none) is sent as
// that symbol alone, and its code then takes no bits: every length is 0.
struct code_table {
    std::vector<uint8_t> lengths;
    std::vector<uint16_t> codes;
    int lone_symbol = -1;
    unsigned sent = 0;   // lengths sent: up to the last that is not 0
};

static code_table make_table(std::span<const uint32_t> counts)
{
    code_table table;
    unsigned used = 0, last = 0;
    for (unsigned symbol = 0; symbol < counts.size(); ++symbol)
        if (counts[symbol] != 0) {
            ++used;
            last = symbol;
        }
    if (used <= 1) {
        table.lengths.assign(counts.size(), 0);
        table.codes.assign(counts.size(), 0);
        table.lone_symbol = static_cast<int>(last);
        return table;
    }
    table.lengths = limited_code_lengths(counts, longest_code_bits);
    table.codes = canonical_codes(table.lengths);
    table.sent = last + 1;
    return table;
}

// The literal/length lengths in the pre-code's words: 0 is one length 0, 1
// is 3 to 18 zeros (4 more bits), 2 is 20 to 531 zeros (9 more bits), and
// 3 to 18 are the lengths 1 to 16.
struct pre_word {
    uint8_t symbol;
    uint8_t extra_bits;
    uint16_t extra;
};

static constexpr unsigned longest_short_run = short_zero_run_base + (1u << short_zero_run_bits) - 1;
static constexpr unsigned longest_long_run = long_zero_run_base + (1u << long_zero_run_bits) - 1;
static_assert(longest_short_run + 2 == long_zero_run_base, "a run of 19 is one zero and a short run");

static std::vector<pre_word> pre_words(const code_table& literal)
{
    std::vector<pre_word> words;
    for (unsigned i = 0; i < literal.sent;) {
        if (literal.lengths[i] != 0) {
            words.push_back({static_cast<uint8_t>(literal.lengths[i] + pre_length_bias), 0, 0});
            ++i;
            continue;
        }
        unsigned run = 0;
        while (i + run < literal.sent && literal.lengths[i + run] == 0)
            ++run;
        i += run;
        while (run > 0) {
            if (run < short_zero_run_base || run == long_zero_run_base - 1) {
                words.push_back({pre_one_zero, 0, 0});
                --run;
            } else if (run <= longest_short_run) {
                words.push_back({pre_short_zero_run, short_zero_run_bits,
                                 static_cast<uint16_t>(run - short_zero_run_base)});
                run = 0;
            } else {
                unsigned taken = std::min(run, longest_long_run);
                words.push_back({pre_long_zero_run, long_zero_run_bits,
                                 static_cast<uint16_t>(taken - long_zero_run_base)});
                run -= taken;
            }
        }
    }
    return words;
}

struct block_tables {
    code_table literal;
    code_table pre;
    code_table position;
    std::vector<pre_word> words;
};

static block_tables plan_tables(const symbol_counts& counts, const static_huffman_sizes& format)
{
    block_tables tables;
    tables.literal = make_table(counts.literal);
    tables.position = make_table(std::span(counts.position).first(format.position_codes));
    if (tables.literal.lone_symbol < 0)
        tables.words = pre_words(tables.literal);
    std::array<uint32_t, pre_codes> pre_counts{};
    for (const pre_word& word : tables.words)
        ++pre_counts[word.symbol];
    tables.pre = make_table(pre_counts);
    return tables;
}

// Counts bits instead of writing them, for the costs.
struct bit_counter {
    uint64_t bits = 0;
    void put(uint32_t, unsigned count)
    {
        bits += count;
    }
};

// A length of the pre-code or position table: 3 bits, and for 7 and more a
// 1 bit for each length above 7 and a closing 0 bit.
template <class Sink>
static void put_length_field(Sink& out, uint8_t length)
{
    if (length < extended_length_start) {
        out.put(length, short_length_bits);
        return;
    }
    unsigned ones = length - extended_length_start;
    out.put(extended_length_start, short_length_bits);
    out.put((1u << ones) - 1, ones);
    out.put(0, 1);
}

template <class Sink>
static void put_pre_table(Sink& out, const code_table& pre)
{
    if (pre.lone_symbol >= 0) {
        out.put(0, pre_count_bits);
        out.put(static_cast<uint32_t>(pre.lone_symbol), pre_count_bits);
        return;
    }
    // The 2-bit count comes after the third length whenever there is one,
    // so at least three lengths are sent.
    unsigned sent = std::max(pre.sent, pre_zero_run_after);
    out.put(sent, pre_count_bits);
    for (unsigned i = 0; i < sent;) {
        put_length_field(out, pre.lengths[i++]);
        if (i == pre_zero_run_after) {
            unsigned zeros = 0;
            while (zeros < pre_zero_run_longest && i + zeros < sent && pre.lengths[i + zeros] == 0)
                ++zeros;
            out.put(zeros, pre_zero_run_bits);
            i += zeros;
        }
    }
}

template <class Sink>
static void put_literal_table(Sink& out, const block_tables& tables)
{
    if (tables.literal.lone_symbol >= 0) {
        out.put(0, literal_length_count_bits);
        out.put(static_cast<uint32_t>(tables.literal.lone_symbol), literal_length_count_bits);
        return;
    }
    out.put(tables.literal.sent, literal_length_count_bits);
    for (const pre_word& word : tables.words) {
        out.put(tables.pre.codes[word.symbol], tables.pre.lengths[word.symbol]);
        out.put(word.extra, word.extra_bits);
    }
}

template <class Sink>
static void put_position_table(Sink& out, const code_table& position, const static_huffman_sizes& format)
{
    if (position.lone_symbol >= 0) {
        out.put(0, format.position_count_bits);
        out.put(static_cast<uint32_t>(position.lone_symbol), format.position_count_bits);
        return;
    }
    out.put(position.sent, format.position_count_bits);
    for (unsigned i = 0; i < position.sent; ++i)
        put_length_field(out, position.lengths[i]);
}

template <class Sink>
static void put_tables(Sink& out, const block_tables& tables, const static_huffman_sizes& format)
{
    put_pre_table(out, tables.pre);
    put_literal_table(out, tables);
    put_position_table(out, tables.position, format);
}

// The bits of a block of these counts: its count, its tables and its codes.
static uint64_t block_bits(const symbol_counts& counts, const static_huffman_sizes& format)
{
    block_tables tables = plan_tables(counts, format);
    bit_counter counter;
    put_tables(counter, tables, format);
    uint64_t bits = block_count_bits + counter.bits;
    for (unsigned symbol = 0; symbol < literal_length_codes; ++symbol)
        bits += uint64_t(counts.literal[symbol]) * tables.literal.lengths[symbol];
    for (unsigned symbol = 0; symbol < format.position_codes; ++symbol)
        bits += uint64_t(counts.position[symbol]) *
                (tables.position.lengths[symbol] + position_extra_bits(symbol));
    return bits;
}

static void put_block(bit_writer& out, std::span<const lz_code> codes, const symbol_counts& counts,
                      const static_huffman_sizes& format)
{
    block_tables tables = plan_tables(counts, format);
    out.put(static_cast<uint32_t>(codes.size()), block_count_bits);
    put_tables(out, tables, format);
    const code_table& literal = tables.literal;
    const code_table& position = tables.position;
    for (lz_code code : codes) {
        out.put(literal.codes[code.symbol], literal.lengths[code.symbol]);
        if (code.symbol < literal_codes)
            continue;
        unsigned symbol = position_symbol(code.position);
        out.put(position.codes[symbol], position.lengths[symbol]);
        if (symbol >= 2)
            out.put(code.position, symbol - 1);   // the put keeps only the bits below the highest
    }
}

// How hard the parse looks, measured on C headers and on machine code:
// beyond 128 candidates the output shrinks by a tenth of a percent at half
// the speed, in every window. The chains join positions by their first four
// bytes, which keeps them short in text; matches of three come from the
// last position of their own. Every match shorter than the longest is held
// back for the next byte's, which must win by its length less the bits of
// its distance; one of 16 bytes or more looks with a quarter of the
// candidates.
static constexpr int lhx_chain_steps = 128;
static constexpr int lhx_hash_bits = 16;
static constexpr unsigned lhx_chain_bytes = 4;
static constexpr lazy_rules lhx_lazy_rules = {longest_match, 16, true};

struct lhx_coder {
    const static_huffman_sizes format;
    bit_writer bits;
    match_finder finder;
    // The open block's codes, then those of the chunk being parsed.
    std::vector<lz_code> codes;
    symbol_counts block_counts;
    uint64_t block_cost = 0;
};

static void close_block(lhx_coder& coder)
{
    uint32_t length = coder.block_counts.codes;
    if (length == 0)
        return;
    put_block(coder.bits, std::span(coder.codes).first(length), coder.block_counts, coder.format);
    coder.codes.erase(coder.codes.begin(), coder.codes.begin() + length);
    coder.block_counts = {};
    coder.block_cost = 0;
}

// The codes after the open block's form a chunk: it joins the block, or the
// block is written and the chunk opens the next.
static void take_chunk(lhx_coder& coder)
{
    std::span<const lz_code> chunk = std::span(coder.codes).subspan(coder.block_counts.codes);
    if (chunk.empty())
        return;
    symbol_counts chunk_counts;
    count_codes(chunk_counts, chunk);
    uint64_t chunk_cost = block_bits(chunk_counts, coder.format);
    if (coder.block_counts.codes != 0 && coder.block_counts.codes + chunk_counts.codes <= lhx_block_codes) {
        symbol_counts joined = sum_counts(coder.block_counts, chunk_counts);
        uint64_t joined_cost = block_bits(joined, coder.format);
        if (joined_cost <= coder.block_cost + chunk_cost) {
            coder.block_counts = joined;
            coder.block_cost = joined_cost;
            return;
        }
    }
    close_block(coder);
    coder.block_counts = chunk_counts;
    coder.block_cost = chunk_cost;
}

static void put_code(lhx_coder& coder, lz_code code)
{
    coder.codes.push_back(code);
    if (coder.codes.size() - coder.block_counts.codes == chunk_codes)
        take_chunk(coder);
}

static void put_literal(lhx_coder& coder, uint8_t byte)
{
    put_code(coder, {byte, 0});
}

static void put_match(lhx_coder& coder, match found)
{
    put_code(coder, {static_cast<uint16_t>(found.length + length_symbol_bias),
                     static_cast<uint16_t>(found.distance - 1)});
}

bool lhx_compress_pieces(std::size_t size, static_huffman_method method, const read_piece& read,
                         const write_piece& write)
{
    const static_huffman_sizes format = static_huffman_method_sizes(method);
    if (size == 0)
        return true;
    lhx_coder coder{format, {}, {}, {}, {}, 0};
    coder.codes.reserve(lhx_block_codes + chunk_codes);
    const match_limits search = {format.window_bytes, longest_match, lhx_chain_steps,
                                 longest_match,       lhx_hash_bits, lhx_chain_bytes};
    piece_text text = piece_text_for(size, search);
    auto hand_on = [&] {
        if (!coder.bits.bytes.empty())
            write(coder.bits.bytes);
        coder.bits.bytes.clear();
    };
    bool whole = lazy_parse_pieces(
        coder.finder, search, text, 0, lhx_lazy_rules, read, [&](uint8_t byte) { put_literal(coder, byte); },
        [&](match found) { put_match(coder, found); }, hand_on);
    if (!whole)
        return false;
    take_chunk(coder);
    close_block(coder);
    // One byte of zero bits follows the last code, inside the packed size,
    // so that a reader that fetches a byte ahead of the code it decodes
    // never reads past the member's data.
    std::vector<uint8_t> last = coder.bits.finish();
    last.push_back(0);
    write(last);
    return true;
}

std::vector<uint8_t> lhx_compress(const std::vector<uint8_t>& data, static_huffman_method method)
{
    std::vector<uint8_t> stream;
    stream.reserve(data.size() / 3 + 64);
    std::size_t at = 0;
    lhx_compress_pieces(data.size(), method, pieces_of(data, at), appended_to(stream));
    return stream;
}
