#include "tests/support/static_huffman_stream.h"

#include <algorithm>
#include <utility>

std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths)
{
    unsigned per_length[longest_code_bits + 1] = {};
    for (uint8_t length : lengths)
        ++per_length[length];
    uint32_t next[longest_code_bits + 2] = {};
    for (unsigned length = 1; length <= longest_code_bits; ++length)
        next[length + 1] = (next[length] + per_length[length]) << 1;
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] > 0)
            codes[s] = next[lengths[s]]++;
    return codes;
}

void put_length(bit_writer& out, unsigned length)
{
    if (length < extended_length_start) {
        out.put(length, short_length_bits);
        return;
    }
    out.put(extended_length_start, short_length_bits);
    for (unsigned i = extended_length_start; i < length; ++i)
        out.put(1, 1);
    out.put(0, 1);
}

void put_direct_lengths(bit_writer& out, const std::vector<uint8_t>& lengths, unsigned n, unsigned count_bits,
                        bool zero_run)
{
    out.put(n, count_bits);
    unsigned i = 0;
    while (i < n) {
        put_length(out, lengths[i++]);
        if (zero_run && i == pre_zero_run_after) {
            unsigned zeros = 0;
            while (zeros < 3 && i + zeros < lengths.size() && lengths[i + zeros] == 0)
                ++zeros;
            out.put(zeros, pre_zero_run_bits);
            i += zeros;
        }
    }
}

void put_single_symbol(bit_writer& out, unsigned symbol, unsigned count_bits)
{
    out.put(0, count_bits);
    out.put(symbol, count_bits);
}

// The pre-symbols (with their extra bits) that send the first n lengths;
// a run of zeros may go on past n, up to the table's end.
static std::vector<std::pair<unsigned, unsigned>> pre_coding(const std::vector<uint8_t>& lengths, unsigned n)
{
    std::vector<std::pair<unsigned, unsigned>> coded;
    unsigned i = 0;
    while (i < n) {
        if (lengths[i] != 0) {
            coded.push_back({lengths[i] + pre_length_bias, 0});
            ++i;
            continue;
        }
        unsigned zeros = 0;
        while (i + zeros < lengths.size() && lengths[i + zeros] == 0)
            ++zeros;
        unsigned longest_long = long_zero_run_base + (1u << long_zero_run_bits) - 1;
        unsigned longest_short = short_zero_run_base + (1u << short_zero_run_bits) - 1;
        if (zeros >= long_zero_run_base) {
            unsigned run = std::min(zeros, longest_long);
            coded.push_back({pre_long_zero_run, run - long_zero_run_base});
            i += run;
        } else if (zeros >= short_zero_run_base) {
            unsigned run = std::min(zeros, longest_short);
            coded.push_back({pre_short_zero_run, run - short_zero_run_base});
            i += run;
        } else {
            coded.push_back({pre_one_zero, 0});
            ++i;
        }
    }
    return coded;
}

std::vector<unsigned> pre_symbols_for(const std::vector<uint8_t>& literal_lengths, unsigned n)
{
    std::vector<unsigned> symbols;
    for (auto [symbol, extra] : pre_coding(literal_lengths, n))
        if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(symbol);
    std::sort(symbols.begin(), symbols.end());
    return symbols;
}

void put_literal_lengths(bit_writer& out, const std::vector<uint8_t>& literal_lengths, unsigned n,
                         const std::vector<uint8_t>& pre_lengths)
{
    std::vector<uint32_t> pre_codes_of = canonical_codes(pre_lengths);
    out.put(n, literal_length_count_bits);
    for (auto [symbol, extra] : pre_coding(literal_lengths, n)) {
        out.put(pre_codes_of[symbol], pre_lengths[symbol]);
        if (symbol == pre_short_zero_run)
            out.put(extra, short_zero_run_bits);
        else if (symbol == pre_long_zero_run)
            out.put(extra, long_zero_run_bits);
    }
}

bytes literal_static_huffman_data(const bytes& data, static_huffman_method method)
{
    const static_huffman_sizes sizes = static_huffman_method_sizes(method);
    bit_writer out;
    constexpr std::size_t most_codes = (1u << block_count_bits) - 1;
    for (std::size_t at = 0; at < data.size(); at += most_codes) {
        std::size_t count = std::min(most_codes, data.size() - at);
        out.put(uint32_t(count), block_count_bits);
        put_single_symbol(out, 8 + pre_length_bias, pre_count_bits);   // every length is 8
        out.put(literal_codes, literal_length_count_bits);             // for the 256 literals
        put_single_symbol(out, 0, sizes.position_count_bits);
        for (std::size_t i = at; i < at + count; ++i)
            out.put(data[i], 8);   // equal lengths: each code is its symbol
    }
    return out.finish();
}

namespace {

// A small generator of its own, so that every platform draws the same.
struct random_source {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return uint32_t(state >> 33);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
    bool one_in(uint32_t n) { return below(n) == 0; }
};

// Lengths of a random code over `candidates` (symbols of a table of `size`):
// a prefix tree grown by splitting leaves, deep ones often, so that codes of
// 16 bits come up; some leaves are then left unused. At least one symbol
// gets a code.
std::vector<uint8_t> random_lengths(random_source& random, unsigned size, std::vector<unsigned> candidates,
                                    unsigned most_codes)
{
    std::vector<uint8_t> lengths(size, 0);
    unsigned wanted = 2 + random.below(std::min<unsigned>(most_codes, unsigned(candidates.size())) - 1);
    bool deep = random.one_in(3);
    std::vector<unsigned> leaves = {0};
    while (leaves.size() < wanted) {
        std::size_t pick = random.below(unsigned(leaves.size()));
        if (deep)
            pick = std::max_element(leaves.begin(), leaves.end()) - leaves.begin();
        if (leaves[pick] >= longest_code_bits) {
            auto shallow = std::min_element(leaves.begin(), leaves.end());
            if (*shallow >= longest_code_bits)
                break;
            pick = std::size_t(shallow - leaves.begin());
        }
        unsigned depth = leaves[pick] + 1;
        leaves[pick] = depth;
        leaves.push_back(depth);
        if (deep && random.one_in(4))
            deep = false;
    }
    // An incomplete code now and then: some leaves get no symbol.
    if (random.one_in(4)) {
        for (unsigned drops = random.below(unsigned(leaves.size())); drops > 0 && leaves.size() > 1; --drops)
            leaves.erase(leaves.begin() + random.below(unsigned(leaves.size())));
    }
    for (unsigned depth : leaves) {
        if (candidates.empty())
            break;
        std::size_t pick = random.below(unsigned(candidates.size()));
        lengths[candidates[pick]] = uint8_t(depth);
        candidates.erase(candidates.begin() + long(pick));
    }
    return lengths;
}

std::vector<unsigned> all_symbols(unsigned size)
{
    std::vector<unsigned> symbols(size);
    for (unsigned s = 0; s < size; ++s)
        symbols[s] = s;
    return symbols;
}

// The count to send for a table: past its last code, now and then up to
// the table's size (trailing zero lengths sent as such).
unsigned table_count(random_source& random, const std::vector<uint8_t>& lengths)
{
    unsigned last = 0;
    for (unsigned s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0)
            last = s + 1;
    if (random.one_in(4))
        return last + random.below(unsigned(lengths.size()) - last + 1);
    return last;
}

struct coded_table {
    std::vector<uint8_t> lengths;   // all 0 for a table of one symbol
    int single = -1;
    std::vector<uint32_t> codes;
    std::vector<unsigned> used;     // symbols with a code (or the single one)
};

coded_table random_direct_table(random_source& random, bit_writer& out, unsigned size, unsigned count_bits,
                                bool zero_run, const std::vector<unsigned>& needed)
{
    coded_table table;
    if ((needed.size() <= 1 && random.one_in(2)) || (needed.empty() && random.one_in(2))) {
        table.single = int(needed.empty() ? random.below(size) : needed[0]);
        table.lengths.assign(size, 0);
        table.used = {unsigned(table.single)};
        put_single_symbol(out, unsigned(table.single), count_bits);
        return table;
    }
    // The needed symbols first, then others at random.
    std::vector<uint8_t> lengths;
    for (;;) {
        std::vector<unsigned> candidates = all_symbols(size);
        lengths = random_lengths(random, size, candidates, size);
        bool covered = true;
        for (unsigned s : needed)
            covered = covered && lengths[s] != 0;
        if (covered)
            break;
        // Give the needed symbols a complete code of their own, with room
        // for a few more.
        if (random.one_in(2)) {
            lengths.assign(size, 0);
            std::vector<unsigned> with_extra = needed;
            unsigned depth = 1;
            while ((1u << depth) < with_extra.size())
                ++depth;
            for (unsigned s : with_extra)
                lengths[s] = uint8_t(depth);
            break;
        }
    }
    table.lengths = lengths;
    table.codes = canonical_codes(lengths);
    for (unsigned s = 0; s < size; ++s)
        if (lengths[s] != 0)
            table.used.push_back(s);
    put_direct_lengths(out, lengths, table_count(random, lengths), count_bits, zero_run);
    return table;
}

void put_symbol(bit_writer& out, const coded_table& table, unsigned symbol)
{
    if (table.single < 0)
        out.put(table.codes[symbol], table.lengths[symbol]);
}

}   // namespace

generated_member random_static_huffman_member(uint32_t seed, static_huffman_method method)
{
    random_source random{uint64_t(seed) * 2654435761u + 12345};
    const static_huffman_sizes sizes = static_huffman_method_sizes(method);
    bit_writer out;
    generated_member member;
    bytes& expected = member.expected;
    uint32_t target = random.one_in(8) ? random.below(40) + 1 : random.below(30000) + 1;
    bool cut_last_match = false;

    while (expected.size() < target) {
        // The literal/length table: one symbol now and then, else a code
        // over symbols drawn from the literals, the matches or both.
        coded_table literals;
        literals.lengths.assign(literal_length_codes, 0);
        if (random.one_in(12)) {
            literals.single = int(random.below(literal_length_codes));
            literals.used = {unsigned(literals.single)};
        } else {
            std::vector<unsigned> candidates;
            unsigned kind = random.below(4);   // 0 literals, 1 matches, else both
            for (unsigned s = 0; s < literal_length_codes; ++s)
                if ((kind != 1 || s >= literal_codes) && (kind != 0 || s < literal_codes))
                    candidates.push_back(s);
            unsigned most = random.one_in(3) ? literal_length_codes : 2 + random.below(40);
            literals.lengths = random_lengths(random, literal_length_codes, candidates, most);
            literals.codes = canonical_codes(literals.lengths);
            for (unsigned s = 0; s < literal_length_codes; ++s)
                if (literals.lengths[s] != 0)
                    literals.used.push_back(s);
        }

        uint32_t count = 1 + (random.one_in(6) ? random.below(8) : random.below(3000));
        out.put(count, block_count_bits);

        // The pre-code covers what the literal/length lengths need.
        unsigned literal_n = literals.single >= 0 ? 0 : table_count(random, literals.lengths);
        std::vector<unsigned> pre_needed =
            literals.single >= 0 ? std::vector<unsigned>{} : pre_symbols_for(literals.lengths, literal_n);
        coded_table pre = random_direct_table(random, out, pre_codes, pre_count_bits, true, pre_needed);
        if (literals.single >= 0) {
            put_single_symbol(out, unsigned(literals.single), literal_length_count_bits);
        } else if (pre.single >= 0) {
            // Every pre-symbol is the single one, from no bits; a zero run's
            // extra bits still go out.
            put_literal_lengths(out, literals.lengths, literal_n, std::vector<uint8_t>(pre_codes, 0));
        } else {
            put_literal_lengths(out, literals.lengths, literal_n, pre.lengths);
        }

        // The position code: symbols whose distances fit the window are the
        // ones the data may use.
        std::vector<unsigned> position_needed;
        coded_table positions = random_direct_table(random, out, sizes.position_codes, sizes.position_count_bits,
                                                    false, position_needed);
        std::vector<unsigned> usable;
        for (unsigned p : positions.used)
            if (p < 2 || (1u << (p - 1)) + 1 <= sizes.window_bytes)
                usable.push_back(p);

        std::vector<unsigned> literal_symbols, match_symbols;
        for (unsigned s : literals.used)
            (s < literal_codes ? literal_symbols : match_symbols).push_back(s);
        if (usable.empty())
            match_symbols.clear();
        if (literal_symbols.empty() && match_symbols.empty())
            break;   // a block that can say nothing: end the member before it

        for (uint32_t code = 0; code < count && expected.size() < target; ++code) {
            bool match = !match_symbols.empty() && (literal_symbols.empty() || random.one_in(3));
            if (!match) {
                unsigned symbol = literal_symbols[random.below(unsigned(literal_symbols.size()))];
                put_symbol(out, literals, symbol);
                expected.push_back(uint8_t(symbol));
                cut_last_match = false;
                continue;
            }
            unsigned symbol = match_symbols[random.below(unsigned(match_symbols.size()))];
            unsigned p = usable[random.below(unsigned(usable.size()))];
            put_symbol(out, literals, symbol);
            put_symbol(out, positions, p);
            uint32_t distance = p;
            if (p >= 2) {
                uint32_t extra = random.below(1u << (p - 1));
                out.put(extra, p - 1);
                distance = (1u << (p - 1)) + extra;
            }
            unsigned length = symbol - length_symbol_bias;
            for (unsigned k = 0; k < length; ++k) {
                std::size_t back = std::size_t(distance) + 1;
                expected.push_back(back > expected.size() ? uint8_t(' ') : expected[expected.size() - back]);
            }
            cut_last_match = length > 1;
        }
        // The member may end inside the block: its size then stops the
        // decoding before the codes the count still promises.
        if (expected.size() >= target)
            break;
    }
    member.original_size = uint32_t(expected.size());
    if (cut_last_match && random.one_in(4) && member.original_size > 1)
        member.original_size -= 1;
    expected.resize(member.original_size);
    member.data = out.finish();
    // Bytes of no concern behind the member, as in an archive.
    if (random.one_in(3))
        for (unsigned k = random.below(24); k > 0; --k)
            member.data.push_back(uint8_t(random.next()));
    return member;
}
