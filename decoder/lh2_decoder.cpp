#include "decoder/lh2_decoder.h"

#include "decoder/ring_produce.h"

#include <algorithm>
#include <cstring>

static_assert(lh2_position_slots <= 255, "slots fit the 8-bit parent records");

static bool is_leaf(uint16_t content)
{
    return (content & lh2_leaf_flag) != 0;
}

// A slot's content has moved there: its children or its leaf learn where it is.
static void settle(lh2_position_tree& t, unsigned slot)
{
    uint16_t c = t.content[slot];
    if (is_leaf(c)) {
        t.leaf_slot[c & 0xFF] = uint8_t(slot);
    } else {
        t.parent[c] = uint8_t(slot);
        t.parent[c - 1] = uint8_t(slot);
    }
}

void lh2_position_reset(lh2_position_tree& t)
{
    t.frequency[0] = 1;
    t.content[0] = lh2_leaf_flag | 0;
    t.parent[0] = 0;
    t.leaf_slot[0] = 0;
    t.leaves = 1;
    t.counter = 0;
}

// Halves the leaves' frequencies (rounding up) and builds the tree again
// from the last slot upwards: leaves in their order, each pair of slots
// joined by an internal node once no leaf left weighs more than the pair.
static void rebuild(lh2_position_tree& t)
{
    const int end = 2 * t.leaves - 1;
    uint16_t leaf_frequency[lh2_position_leaves];
    uint16_t leaf_content[lh2_position_leaves];
    int left = 0;
    for (int slot = 0; slot < end; ++slot) {
        if (is_leaf(t.content[slot])) {
            leaf_frequency[left] = uint16_t((t.frequency[slot] + 1) / 2);
            leaf_content[left] = t.content[slot];
            ++left;
        }
    }
    int i = end - 1, l = end - 2;
    auto place_leaf = [&] {
        --left;
        t.frequency[i] = leaf_frequency[left];
        t.content[i] = leaf_content[left];
        --i;
    };
    while (i >= 0) {
        while (i >= 0 && i >= l && left > 0)
            place_leaf();
        if (i < 0 || l < 0)
            break;
        uint32_t f = uint32_t(t.frequency[l]) + t.frequency[l + 1];
        while (i >= 0 && left > 0 && leaf_frequency[left - 1] <= f)
            place_leaf();
        if (i < 0)
            break;
        t.frequency[i] = uint16_t(f);
        t.content[i] = uint16_t(l + 1);
        --i;
        l -= 2;
    }
    t.parent[0] = 0;
    for (int slot = 0; slot < end; ++slot)
        settle(t, unsigned(slot));
}

// From the leaf up to the root, not counting the root: each slot first
// trades places with the first slot of its frequency (the root excepted),
// then grows by one.
static void increment(lh2_position_tree& t, unsigned p)
{
    while (p != 0) {
        unsigned q = p;
        while (q > 1 && t.frequency[q - 1] == t.frequency[p])
            --q;
        if (q != p) {
            std::swap(t.content[p], t.content[q]);
            settle(t, p);
            settle(t, q);
        }
        ++t.frequency[q];
        p = t.parent[q];
    }
}

void lh2_position_update(lh2_position_tree& t, unsigned h)
{
    if (t.counter == lh2_position_limit) {
        rebuild(t);
        t.counter = t.frequency[0];
    }
    increment(t, t.leaf_slot[h]);
    ++t.counter;
}

// The last slot's leaf moves one down; the new leaf, of frequency 0, takes
// the slot after it, and both hang from the slot the leaf left.
void lh2_position_grow(lh2_position_tree& t, uint64_t output)
{
    while (t.leaves < lh2_position_leaves && output > uint64_t(lh2_growth_step) * t.leaves) {
        const unsigned k = t.leaves;
        const unsigned last = 2 * k - 2;
        t.frequency[last + 1] = t.frequency[last];
        t.content[last + 1] = t.content[last];
        t.parent[last + 1] = uint8_t(last);
        settle(t, last + 1);
        t.frequency[last + 2] = 0;
        t.content[last + 2] = uint16_t(lh2_leaf_flag | k);
        t.parent[last + 2] = uint8_t(last);
        settle(t, last + 2);
        t.content[last] = uint16_t(last + 2);
        // Counted as a leaf of the tree before its update, so that a
        // rebuild that the update starts keeps it.
        t.leaves = uint16_t(k + 1);
        lh2_position_update(t, k);
    }
}

symbol_code lh2_position_code(const lh2_position_tree& t, unsigned h)
{
    symbol_code code{0, 0};
    for (unsigned slot = t.leaf_slot[h]; slot != 0; slot = t.parent[slot]) {
        uint32_t bit = slot == t.content[t.parent[slot]] ? 0 : 1;
        code.bits |= bit << code.length;
        ++code.length;
    }
    return code;
}

void lh2_start(lh2_decoder& d, byte_source& source, uint64_t original_size)
{
    bit_reader_start(d.input, source);
    d.original_size = original_size;
    d.produced = 0;
    d.status = original_size == 0 ? decode_status::complete : decode_status::running;
    d.write = 0;
    d.copy_distance = d.copy_left = 0;
    model_reset(d.codes);
    lh2_position_reset(d.positions);
    std::memset(d.ring, ' ', sizeof d.ring);
}

static decode_status read_bits(lh2_decoder& d, unsigned n, uint32_t& value)
{
    return bit_take_within(d.input, n, value) ? decode_status::running : decode_status::data_ended;
}

// The code tree walked a bit at a time from the root's pair of children.
static decode_status read_symbol(lh2_decoder& d, int16_t& symbol)
{
    const lh2_code_model& m = d.codes;
    unsigned pair = m.child[lh2_code_model::root];
    for (;;) {
        uint32_t bit;
        DECODE_TRY(read_bits(d, 1, bit));
        unsigned entry = m.child[pair + bit];
        if (entry >= lh2_code_model::nodes) {
            symbol = int16_t(entry - lh2_code_model::nodes);
            return decode_status::running;
        }
        pair = entry;
    }
}

static decode_status read_high(lh2_decoder& d, unsigned& h)
{
    const lh2_position_tree& t = d.positions;
    unsigned slot = 0;
    while (!is_leaf(t.content[slot])) {
        uint32_t bit;
        DECODE_TRY(read_bits(d, 1, bit));
        slot = t.content[slot] - bit;
    }
    h = t.content[slot] & 0xFF;
    return decode_status::running;
}

static decode_status step(lh2_decoder& d)
{
    int16_t symbol;
    DECODE_TRY(read_symbol(d, symbol));
    model_update(d.codes, symbol);
    if (symbol < lh2_first_match) {
        d.ring[d.write++] = uint8_t(symbol);
        ++d.produced;
        return decode_status::running;
    }
    uint32_t length = uint32_t(symbol) - lh2_length_bias;
    if (symbol == lh2_escape) {
        uint32_t extra;
        DECODE_TRY(read_bits(d, lh2_escape_bits, extra));
        length = lh2_escape_base + extra;
        if (length > lh2_longest_match)
            return decode_status::damaged;
    }
    lh2_position_grow(d.positions, d.produced);
    unsigned high;
    uint32_t low;
    DECODE_TRY(read_high(d, high));
    DECODE_TRY(read_bits(d, lh2_position_low_bits, low));
    lh2_position_update(d.positions, high);
    d.copy_distance = (uint32_t(high) << lh2_position_low_bits) + low + 1;
    d.copy_left = length;
    return decode_status::running;
}

decode_step lh2_produce(lh2_decoder& d, decode_amount amount)
{
    if (d.status == decode_status::running)
        model_grow_up(d.codes);
    return ring_produce<lh2_window>(d, amount, step, ring_copy<lh2_window, lh2_decoder>);
}

uint64_t lh2_finish(lh2_decoder& d, uint32_t)
{
    return bit_reader_finish(d.input, false);
}
