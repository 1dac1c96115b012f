#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/crc16.h"
#include "decoder/bit_reader.h"
#include "decoder/huffman_model.h"
#include "decoder/lh1_decoder.h"
#include "decoder/lh1_format.h"
#include "decoder/member_cursor.h"
#include "decoder/member_decoder.h"
#include "decoder/position_code.h"
#include "tests/support/decoder_input.h"

namespace {

using bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- the bench
//
// The tests below run members one after the other as the walk does: each
// over bytes of its own, the window bytes carried from one coded member to
// the next. A member is finished, and what it leaves applied, when its end
// is read, when it is given up, or at the latest when the next one comes.

struct bench_state {
    std::unique_ptr<memory_member> member;
    bool carried = false;   // what the member leaves has been applied
    decoder_carry carry;
    bit_reader bits;   // the bit-level tests' reader over the member's bytes
};

bench_state& bench()
{
    static bench_state state;
    return state;
}

// Where the member leaves the input; the carried window takes what it leaves.
long finish_member()
{
    const member_decode_end& end = bench().member->finish();
    if (!bench().carried)
        decoder_carry_apply(bench().carry, end);
    bench().carried = true;
    return long(end.stream_position);
}

// The next member's bytes, standing at `data_offset`.
struct input_file {
    explicit input_file(const bytes& data, long data_offset = 0)
    {
        if (bench().member)
            finish_member();
        bench().member = std::make_unique<memory_member>(data, std::size_t(data_offset));
        bench().carried = false;
    }
    // Where the member has left its input.
    long taken() const
    {
        return finish_member();
    }
    void rewind() const
    {
        byte_source& source = bench().member->source;
        source.next = source.origin;
    }
};

// The carried window as at program start; the member before is dropped.
void forget_carried_window()
{
    bench().member.reset();
    bench().carry = decoder_carry{};
}

// Starts a member of the given size over the input; 1 when it is refused.
int16_t start(uint32_t size, int16_t stored = 0)
{
    return bench().member->start(size, stored != 0, bench().carry) ? 0 : 1;
}

int16_t next_byte()
{
    return bench().member->next();
}

uint32_t next_block(const uint8_t** block)
{
    return bench().member->block(block);
}

int16_t data_ended()
{
    return bench().member->data_ended() ? 1 : 0;
}

// A bit at a time over the member's bytes, the way a byte-wise reader works.
void start_bits()
{
    bit_reader_start(bench().bits, bench().member->source);
}

unsigned take_bits(unsigned n)
{
    bit_reader& reader = bench().bits;
    bit_cursor c = bit_reader_cursor(reader);
    unsigned value = bit_take(reader, c, n);
    reader.saved = c;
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

// The model under test.
huffman_model& model()
{
    static huffman_model tree;
    return tree;
}

// One symbol read bit by bit down the tree, then counted.
int16_t decode_symbol()
{
    const huffman_model& tree = model();
    unsigned n = tree.child[root_node];
    while (n < node_count)
        n = tree.child[n + unsigned(read_bit())];
    int16_t symbol = int16_t(n - node_count);
    model_update(model(), symbol);
    return symbol;
}

// One match position: eight bits, then the 1 to 6 more that its row takes.
int16_t decode_position()
{
    uint16_t bits = uint16_t(read_eight_bits());
    uint16_t high = position_high_table[bits];
    for (int16_t n = int16_t(position_length_table[bits] - 2); n > 0; --n)
        bits = uint16_t(bits * 2 + read_bit());
    return int16_t(high << position_low_bits | (bits & 0x3F));
}

// Packs a string of '0' and '1' into bytes, first bit most significant,
// the last byte padded with zero bits.
bytes bits(const std::string& text)
{
    bytes out((text.size() + 7) / 8, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '1')
            out[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return out;
}

std::string code_string(symbol_code code)
{
    std::string text;
    for (int i = code.length - 1; i >= 0; --i)
        text += (code.bits >> i & 1) ? '1' : '0';
    return text;
}

std::string binary(unsigned value, int length)
{
    std::string text;
    for (int i = length - 1; i >= 0; --i)
        text += (value >> i & 1) ? '1' : '0';
    return text;
}

// Bytes from next_byte until it returns -1 (bounded, in case it never does).
bytes drain(size_t limit = 1 << 20)
{
    bytes out;
    for (int16_t c; out.size() < limit && (c = next_byte()) != -1;)
        out.push_back(uint8_t(c));
    return out;
}

bytes text_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

// The rows of the position prefix code: first byte, first U, table entries
// per value of U, code length.
struct position_row {
    int first_byte, first_high, entries, length;
};
constexpr position_row position_rows[] = {
    {0x00, 0, 32, 3}, {0x20, 1, 16, 4}, {0x50, 4, 8, 5}, {0x90, 12, 4, 6}, {0xC0, 24, 2, 7}, {0xF0, 48, 1, 8},
};

const position_row& row_of_byte(int byte)
{
    int r = 5;
    while (position_rows[r].first_byte > byte)
        --r;
    return position_rows[r];
}

std::string position_bits(int position)
{
    int high = position >> 6;
    int r = 5;
    while (position_rows[r].first_high > high)
        --r;
    const position_row& row = position_rows[r];
    int prefix = (row.first_byte + (high - row.first_high) * row.entries) >> (8 - row.length);
    return binary(prefix, row.length) + binary(position & 0x3F, 6);
}

// One step of an encoder in step with the model: a literal byte or a match
// of `length` bytes at `position`.
struct token {
    int length;   // 0 for a literal
    int value;    // the literal byte or the match position
};
token literal(int byte)
{
    return {0, byte};
}
token match(int length, int position)
{
    return {length, position};
}

std::string encode(const std::vector<token>& tokens)
{
    std::string text;
    model_reset(model());
    for (const token& t : tokens) {
        int16_t symbol = int16_t(t.length == 0 ? t.value : t.length + match_length_bias);
        text += code_string(model_symbol_code(model(), symbol));
        model_update(model(), symbol);
        if (t.length != 0)
            text += position_bits(t.value);
    }
    return text;
}

// The bit stream of the tokens, and for each token the number of bits used
// and of bytes produced once it is decoded.
struct coded_tokens {
    std::string text;
    std::vector<size_t> bits_after, bytes_after;
};
coded_tokens encode_counted(const std::vector<token>& tokens)
{
    coded_tokens coded;
    size_t produced = 0;
    for (size_t i = 1; i <= tokens.size(); ++i) {
        std::vector<token> head(tokens.begin(), tokens.begin() + i);
        produced += tokens[i - 1].length == 0 ? 1 : tokens[i - 1].length;
        coded.bits_after.push_back(encode(head).size());
        coded.bytes_after.push_back(produced);
    }
    coded.text = encode(tokens);
    return coded;
}

// ---------------------------------------------------------------- bit reader

TEST(BitReader, SingleAndEightBitReadsTakeTheBytesInOrder)
{
    input_file in(bytes{0xA5, 0x3C, 0x96});
    start_bits();
    EXPECT_EQ(read_bit(), 1);
    start_bits();   // drops the bits held
    in.rewind();
    EXPECT_EQ(read_eight_bits(), 0xA5);
    EXPECT_EQ(read_eight_bits(), 0x3C);
    EXPECT_EQ(read_eight_bits(), 0x96);
}

TEST(BitReader, MixedReadsAreSeamlessAndZerosFollowTheEnd)
{
    input_file in(bytes{0xB6, 0x5A});   // 10110110 01011010
    start_bits();
    EXPECT_EQ(read_bit(), 1);
    EXPECT_EQ(read_bit(), 0);
    EXPECT_EQ(read_bit(), 1);
    EXPECT_EQ(read_eight_bits(), 0xB2);   // 10110 010
    EXPECT_EQ(read_eight_bits(), 0xD0);   // 11010 then zeros
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(read_bit(), 0);
    EXPECT_EQ(read_eight_bits(), 0);
}

// Input longer than the reader's buffer, read in random mixes.
TEST(BitReader, AnyMixOfReadsDeliversTheSameBits)
{
    bytes data(100000);
    uint32_t seed = 12345;
    for (uint8_t& b : data)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    std::string expected;
    for (uint8_t b : data)
        expected += binary(b, 8);

    input_file in(data);
    start_bits();
    std::string got;
    while (got.size() + 8 <= expected.size()) {
        bool single = (seed = seed * 1103515245 + 12345) >> 16 & 1;
        got += single ? binary(read_bit(), 1) : binary(read_eight_bits(), 8);
    }
    EXPECT_EQ(got, expected.substr(0, got.size()));
}

// ---------------------------------------------------------------- model

// Checks the tree's invariants: weights in order with the sentinel on top,
// each internal weight the sum of its adjacent children, parents consistent,
// every symbol on exactly one leaf, the root within the limit.
void expect_valid_tree()
{
    const huffman_model& t = model();
    ASSERT_EQ(t.weight[node_count], 0);   // above the root: where the update's climb ends
    ASSERT_LE(t.weight[root_node], 32768);
    ASSERT_EQ(t.parent[root_node], 0);
    std::vector<int> seen(symbol_count, 0);
    for (int n = 0; n < node_count; ++n) {
        ASSERT_GE(t.weight[n], 1) << n;
        if (n < root_node) {
            ASSERT_LE(t.weight[n], t.weight[n + 1]) << n;
        }
        int child = t.child[n];
        if (child >= node_count) {
            ASSERT_LT(child - node_count, symbol_count);
            ++seen[child - node_count];
            ASSERT_EQ(t.parent[child], n);
        } else {
            ASSERT_LT(child + 1, n);
            ASSERT_EQ(t.weight[n], t.weight[child] + t.weight[child + 1]) << n;
            ASSERT_EQ(t.parent[child], n);
            ASSERT_EQ(t.parent[child + 1], n);
        }
    }
    for (int s = 0; s < symbol_count; ++s)
        ASSERT_EQ(seen[s], 1) << s;
}

uint16_t leaf_weight(int symbol)
{
    const huffman_model& t = model();
    return t.weight[t.parent[node_count + symbol]];
}

uint16_t root_weight()
{
    return model().weight[root_node];
}

TEST(HuffmanModel, FreshTreeGivesEightBitCodesFrom116AndNineBitCodesBelow)
{
    model_reset(model());
    expect_valid_tree();
    EXPECT_EQ(root_weight(), 314);
    for (int s = 0; s < symbol_count; ++s) {
        std::string expected = s >= 116 ? binary(s - 116, 8) : binary(396 + s, 9);
        EXPECT_EQ(code_string(model_symbol_code(model(), int16_t(s))), expected) << s;
    }
    struct {
        const char* code;
        int symbol;
    } cases[] = {
        {"00000000", 116}, {"111001101", 65}, {"11000101", 313}, {"110001100", 0}, {"111111111", 115},
    };
    for (const auto& c : cases) {
        input_file in(bits(c.code));
        start_bits();
        model_reset(model());
        EXPECT_EQ(decode_symbol(), c.symbol) << c.code;
    }
}

TEST(HuffmanModel, DecodingSymbol65SwapsItWithTheLastLeaf)
{
    struct {
        const char* code;
        int symbol;
    } cases[] = {
        {"11000101", 65},
        {"111001101", 313},
        {"10001110", 258},
        {"00000000", 116},
    };
    for (const auto& c : cases) {
        input_file in(bits(std::string("111001101") + c.code));
        start_bits();
        model_reset(model());
        ASSERT_EQ(decode_symbol(), 65);
        EXPECT_EQ(code_string(model_symbol_code(model(), int16_t(c.symbol))), c.code) << c.symbol;
        EXPECT_EQ(decode_symbol(), c.symbol) << c.code;
    }
    model_reset(model());
    model_update(model(), 65);
    const huffman_model& t = model();
    EXPECT_EQ(t.parent[node_count + 65], 313);
    EXPECT_EQ(t.parent[node_count + 313], 65);
    expect_valid_tree();
}

TEST(HuffmanModel, GrowingToEqualTheNeighbourMovesNothing)
{
    model_reset(model());
    model_update(model(), 65);    // symbol 65 now weighs 2 at position 313
    model_update(model(), 312);   // 312 grows to 2, equal to its neighbour
    const huffman_model& t = model();
    EXPECT_EQ(t.parent[node_count + 312], 312);
    EXPECT_EQ(code_string(model_symbol_code(model(), 312)), "11000100");
    expect_valid_tree();
}

TEST(HuffmanModel, RootStopsAtTheLimitAndTheNextUpdateRebuildsFirst)
{
    model_reset(model());
    for (int i = 0; i < 32454; ++i)
        model_update(model(), 200);
    EXPECT_EQ(root_weight(), 32768);
    EXPECT_EQ(leaf_weight(200), 32455);
    expect_valid_tree();
    model_update(model(), 200);   // halves 32455 to 16228, then counts
    EXPECT_EQ(leaf_weight(200), 16229);
    EXPECT_EQ(leaf_weight(0), 1);
    EXPECT_EQ(root_weight(), 16229 + 313);
    expect_valid_tree();
}

// Leaves of weights 1 to 4 before the rebuild: halving rounds up (1 and 2
// give 1, 3 and 4 give 2), and a rebuilt node of weight 2 goes after the
// leaves of weight 2.
TEST(HuffmanModel, RebuildHalvesRoundingUpAndPlacesNewNodesAfterEqualWeights)
{
    model_reset(model());
    for (int s = 0; s < 120; ++s) {
        for (int i = 0; i < s % 4; ++i)
            model_update(model(), int16_t(s));
    }
    while (root_weight() < 32768)
        model_update(model(), 300);
    std::vector<uint16_t> before(symbol_count);
    for (int s = 0; s < symbol_count; ++s)
        before[s] = leaf_weight(s);
    model_update(model(), 300);
    expect_valid_tree();
    for (int s = 0; s < symbol_count; ++s) {
        EXPECT_EQ(leaf_weight(s), (before[s] + 1) / 2 + (s == 300)) << s;
    }
    // The heavy leaf hangs at the root, so its own update changed no other
    // node: every leaf still lies below every internal node of its weight.
    const huffman_model& t = model();
    ASSERT_EQ(t.parent[t.parent[node_count + 300]], root_node);
    std::vector<int> last_leaf(65536, -1);
    for (int n = 0; n < root_node; ++n) {
        if (t.child[n] >= node_count)
            last_leaf[t.weight[n]] = n;
    }
    int ties = 0;
    for (int n = 0; n < root_node; ++n) {
        if (t.child[n] < node_count && last_leaf[t.weight[n]] >= 0) {
            EXPECT_GT(n, last_leaf[t.weight[n]]) << n;
            ++ties;
        }
    }
    EXPECT_GT(ties, 0);   // the case does hold equal weights
}

TEST(HuffmanModel, RandomBitsDecodeThroughRebuildsKeepingTheTreeValid)
{
    bytes data(40000);
    uint32_t seed = 99;
    for (uint8_t& b : data)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    input_file in(data);
    start_bits();
    model_reset(model());
    int rebuilds = 0;
    uint16_t last_root = root_weight();
    for (int i = 0; i < 80000; ++i) {
        decode_symbol();
        ASSERT_LE(root_weight(), 32768);
        if (root_weight() < last_root)
            ++rebuilds;
        last_root = root_weight();
        if (i % 4000 == 0)
            expect_valid_tree();
    }
    expect_valid_tree();
    EXPECT_GE(rebuilds, 2);
}

TEST(HuffmanModel, CodesFromTheModelDecodeBackThroughRebuilds)
{
    std::vector<int16_t> symbols;
    uint32_t seed = 7;
    for (int i = 0; i < 70000; ++i) {
        seed = seed * 1103515245 + 12345;
        int r = seed >> 16 & 0x7FFF;
        symbols.push_back(int16_t(r % 3 == 0 ? r % symbol_count : 'a' + r % 7));
    }
    std::string text;
    model_reset(model());
    for (int16_t s : symbols) {
        text += code_string(model_symbol_code(model(), s));
        model_update(model(), s);
    }
    input_file in(bits(text));
    start_bits();
    model_reset(model());
    for (size_t i = 0; i < symbols.size(); ++i)
        ASSERT_EQ(decode_symbol(), symbols[i]) << i;
}

// The walk that takes its first 6 bits from a table gives the symbol and
// code length that the tree gives bit by bit, through exchanges near the
// root and rebuilds.
TEST(HuffmanModel, TableWalkAgreesWithTheTreeAsItChanges)
{
    model_reset(model());
    uint32_t seed = 11;
    for (int step = 0; step < 80000; ++step) {
        seed = seed * 1103515245 + 12345;
        int r = seed >> 16 & 0x7FFF;
        // Few symbols often, so that heavy nodes near the root trade places.
        model_update(model(), int16_t(r % 5 == 0 ? r % symbol_count : r % 3));
        if (step % 61 != 0)
            continue;
        const huffman_model& t = model();
        for (uint64_t prefix = 0; prefix < 64; ++prefix) {
            uint64_t bits = prefix << 58 | (uint64_t(seed) * 0x9E3779B97F4A7C15u) >> 6;
            unsigned n = t.child[root_node], length = 0;
            while (n < node_count)
                n = t.child[n + unsigned(bits >> (63 - length++) & 1)];
            unsigned walked = 0;
            ASSERT_EQ(model_walk(model(), bits, walked), int16_t(n - node_count)) << step << " " << prefix;
            ASSERT_EQ(walked, length) << step << " " << prefix;
        }
    }
}

// The walk table of `t` against the tree walked bit by bit, for every value
// of the first 6 bits followed by `tail`.
void expect_walk_agrees(const huffman_model& t, uint64_t tail, const std::string& where)
{
    for (uint64_t prefix = 0; prefix < 64; ++prefix) {
        uint64_t bits = prefix << 58 | tail >> 6;
        unsigned n = t.child[root_node], length = 0;
        while (n < node_count)
            n = t.child[n + unsigned(bits >> (63 - length++) & 1)];
        unsigned walked = 0;
        ASSERT_EQ(model_walk(t, bits, walked), int16_t(n - node_count)) << where << " " << prefix;
        ASSERT_EQ(walked, length) << where << " " << prefix;
    }
}

// Every member starts from the same flat tree, the early walk table with it.
TEST(HuffmanModel, ResetGivesTheFlatTreeWhateverCameBefore)
{
    model_reset(model());
    for (int i = 0; i < 5000; ++i)
        model_update(model(), int16_t(i * 7 % 40));
    model_reset(model());
    const huffman_model& t = model();
    for (int s = 0; s < symbol_count; ++s) {
        EXPECT_EQ(t.weight[s], 1) << s;
        EXPECT_EQ(t.child[s], node_count + s) << s;
    }
    for (int j = symbol_count, i = 0; j < node_count; ++j, i += 2) {
        EXPECT_EQ(t.child[j], i) << j;
        EXPECT_EQ(t.weight[j], t.weight[i] + t.weight[i + 1]) << j;
    }
    EXPECT_EQ(t.walk_depth, early_walk_bits);
    expect_valid_tree();
    expect_walk_agrees(t, 0x5555555555555555u, "fresh");
}

// An update that searches for a grown node's new place and one that scans
// for it give the same tree, young or grown; each keeps its walk table true
// to the tree, and the tree that the decoder's choice of the two keeps
// takes its full table at the first rebuild, not before.
TEST(HuffmanModel, SearchAndScanGiveTheSameTreeAtEveryAge)
{
    static huffman_model searched, scanned, chosen;
    model_reset(searched);
    model_reset(scanned);
    model_reset(chosen);
    uint32_t seed = 2026;
    int grown_at = 0;
    int rebuilt_at = 0;
    for (int step = 0; step < 40000; ++step) {
        seed = seed * 1103515245 + 12345;
        int r = seed >> 16 & 0x7FFF;
        // Every symbol alike at first, which keeps the runs of one weight
        // long; then ever fewer, so that weights spread and the root fills.
        int16_t symbol = int16_t(step < 3000 ? r % symbol_count : r % (2 + 300 * 3000 / step));
        if (rebuilt_at == 0 && chosen.weight[root_node] == weight_limit)
            rebuilt_at = step;   // the update of this step rebuilds first
        model_update<model_age::young>(searched, symbol);
        model_update<model_age::grown>(scanned, symbol);
        model_update(chosen, symbol);
        std::string where = "step " + std::to_string(step);
        ASSERT_EQ(std::memcmp(searched.weight, scanned.weight, sizeof searched.weight), 0) << where;
        ASSERT_EQ(std::memcmp(searched.child, scanned.child, sizeof searched.child), 0) << where;
        ASSERT_EQ(std::memcmp(searched.parent, scanned.parent, sizeof searched.parent), 0) << where;
        ASSERT_EQ(std::memcmp(searched.child, chosen.child, sizeof searched.child), 0) << where;
        if (chosen.walk_depth == walk_bits && grown_at == 0)
            grown_at = step;
        if (step < 4000 || step % 37 == 0) {
            uint64_t tail = uint64_t(seed) * 0x9E3779B97F4A7C15u;
            expect_walk_agrees(searched, tail, "searched " + where);
            expect_walk_agrees(scanned, tail, "scanned " + where);
            expect_walk_agrees(chosen, tail, "chosen " + where);
        }
    }
    EXPECT_NE(rebuilt_at, 0);
    EXPECT_EQ(grown_at, rebuilt_at);
}

// Between two stretches the decoder lets a young tree grow up once its root
// weighs grown_up_weight: the full table, true to the tree, and the tree
// otherwise untouched.
TEST(HuffmanModel, AYoungTreeGrowsUpAtItsWeightOnly)
{
    model_reset(model());
    uint32_t seed = 7;
    auto feed = [&](int count) {
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245 + 12345;
            model_update(model(), int16_t((seed >> 16) % 40));
        }
    };
    feed(grown_up_weight - symbol_count - 1);
    huffman_model before = model();
    model_grow_up(model());
    EXPECT_EQ(model().walk_depth, early_walk_bits) << "one symbol short";
    EXPECT_EQ(std::memcmp(&before, &model(), sizeof before), 0);
    feed(1);
    before = model();
    model_grow_up(model());
    EXPECT_EQ(model().walk_depth, walk_bits);
    EXPECT_EQ(model_age_of(model()), model_age::grown);
    EXPECT_EQ(std::memcmp(before.weight, model().weight, sizeof before.weight), 0);
    EXPECT_EQ(std::memcmp(before.child, model().child, sizeof before.child), 0);
    expect_walk_agrees(model(), 0xA5A5A5A5A5A5A5A5u, "grown up");
    feed(3000);
    expect_walk_agrees(model(), 0x0123456789ABCDEFu, "grown on");
    before = model();
    model_grow_up(model());
    EXPECT_EQ(std::memcmp(&before, &model(), sizeof before), 0) << "a grown tree stays";
}

// ---------------------------------------------------------------- positions

TEST(PositionCode, TablesFollowTheRowRule)
{
    struct {
        int byte, high, length;
    } cases[] = {
        {0x00, 0, 3},  {0x1F, 0, 3},  {0x20, 1, 4},  {0x4F, 3, 4},  {0x50, 4, 5},
        {0x57, 4, 5},  {0x58, 5, 5},  {0x8F, 11, 5}, {0x90, 12, 6}, {0xBF, 23, 6},
        {0xC0, 24, 7}, {0xEF, 47, 7}, {0xF0, 48, 8}, {0xFF, 63, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(position_high_table[c.byte], c.high) << c.byte;
        EXPECT_EQ(position_length_table[c.byte], c.length) << c.byte;
    }
    for (int b = 0; b < 256; ++b) {
        const position_row& row = row_of_byte(b);
        EXPECT_EQ(position_high_table[b], row.first_high + (b - row.first_byte) / row.entries) << b;
        EXPECT_EQ(position_length_table[b], row.length) << b;
    }
}

TEST(PositionCode, DecodesTheExamplesAndEveryPosition)
{
    struct {
        const char* code;
        int position;
    } cases[] = {
        {"000000000", 0},     {"000000001", 1},         {"0010010111", 87},
        {"01010000111", 263}, {"11111111101010", 4074}, {"11111111111111", 4095},
    };
    for (const auto& c : cases) {
        input_file in(bits(c.code));
        start_bits();
        EXPECT_EQ(decode_position(), c.position) << c.code;
    }
    std::string text;
    for (int p = 0; p < 4096; ++p)
        text += position_bits(p);
    input_file in(bits(text));
    start_bits();
    for (int p = 0; p < 4096; ++p)
        ASSERT_EQ(decode_position(), p);
}

// ---------------------------------------------------------------- window decoder

TEST(WindowDecoder, WorkedExampleYieldsSixLettersFromFourBytes)
{
    // A byte of whatever follows the member in the archive comes after it.
    input_file in(bytes{0xE6, 0xC7, 0x00, 0x00, 0xAA});
    ASSERT_EQ(start(6), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(next_byte(), 0x41);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(next_byte(), -1);
    EXPECT_EQ(in.taken(), 5);   // 26 bits used, and the byte-wise reader's one more
    EXPECT_EQ(data_ended(), 0);
}

TEST(WindowDecoder, SizeZeroIsRefused)
{
    for (int16_t stored : {0, 1}) {
        input_file in(bytes{0xE6, 0xC7});
        EXPECT_EQ(start(0, stored), 1) << stored;
    }
}

// Members whose tokens decode to an output that can be told by hand.
TEST(WindowDecoder, LiteralsAndMatchesDecodeToTheirText)
{
    struct {
        const char* name;
        std::vector<token> tokens;
        uint32_t size;
        std::string expected;
    } cases[] = {
        {"repeat", {literal('a'), literal('b'), literal('c'), match(7, 2)}, 10, "abcabcabca"},
        {"abracadabra",
         {literal('a'), literal('b'), literal('r'), literal('a'), literal('c'), literal('a'), literal('d'),
          match(4, 6)},
         11,
         "abracadabra"},
        {"last byte 60 times", {literal('q'), match(60, 0)}, 61, std::string(61, 'q')},
        {"into the spaces", {literal('A'), match(3, 10), literal('B')}, 5, "A   B"},
        {"first symbol a match", {match(5, 10)}, 1, " "},
        {"size reached in a match", {literal('x'), match(10, 0)}, 4, "xxxx"},
    };
    for (const auto& c : cases) {
        input_file in(bits(encode(c.tokens)));
        ASSERT_EQ(start(c.size), 0);
        EXPECT_EQ(drain(), text_bytes(c.expected)) << c.name;
        EXPECT_EQ(next_byte(), -1) << c.name;
    }
}

TEST(WindowDecoder, NextMemberStartsCleanAfterAnAbandonedMatch)
{
    {
        input_file in(bits(encode({literal('x'), match(10, 0)})));
        ASSERT_EQ(start(2), 0);
        EXPECT_EQ(drain(), text_bytes("xx"));
    }
    input_file in(bits(encode({literal('h'), literal('i')})));
    ASSERT_EQ(start(2), 0);
    EXPECT_EQ(drain(), text_bytes("hi"));
}

// 60 literals fill window indexes 4036 to 4095 with 0x80 to 0xBB.
std::vector<token> sixty_literals()
{
    std::vector<token> tokens;
    for (int i = 0; i < 60; ++i)
        tokens.push_back(literal(0x80 + i));
    return tokens;
}

TEST(WindowDecoder, MatchAcrossTheWindowEndWraps)
{
    std::vector<token> tokens = sixty_literals();
    tokens.push_back(match(5, 1));   // from 4094: 4094, 4095, 0, 1, 2
    tokens.push_back(literal('Z'));
    input_file in(bits(encode(tokens)));
    ASSERT_EQ(start(66), 0);
    bytes expected;
    for (int i = 0; i < 60; ++i)
        expected.push_back(uint8_t(0x80 + i));
    for (int b : {0xBA, 0xBB, 0xBA, 0xBB, 0xBA, int('Z')})
        expected.push_back(b);
    EXPECT_EQ(drain(), expected);
}

// Position 4095 at the start of a member reads index 4036 onward, the bytes
// that no member start fills.
bytes oldest_sixty_bytes()
{
    input_file in(bits(encode({match(60, 4095)})));
    EXPECT_EQ(start(60), 0);
    return drain();
}

TEST(WindowDecoder, UntouchedWindowBytesAreZeroInTheFirstMemberAfterAReset)
{
    {
        input_file in(bits(encode(sixty_literals())));
        ASSERT_EQ(start(60), 0);
        ASSERT_EQ(drain().size(), 60u);
    }
    ASSERT_NE(oldest_sixty_bytes(), bytes(60, 0));
    forget_carried_window();
    EXPECT_EQ(oldest_sixty_bytes(), bytes(60, 0));
}

TEST(WindowDecoder, UntouchedWindowBytesCarryOverPastStoredMembers)
{
    {
        input_file in(bits(encode(sixty_literals())));
        ASSERT_EQ(start(60), 0);
        ASSERT_EQ(drain().size(), 60u);
    }
    {
        input_file in(text_bytes("stored"));
        ASSERT_EQ(start(6, 1), 0);
        ASSERT_EQ(drain(), text_bytes("stored"));
    }
    bytes expected;
    for (int i = 0; i < 60; ++i)
        expected.push_back(uint8_t(0x80 + i));
    EXPECT_EQ(oldest_sixty_bytes(), expected);
}

// A stored member takes nothing past the end of the file: it stops there.
TEST(WindowDecoder, StoredMemberCopiesBytesAndStopsAtTheEndOfTheFile)
{
    input_file in(text_bytes("abc"));
    ASSERT_EQ(start(5, 1), 0);
    for (int c : {'a', 'b', 'c'})
        EXPECT_EQ(next_byte(), c);
    EXPECT_EQ(data_ended(), 0);
    EXPECT_EQ(next_byte(), -1);
    EXPECT_EQ(data_ended(), 1);
    EXPECT_EQ(next_byte(), -1);
    EXPECT_EQ(in.taken(), 3);
    input_file again(text_bytes("abc"));
    ASSERT_EQ(start(3, 1), 0);
    EXPECT_EQ(drain(), text_bytes("abc"));
    EXPECT_EQ(data_ended(), 0);   // exactly its size is not short
}

// Symbols whose codes are all zeros as the model stands, one after another:
// the bits that the end of a file stands in for.
std::vector<token> zero_code_tokens(const std::vector<token>& head, size_t count)
{
    std::vector<token> tokens = head;
    model_reset(model());
    for (const token& t : head)
        model_update(model(), int16_t(t.length == 0 ? t.value : t.length + match_length_bias));
    while (count-- > 0) {
        int16_t zero_symbol = -1;
        for (int16_t s = 0; s < symbol_count; ++s) {
            if (model_symbol_code(model(), s).bits == 0)
                zero_symbol = s;   // the leaf at the end of the all-zero path
        }
        // Position 0 is nine zero bits.
        tokens.push_back(zero_symbol < first_match_symbol ? literal(zero_symbol)
                                                          : match(zero_symbol - match_length_bias, 0));
        model_update(model(), zero_symbol);
    }
    return tokens;
}

// Zero bytes past the end of the file stand in for 8 bytes at most: a symbol
// whose bits reach beyond them is not decoded, and the member stops there,
// byte by byte and by blocks alike, with the stream at the end of the file.
TEST(WindowDecoder, CodedDataUsesAtMostEightZeroBytesPastTheEnd)
{
    int ending_at_the_limit = 0;
    for (size_t variant = 0; variant < 12 * 12; ++variant) {
        // Heads of literals and matches, and files that end right after the
        // head or some zero bytes further: the zero-coded symbols fall
        // differently against the limit.
        size_t head_length = variant % 12;
        std::vector<token> head;
        for (size_t i = 0; i < head_length; ++i)
            head.push_back(i % 4 == 3 ? match(4, 1) : literal(int('a' + i)));
        coded_tokens coded = encode_counted(zero_code_tokens(head, 60));
        bytes data = bits(encode(head));
        data.resize(data.size() + variant / 12, 0);   // zero bits of the symbols that follow
        size_t limit = (data.size() + 8) * 8;
        size_t expected = 0;
        for (size_t i = 0; i < coded.bits_after.size() && coded.bits_after[i] <= limit; ++i) {
            expected = coded.bytes_after[i];
            ending_at_the_limit += coded.bits_after[i] == limit;   // the last bit it may use
        }
        ASSERT_LT(expected, coded.bytes_after.back());

        bytes with_zeros = data;
        with_zeros.resize(data.size() + 100, 0);
        bytes full;
        {
            input_file in(with_zeros);
            ASSERT_EQ(start(100000), 0);
            full = drain(expected + 100);
            ASSERT_EQ(data_ended(), 0);
        }
        {
            input_file in(data);
            ASSERT_EQ(start(100000), 0);
            bytes out = drain();
            EXPECT_EQ(out, bytes(full.begin(), full.begin() + long(expected))) << head_length;
            EXPECT_EQ(data_ended(), 1);
            EXPECT_EQ(next_byte(), -1);
            EXPECT_EQ(in.taken(), long(data.size()));
        }
        {
            input_file in(data);
            ASSERT_EQ(start(100000), 0);
            bytes out;
            const uint8_t* block;
            for (uint32_t n; (n = next_block(&block)) > 0;)
                out.insert(out.end(), block, block + n);
            EXPECT_EQ(out.size(), expected) << head_length;
            EXPECT_EQ(data_ended(), 1);
            EXPECT_EQ(in.taken(), long(data.size()));
        }
    }
    EXPECT_GT(ending_at_the_limit, 0);   // the edge itself was tried
}

// The bytes of a whole member, a block at a time.
bytes drain_blocks()
{
    bytes out;
    const uint8_t* block;
    for (uint32_t n; (n = next_block(&block)) > 0;)
        out.insert(out.end(), block, block + n);
    return out;
}

// A member cut at every length inside its data: what its whole tokens give
// comes out unchanged, the member is short, and both ways of reading it give
// the same bytes and leave the stream at the end of the file.
TEST(WindowDecoder, MembersCutAtEveryLengthStopShortTheSameWayByBlocksAndBytes)
{
    std::vector<token> tokens;
    for (int i = 0; i < 300; ++i)
        tokens.push_back(i % 3 == 0 ? match(3 + i % 58, i * 7 % 4096) : literal(i * 31 % 256));
    coded_tokens coded = encode_counted(tokens);
    bytes data = bits(coded.text);
    uint32_t size = uint32_t(coded.bytes_after.back());
    bytes full;
    {
        input_file in(data);
        ASSERT_EQ(start(size), 0);
        full = drain_blocks();
        ASSERT_EQ(full.size(), size);
    }
    for (size_t cut = 0; cut < data.size(); ++cut) {
        bytes input(data.begin(), data.begin() + long(cut));
        size_t whole = 0;
        for (size_t i = 0; i < tokens.size() && coded.bits_after[i] <= cut * 8; ++i)
            whole = coded.bytes_after[i];
        bytes by_bytes, by_blocks;
        {
            input_file in(input);
            ASSERT_EQ(start(size), 0);
            by_bytes = drain();
            EXPECT_EQ(in.taken(), long(cut)) << cut;
        }
        int16_t ended = data_ended();
        {
            input_file in(input);
            ASSERT_EQ(start(size), 0);
            by_blocks = drain_blocks();
            EXPECT_EQ(in.taken(), long(cut)) << cut;
        }
        ASSERT_EQ(by_blocks, by_bytes) << cut;
        ASSERT_GE(by_bytes.size(), whole) << cut;
        ASSERT_EQ(bytes(by_bytes.begin(), by_bytes.begin() + long(whole)),
                  bytes(full.begin(), full.begin() + long(whole)))
            << cut;
        EXPECT_EQ(ended, by_bytes.size() < size ? 1 : 0) << cut;
        EXPECT_EQ(data_ended(), ended) << cut;
    }
}

// Words from a small vocabulary and now and then a byte of any value.
std::string word_text(uint32_t seed, size_t size)
{
    const char* words[] = {"the ", "window ", "of ",    "bytes ", "wraps ", "round ",
                           "and ", "tree ",   "grows ", "\n",     "zq",     "\xff\x01"};
    std::string text;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % 12];
        if ((seed >> 8 & 7) == 0)
            text += char(seed >> 20);
    }
    return text;
}

// The tokens of a plain greedy match search over the last 4096 bytes.
std::vector<token> greedy_tokens(const std::string& text)
{
    std::vector<token> tokens;
    std::unordered_map<uint32_t, size_t> last_seen;
    auto key = [&](size_t i) {
        return uint32_t(uint8_t(text[i])) << 16 | uint8_t(text[i + 1]) << 8 | uint8_t(text[i + 2]);
    };
    for (size_t i = 0; i < text.size();) {
        int length = 0;
        size_t from = 0;
        if (i + 3 <= text.size()) {
            auto found = last_seen.find(key(i));
            if (found != last_seen.end() && i - found->second <= 4096) {
                from = found->second;
                while (length < 60 && i + length < text.size() && text[from + length] == text[i + length])
                    ++length;
            }
        }
        size_t step = length >= 3 ? length : 1;
        if (length >= 3)
            tokens.push_back(match(length, int(i - from - 1)));
        else
            tokens.push_back(literal(uint8_t(text[i])));
        for (size_t j = i; j < i + step && j + 3 <= text.size(); ++j)
            last_seen[key(j)] = j;
        i += step;
    }
    return tokens;
}

// Long enough to wrap the window many times and to rebuild the model.
TEST(WindowDecoder, LongTextRoundTripsThroughWrapsAndRebuilds)
{
    std::string text = word_text(5, 200000);
    std::vector<token> tokens = greedy_tokens(text);
    ASSERT_GT(tokens.size(), 32455u);   // the model is rebuilt at least once
    bytes data = bits(encode(tokens));
    {
        input_file in(data);
        ASSERT_EQ(start(uint32_t(text.size())), 0);
        EXPECT_EQ(drain(), text_bytes(text));
    }
    // A block at a time, through many slides of the window to the front.
    input_file in(data);
    ASSERT_EQ(start(uint32_t(text.size())), 0);
    EXPECT_EQ(drain_blocks(), text_bytes(text));
    EXPECT_EQ(data_ended(), 0);
}

// Two decoders are two values: two members decode at once from two spans,
// by turns of a block of one and a few bytes of the other, and each comes
// out whole, as it would alone.
TEST(WindowDecoder, TwoMembersDecodeAtOnceFromTwoSpans)
{
    const std::string texts[2] = {word_text(21, 150000), word_text(97, 90000)};
    bytes data[2];
    for (int i = 0; i < 2; ++i)
        data[i] = bits(encode(greedy_tokens(texts[i])));
    byte_source sources[2] = {span_source(data[0]), span_source(data[1])};
    std::unique_ptr<lh1_decoder> decoders[2] = {std::make_unique<lh1_decoder>(),
                                                std::make_unique<lh1_decoder>()};
    for (int i = 0; i < 2; ++i)
        lh1_start(*decoders[i], sources[i], uint32_t(texts[i].size()), lh1_window_tail{});
    bytes out[2];
    bool over[2] = {false, false};
    for (int turn = 0; !(over[0] && over[1]); ++turn) {
        int i = turn % 2;
        if (over[i])
            continue;
        // A block, or up to 500 symbols one at a time.
        decode_step step{};
        for (int k = 0; k < (turn % 3 == 0 ? 1 : 500) && !over[i]; ++k) {
            step = lh1_produce(*decoders[i], turn % 3 == 0 ? decode_amount::block : decode_amount::least);
            out[i].insert(out[i].end(), step.bytes, step.bytes + step.made);
            over[i] = step.made == 0;
        }
        if (over[i]) {
            EXPECT_EQ(step.status, decode_status::complete) << "member " << i;
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i], text_bytes(texts[i])) << "member " << i;
        EXPECT_EQ(lh1_finish(*decoders[i], 0), data[i].size()) << "member " << i;
    }
}

// Where a member leaves the stream: the byte-at-a-time reader tops itself
// up before each read while it holds 8 bits or fewer, and a member's last
// read is always a single bit (the last bit of a symbol or of a position),
// so after C bits it has taken (C + 15) / 8 bytes, or the whole input when
// that is shorter. Checked for every size, also those that end in a match.
TEST(WindowDecoder, StreamStandsOneBytePastTheLastBitUsedForEverySize)
{
    std::vector<token> tokens;
    for (int i = 0; i < 40; ++i) {
        tokens.push_back(literal('a' + i % 5));
        tokens.push_back(match(3 + i * 37 % 58, i % 3 == 0 ? 0 : i * 53 % 200));
    }
    coded_tokens coded = encode_counted(tokens);
    bytes data = bits(coded.text);
    bytes full;
    {
        input_file in(data);
        ASSERT_EQ(start(uint32_t(coded.bytes_after.back())), 0);
        full = drain();
        ASSERT_EQ(full.size(), coded.bytes_after.back());
    }
    for (bool more_behind : {true, false}) {
        bytes input = data;
        if (more_behind)
            input.insert(input.end(), {0xAA, 0xBB, 0xCC});
        size_t token_index = 0;
        for (size_t size = 1; size <= full.size(); ++size) {
            while (coded.bytes_after[token_index] < size)
                ++token_index;
            long expected = long(std::min((coded.bits_after[token_index] + 15) / 8, input.size()));
            input_file in(input);
            ASSERT_EQ(start(uint32_t(size)), 0);
            ASSERT_EQ(drain(), bytes(full.begin(), full.begin() + long(size))) << size;
            ASSERT_EQ(in.taken(), expected) << size << (more_behind ? " more behind" : " at the end");
        }
    }
    {
        input_file in(data);   // a member given up before its first byte reads nothing
        ASSERT_EQ(start(10), 0);
        finish_member();
        EXPECT_EQ(in.taken(), 0);
    }
    bytes stored = text_bytes("stored bytes, one per call");
    for (size_t size = 1; size <= stored.size(); ++size) {
        input_file in(stored);
        ASSERT_EQ(start(uint32_t(size), 1), 0);
        ASSERT_EQ(drain(), bytes(stored.begin(), stored.begin() + long(size)));
        ASSERT_EQ(in.taken(), long(size));
    }
}

// ---------------------------------------------------------------- blocks against bytes

namespace both_ways {

uint32_t next_random(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// What a member shows the rest of the program once it is over: its bytes and
// their CRC, whether its data ended early, where the stream stands, and the
// 60 window bytes that the next member finds.
struct member_outcome {
    bytes out;
    uint16_t crc = 0;
    int16_t ended = 0;
    long position = 0;
    bytes tail;
    bool operator==(const member_outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const member_outcome& o)
{
    return os << o.out.size() << " bytes, crc " << o.crc << ", ended " << o.ended << ", stream at "
              << o.position << ", tail " << testing::PrintToString(o.tail);
}

// A member of a run: the file around its data, its size, and after how many
// bytes its reader gives up (as the viewer does once its picture is drawn).
struct member_case {
    bytes file;
    long data_offset = 0;
    uint32_t size = 0;
    int16_t stored = 0;
    uint32_t stop_after = 0;   // 0: read to the end
};

// The cursor ways read through a member cursor as the viewer does, the
// first bytes read once more through a put-back.
enum class way { bytes, blocks, stop_early, cursor, cursor_stop_early };

// Up to `limit` bytes through a cursor: the first few read, put back and
// read again, as the picture viewer does with what its file's view read.
bytes read_through_cursor(uint32_t limit)
{
    member_cursor cursor = member_cursor_over(*bench().member->decoder);
    bytes out;
    bytes first;
    for (int16_t b; first.size() < std::min<uint32_t>(limit, 7) && (b = member_cursor_next(cursor)) != -1;)
        first.push_back(uint8_t(b));
    member_cursor_put_back(cursor, first);
    for (int16_t b; out.size() < limit && (b = member_cursor_next(cursor)) != -1;)
        out.push_back(uint8_t(b));
    member_cursor_close(cursor);
    return out;
}

member_outcome decode_case(const member_case& c, way how)
{
    member_outcome o;
    {
        input_file in(c.file, c.data_offset);
        // A reader that stops after k bytes of a member leaves everything as
        // a member of k bytes read to its end does.
        bool stopping = how == way::stop_early || how == way::cursor_stop_early;
        uint32_t size = !stopping && c.stop_after != 0 ? std::min(c.size, c.stop_after) : c.size;
        EXPECT_EQ(start(size, c.stored), 0);
        if (how == way::cursor || how == way::cursor_stop_early) {
            o.out = read_through_cursor(stopping && c.stop_after != 0 ? c.stop_after : size);
            finish_member();
            o.crc = crc16_update(0, o.out.data(), o.out.size());
        } else if (how == way::blocks) {
            const uint8_t* block;
            for (uint32_t n; (n = next_block(&block)) > 0;) {
                o.out.insert(o.out.end(), block, block + n);
                o.crc = crc16_update(o.crc, block, n);
            }
        } else {
            uint32_t limit = stopping && c.stop_after != 0 ? c.stop_after : size;
            for (int16_t b; o.out.size() < limit && (b = next_byte()) != -1;)
                o.out.push_back(uint8_t(b));
            finish_member();   // at -1 it has been done already
            for (uint8_t b : o.out)
                o.crc = crc16_byte(o.crc, b);
        }
        o.ended = data_ended();
        o.position = in.taken();
    }
    o.tail = oldest_sixty_bytes();   // copies the tail onto itself: nothing changes
    return o;
}

// Tokens that try the decoder's edges: few literal values (so that heavy
// nodes trade places near the root), matches from 1 and 4096 bytes back, and
// overlapping and long ones.
std::vector<token> random_tokens(uint32_t& seed, size_t count)
{
    std::vector<token> tokens;
    for (size_t i = 0; i < count; ++i) {
        uint32_t r = next_random(seed);
        if (r % 3 != 0) {
            tokens.push_back(literal(int(r % 7 == 0 ? r >> 8 & 0xFF : 'a' + (r >> 8) % 5)));
            continue;
        }
        static const int positions[] = {0, 1, 2, 7, 8, 15, 16, 59, 60, 4034, 4035, 4036, 4094, 4095};
        uint32_t p = next_random(seed);
        int position = p % 2 ? positions[(p >> 1) % std::size(positions)] : int(p >> 4 & 0xFFF);
        int length = (r >> 4) % 4 == 0 ? max_match_length : int(min_match_length + (r >> 8) % 58);
        tokens.push_back(match(length, position));
    }
    return tokens;
}

bytes random_noise(uint32_t& seed, size_t size)
{
    bytes out(size);
    for (uint8_t& b : out)
        b = uint8_t(next_random(seed) >> 7);
    return out;
}

// A member's data (coded tokens, random bits, or stored bytes), cut or whole,
// with junk before and behind it in the file, and a size that it fills, ends
// inside, or falls short of.
member_case random_case(uint32_t& seed)
{
    member_case c;
    uint32_t r = next_random(seed);
    bytes data;
    uint32_t full = 0;
    size_t scale = r % 8 == 0 ? 40000 : r % 8 < 3 ? 3000 : 200;   // past the input buffer, and small
    switch (r >> 3 & 3) {
    case 0:
    case 1: {
        std::vector<token> tokens = random_tokens(seed, 1 + next_random(seed) % scale);
        data = bits(encode(tokens));
        for (const token& t : tokens)
            full += t.length == 0 ? 1 : uint32_t(t.length);
        break;
    }
    case 2:
        data = random_noise(seed, 1 + next_random(seed) % scale);
        full = uint32_t(data.size() * 3);
        break;
    default:
        c.stored = 1;
        data = random_noise(seed, 1 + next_random(seed) % (scale * 4));
        full = uint32_t(data.size());
        break;
    }
    uint32_t s = next_random(seed);
    if (s % 4 == 0)
        data.resize(next_random(seed) % (data.size() + 1));   // cut inside the data
    switch (s >> 2 & 3) {
    case 0: c.size = full; break;
    case 1: c.size = 1 + next_random(seed) % full; break;
    case 2: c.size = full + 1 + next_random(seed) % 5000; break;
    default: c.size = std::max<uint32_t>(1, full - next_random(seed) % 70); break;
    }
    if (s >> 4 & 1)
        c.stop_after = 1 + next_random(seed) % c.size;
    uint32_t before = s >> 5 & 1 ? next_random(seed) % 100 : 0;
    uint32_t after = s >> 6 & 1 ? next_random(seed) % 40 : 0;
    c.file = random_noise(seed, before);
    c.file.insert(c.file.end(), data.begin(), data.end());
    bytes junk = random_noise(seed, after);
    c.file.insert(c.file.end(), junk.begin(), junk.end());
    c.data_offset = long(before);
    return c;
}

// Every member's outcome in a run from program start. The window's last 60
// indexes hold what a coded member last wrote there: its byte k went to index
// 4036 + k modulo 4096.
std::vector<member_outcome> run(const std::vector<member_case>& cases, way how)
{
    forget_carried_window();
    std::vector<member_outcome> outcomes;
    bytes tail(untouched_window_bytes, 0);
    for (const member_case& c : cases) {
        outcomes.push_back(decode_case(c, how));
        const bytes& out = outcomes.back().out;
        for (size_t k = 0; k < out.size() && !c.stored; ++k) {
            if (k % window_size < untouched_window_bytes)
                tail[k % window_size] = out[k];
        }
        EXPECT_EQ(outcomes.back().tail, tail) << "member " << outcomes.size() - 1;
    }
    return outcomes;
}

}   // namespace both_ways

// Runs of random members, stored and coded, whole and cut, with sizes that
// end inside a match or past the data, decoded by blocks, byte by byte, and
// byte by byte with readers that stop early, each also through a cursor:
// every member must give the same bytes, CRC, end-of-data decision and
// stream position, and leave the same 60 window bytes for the next member,
// whichever way it was read.
TEST(WindowDecoder, BlocksAndBytesAgreeOnRandomMembers)
{
    using namespace both_ways;
    uint32_t seed = 0x2545F491;
    for (int round = 0; round < 12; ++round) {
        std::vector<member_case> cases;
        for (int i = 0; i < 25; ++i)
            cases.push_back(random_case(seed));
        std::vector<member_outcome> by_bytes = run(cases, way::bytes);
        std::vector<member_outcome> by_blocks = run(cases, way::blocks);
        std::vector<member_outcome> stopping = run(cases, way::stop_early);
        std::vector<member_outcome> by_cursor = run(cases, way::cursor);
        std::vector<member_outcome> cursor_stopping = run(cases, way::cursor_stop_early);
        for (size_t i = 0; i < cases.size(); ++i) {
            const member_case& c = cases[i];
            SCOPED_TRACE("round " + std::to_string(round) + " member " + std::to_string(i) + ": file " +
                         std::to_string(c.file.size()) + " data at " + std::to_string(c.data_offset) +
                         " size " + std::to_string(c.size) + " stored " + std::to_string(c.stored) +
                         " stop after " + std::to_string(c.stop_after));
            ASSERT_EQ(by_blocks[i], by_bytes[i]);
            ASSERT_EQ(stopping[i], by_bytes[i]);
            ASSERT_EQ(by_cursor[i], by_bytes[i]);
            ASSERT_EQ(cursor_stopping[i], by_bytes[i]);
        }
    }
}

// One member cut at every length and read with every size up to its whole
// output: by blocks and by bytes alike.
TEST(WindowDecoder, BlocksAndBytesAgreeAtEveryCutAndSize)
{
    using namespace both_ways;
    uint32_t seed = 77;
    bytes data = bits(encode(random_tokens(seed, 120)));
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        for (uint32_t size = 1; size < 700; size += 1 + size / 16) {
            member_case c;
            c.file = bytes(data.begin(), data.begin() + long(cut));
            c.file.push_back(0x5A);   // the next header's size byte, say
            c.size = size;
            std::vector<member_outcome> by_bytes = run({c}, way::bytes);
            std::vector<member_outcome> by_blocks = run({c}, way::blocks);
            ASSERT_EQ(by_blocks, by_bytes) << "cut " << cut << " size " << size;
            ASSERT_EQ(run({c}, way::cursor), by_bytes) << "cut " << cut << " size " << size;
        }
    }
}

}   // namespace
