#include "decoder/static_huffman_decoder.h"
#include "tests/support/reference_lhx_decoder.h"
#include "tests/support/test_data.h"
#include "encoder/lhx_encoder.h"
#include "encoder/match_finder.h"
#include "encoder/piece_text.h"
#include "encoder/static_huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

// The least total of count x length any prefix code can reach, by
// Huffman's merging with a priority queue: each merge adds the weight of
// the new node once for every leaf below it.
static uint64_t optimal_total_bits(const std::vector<uint32_t>& counts)
{
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue;
    for (uint32_t count : counts)
        if (count != 0)
            queue.push(count);
    if (queue.size() == 1)
        return queue.top();
    uint64_t total = 0;
    while (queue.size() > 1) {
        uint64_t a = queue.top();
        queue.pop();
        uint64_t b = queue.top();
        queue.pop();
        total += a + b;
        queue.push(a + b);
    }
    return total;
}

struct count_case {
    const char* label;
    std::function<std::vector<uint32_t>()> make;
    bool limit_bites;   // Huffman's own lengths would pass 16 bits
};

static std::vector<uint32_t> fibonacci_counts(std::size_t symbols)
{
    std::vector<uint32_t> counts(symbols);
    uint32_t a = 1, b = 1;
    for (uint32_t& count : counts) {
        count = a;
        uint32_t next = a + b;
        a = b;
        b = next;
    }
    return counts;
}

static const count_case count_cases[] = {
    {"two_symbols",
     [] {
         return std::vector<uint32_t>{0, 5, 0, 9};
     },
     false},
    {"uniform_510", [] { return std::vector<uint32_t>(510, 7); }, false},
    {"one_of_19",
     [] {
         std::vector<uint32_t> counts(19, 0);
         counts[11] = 40;
         return counts;
     },
     false},
    // Counts in a Fibonacci row make the deepest tree there is: 24 symbols
    // would take codes of up to 23 bits.
    {"fibonacci_24", [] { return fibonacci_counts(24); }, true},
    {"fibonacci_19_pre_code", [] { return fibonacci_counts(19); }, true},
    {"fibonacci_17_positions", [] { return fibonacci_counts(17); }, false},
    // A block of 65,535 codes, nearly all one symbol, the rest spread thin.
    {"one_symbol_dominates_a_full_block",
     [] {
         std::vector<uint32_t> counts(510, 1);
         counts[300] = 65535 - 509;
         return counts;
     },
     false},
    {"text_like",
     [] {
         std::vector<uint32_t> counts(510, 0);
         bytes text = word_text(60000, 3);
         for (uint8_t byte : text)
             ++counts[byte];
         for (std::size_t i = 256; i < 510; i += 7)
             counts[i] = static_cast<uint32_t>(1 + (i * 37) % 50);
         return counts;
     },
     false},
};

static void PrintTo(const count_case& c, std::ostream* os)
{
    *os << c.label;
}

class CodeLengths : public testing::TestWithParam<count_case> {};

TEST_P(CodeLengths, LimitedCompleteAndAsShortAsTheLimitAllows)
{
    const std::vector<uint32_t> counts = GetParam().make();
    const std::vector<uint8_t> lengths = limited_code_lengths(counts, longest_code_bits);
    ASSERT_EQ(lengths.size(), counts.size());
    uint64_t space = 0, total = 0;
    std::size_t used = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] == 0) {
            EXPECT_EQ(lengths[s], 0) << s;
            continue;
        }
        ++used;
        ASSERT_GE(lengths[s], 1) << s;
        ASSERT_LE(lengths[s], 16) << s;
        space += uint64_t(1) << (16 - lengths[s]);
        total += uint64_t(counts[s]) * lengths[s];
    }
    // The Kraft sum, in units of 2^-16: the code space is filled exactly.
    if (used >= 2)
        EXPECT_EQ(space, uint64_t(1) << 16);
    else
        EXPECT_EQ(space, uint64_t(1) << 15);   // a lone symbol of length 1
    const uint64_t optimum = optimal_total_bits(counts);
    if (GetParam().limit_bites)
        EXPECT_GT(total, optimum);
    else
        EXPECT_EQ(total, optimum);
    EXPECT_LE(total, optimum + optimum / 20) << "the limit costs little";
    EXPECT_EQ(limited_code_lengths(counts, longest_code_bits), lengths) << "the same counts, the same lengths";
}

INSTANTIATE_TEST_SUITE_P(Counts, CodeLengths, testing::ValuesIn(count_cases),
                         [](const testing::TestParamInfo<count_case>& info) { return info.param.label; });

// A lower limit bites on Fibonacci counts at any size.
TEST(CodeLengthsLimit, EveryLimitFromTheSmallestThatFits)
{
    const std::vector<uint32_t> counts = fibonacci_counts(20);
    for (unsigned limit = 5; limit <= 16; ++limit) {
        std::vector<uint8_t> lengths = limited_code_lengths(counts, limit);
        uint64_t space = 0;
        for (uint8_t length : lengths) {
            ASSERT_GE(length, 1u);
            ASSERT_LE(length, limit);
            space += uint64_t(1) << (limit - length);
        }
        EXPECT_EQ(space, uint64_t(1) << limit) << limit;
    }
}

// Canonical codes, checked bit by bit: taken in order of length and then of
// symbol, each code is the one after the previous, shifted to its length;
// none is a prefix of another.
TEST(CanonicalCodes, ConsecutiveWithinALengthAndPrefixFree)
{
    const std::vector<uint8_t> lengths = limited_code_lengths(fibonacci_counts(24), longest_code_bits);
    std::vector<uint8_t> spread(40, 0);   // unused symbols between the used ones
    for (std::size_t i = 0; i < lengths.size(); ++i)
        spread[(i * 7) % 40] = lengths[i];
    const std::vector<uint16_t> codes = canonical_codes(spread);
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s < spread.size(); ++s)
        if (spread[s] != 0)
            order.push_back(s);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return spread[a] < spread[b]; });
    ASSERT_EQ(order.size(), 24u);
    EXPECT_EQ(codes[order[0]], 0);
    for (std::size_t i = 1; i < order.size(); ++i) {
        uint32_t expected = (uint32_t(codes[order[i - 1]]) + 1) << (spread[order[i]] - spread[order[i - 1]]);
        EXPECT_EQ(codes[order[i]], expected) << order[i];
    }
    EXPECT_EQ(codes[order.back()], (1u << spread[order.back()]) - 1) << "the last code is all ones";
    for (std::size_t a : order)
        for (std::size_t b : order) {
            if (a == b || spread[a] > spread[b])
                continue;
            EXPECT_NE(codes[b] >> (spread[b] - spread[a]), codes[a]) << a << " is a prefix of " << b;
        }
}

TEST(CanonicalCodes, FromTheFormatsExample)
{
    // Lengths 2, 1, 3, 3: symbol 1 is 0, symbol 0 is 10, then 110 and 111.
    const std::vector<uint8_t> lengths = {2, 1, 3, 3, 0};
    EXPECT_EQ(canonical_codes(lengths), (std::vector<uint16_t>{0b10, 0b0, 0b110, 0b111, 0}));
}

struct method_case {
    const char* label;
    static_huffman_method method;
};

static const method_case method_cases[] = {
    {"lh5", static_huffman_method::lh5},
    {"lh6", static_huffman_method::lh6},
    {"lh7", static_huffman_method::lh7},
};

class LhxStream : public testing::TestWithParam<method_case> {};

// Noise of several blocks' worth is nearly all literals: each chunk looks
// like the last, so blocks grow to the largest count, and the stream opens
// with one (a count of 65,536 would read as 0).
TEST_P(LhxStream, OpensWithABlockOfExactly65535Codes)
{
    const bytes noise = random_bytes(200000, 5);
    const bytes coded = lhx_compress(noise, GetParam().method);
    ASSERT_GE(coded.size(), 2u);
    EXPECT_EQ(coded[0] << 8 | coded[1], 65535);
    EXPECT_EQ(lhx_compress(noise, GetParam().method), coded) << "the same bytes, the same stream";
}

// Text changes its statistics as the window fills: its first block is cut
// early, and the whole codes to a fraction.
TEST_P(LhxStream, TextShrinks)
{
    const bytes text = word_text(300000, 5);
    const bytes coded = lhx_compress(text, GetParam().method);
    ASSERT_GE(coded.size(), 2u);
    EXPECT_LT(coded[0] << 8 | coded[1], 65535);
    EXPECT_LT(coded.size(), text.size() / 3);
}

TEST_P(LhxStream, NothingForNoBytes)
{
    EXPECT_TRUE(lhx_compress({}, GetParam().method).empty());
}

INSTANTIATE_TEST_SUITE_P(Methods, LhxStream, testing::ValuesIn(method_cases),
                         [](const testing::TestParamInfo<method_case>& info) { return info.param.label; });

// The match finder at the window's edge: a match may reach back exactly the
// window's size and not one byte more, with chains of three bytes (-lh1-)
// or four (the static-Huffman methods).
struct finder_case {
    const char* label;
    uint32_t window;
    unsigned chain_bytes;
};

static const finder_case finder_cases[] = {
    {"lh1_chains_of_three", 4096, 3},
    {"lh5_chains_of_four", 8192, 4},
    {"lh7_chains_of_four", 65536, 4},
};

static void PrintTo(const finder_case& c, std::ostream* os)
{
    *os << c.label;
}

class MatchFinderWindow : public testing::TestWithParam<finder_case> {};

TEST_P(MatchFinderWindow, ReachesBackTheWindowAndNoFurther)
{
    const finder_case& c = GetParam();
    const match_limits limits = {c.window, 256, 4096, 256, 16, c.chain_bytes};
    for (uint32_t period : {c.window - 1, c.window, c.window + 1}) {
        const bytes unit = random_bytes(period, period);
        bytes text = unit;
        text.insert(text.end(), unit.begin(), unit.begin() + 300);
        match_finder finder;
        match_finder_start(finder, limits, text.data(), text.size(), 0);
        for (std::size_t position = 0; position < period; ++position)
            insert_position(finder, position);
        match found = find_match(finder, period);
        if (period <= c.window) {
            EXPECT_EQ(found.length, 256) << period;
            EXPECT_EQ(found.distance, period) << period;
        } else {
            EXPECT_LT(found.length, 8) << "only chance matches of noise: " << period;
            EXPECT_LE(found.distance, c.window) << period;
        }
    }
}

// The last bytes of a text: a match stops at its end, and fewer than three
// bytes left match nothing.
TEST_P(MatchFinderWindow, MatchesStopAtTheEndOfTheText)
{
    const finder_case& c = GetParam();
    const match_limits limits = {c.window, 256, 4096, 256, 16, c.chain_bytes};
    const bytes text = {'a', 'b', 'c', 'd', 'e', 'a', 'b', 'c', 'd', 'e', 'a', 'b', 'c'};
    match_finder finder;
    match_finder_start(finder, limits, text.data(), text.size(), 0);
    for (std::size_t position = 0; position < 5; ++position)
        insert_position(finder, position);
    match found = find_match(finder, 5);
    EXPECT_EQ(found.length, 8);
    EXPECT_EQ(found.distance, 5u);
    for (std::size_t position = 6; position < 10; ++position)
        insert_position(finder, position);
    found = find_match(finder, 10);
    EXPECT_EQ(found.length, 3);
    EXPECT_EQ(found.distance, 5u);
    found = find_match(finder, 11);
    EXPECT_EQ(found.length, 0);
}

// A text read in pieces through the sliding buffer parses exactly as the
// whole text does: the same literals and matches in the same order, across
// every slide (a text of several pieces, repeats reaching back over a slide,
// and a reader that gives odd amounts at a time).
TEST_P(MatchFinderWindow, APieceByPieceParseEqualsTheWholeParse)
{
    const finder_case& c = GetParam();
    const match_limits limits = {c.window, 256, 64, 256, 15, c.chain_bytes};
    const lazy_rules rules = {32, 16, c.chain_bytes == 4};
    bytes text = word_text(3 * text_piece_bytes + 12345, 77);
    const bytes noise = random_bytes(c.window / 2, 78);
    for (std::size_t at = text_piece_bytes - 1000; at + 2 * noise.size() < text.size(); at += text_piece_bytes) {
        std::copy(noise.begin(), noise.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(noise.begin(), noise.end(), text.begin() + static_cast<std::ptrdiff_t>(at + noise.size() + 7));
    }
    std::vector<uint64_t> whole, pieces;
    auto recorder = [](std::vector<uint64_t>& into) {
        return std::pair{[&into](uint8_t byte) { into.push_back(byte); },
                         [&into](match found) { into.push_back(uint64_t{found.length} << 32 | found.distance); }};
    };
    match_finder finder;
    match_finder_start(finder, limits, text.data(), text.size(), 0);
    auto [whole_literal, whole_match] = recorder(whole);
    lazy_parse(finder, 0, rules, whole_literal, whole_match);

    std::size_t at = 0;
    read_piece read = [&](std::span<uint8_t> piece) {
        std::size_t given = std::min({piece.size(), text.size() - at, std::size_t{99991}});
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(at), given, piece.begin());
        at += given;
        return given;
    };
    match_finder piece_finder;
    piece_text buffer = piece_text_for(text.size(), limits);
    ASSERT_LT(buffer.buffer.size(), text.size() / 2) << "the text takes several slides";
    auto [piece_literal, piece_match] = recorder(pieces);
    int flushes = 0;
    EXPECT_TRUE(lazy_parse_pieces(piece_finder, limits, buffer, 0, rules, read, piece_literal, piece_match,
                                  [&] { ++flushes; }));
    EXPECT_GT(flushes, 2);
    EXPECT_TRUE(whole == pieces) << whole.size() << " codes whole, " << pieces.size() << " in pieces";

    // A reader that ends before the size it promised ends the parse.
    at = 0;
    text.resize(text.size() - 1);
    piece_text short_buffer = piece_text_for(text.size() + 1, limits);
    match_finder short_finder;
    EXPECT_FALSE(lazy_parse_pieces(short_finder, limits, short_buffer, 0, rules, read, [](uint8_t) {},
                                   [](match) {}, [] {}));
}

INSTANTIATE_TEST_SUITE_P(Chains, MatchFinderWindow, testing::ValuesIn(finder_cases),
                         [](const testing::TestParamInfo<finder_case>& info) { return info.param.label; });

// The look one byte ahead: a longer match always wins unless distances are
// weighed; then one byte more pays for 4 bits of distance, less 2 for the
// literal it costs.
TEST(LazyRule, ALongerMatchWinsByItsLengthLessItsDistance)
{
    struct rule_case {
        match next, held;
        bool wins_by_length, wins_weighed;
    };
    const rule_case cases[] = {
        {{10, 8}, {10, 8}, false, false},      // no longer
        {{9, 8}, {10, 8}, false, false},       // shorter
        {{11, 8}, {10, 8}, true, true},        // one more, as near: 44 - 4 > 40 - 4 + 2
        {{11, 64}, {10, 8}, true, false},      // one more, 3 bits farther: 37 is not above 38
        {{11, 16}, {10, 8}, true, true},       // one more, 1 bit farther: 39 > 38
        {{11, 32}, {10, 8}, true, false},      // 2 bits farther: 38 is not above 38
        {{12, 65536}, {10, 1}, true, false},   // two more, 16 bits farther
        {{20, 65536}, {10, 1}, true, true},    // ten more
    };
    for (const rule_case& c : cases) {
        EXPECT_EQ(lazy_match_wins(c.next, c.held, {256, 16, false}), c.wins_by_length)
            << c.next.length << "@" << c.next.distance << " against " << c.held.length << "@"
            << c.held.distance;
        EXPECT_EQ(lazy_match_wins(c.next, c.held, {256, 16, true}), c.wins_weighed)
            << c.next.length << "@" << c.next.distance << " against " << c.held.length << "@"
            << c.held.distance;
    }
}

// Round trips in memory through both decoders of the methods: the program's
// and the plain reference. Each member must come back whole, and the stream
// must end in the byte that holds its last code.
struct trip_case {
    const char* label;
    bytes (*make)(std::size_t window);
};

static bytes period_of(std::size_t period, std::size_t size, uint32_t seed)
{
    const bytes unit = random_bytes(period, seed);
    bytes out;
    while (out.size() < size)
        out.insert(out.end(), unit.begin(), unit.end());
    out.resize(size);
    return out;
}

static const trip_case trip_cases[] = {
    {"one_byte", [](std::size_t) { return bytes{'Q'}; }},
    {"three_bytes", [](std::size_t) { return bytes{7, 7, 7}; }},
    {"window_less_one", [](std::size_t window) { return word_text(window - 1, 3); }},
    {"window", [](std::size_t window) { return word_text(window, 5); }},
    {"window_and_one", [](std::size_t window) { return word_text(window + 1, 7); }},
    // Noise that repeats after exactly the window, then after one byte more:
    // the first is all matches of the farthest distance, the second none.
    {"repeats_at_the_window", [](std::size_t window) { return period_of(window, 3 * window + 5, 9); }},
    {"repeats_past_the_window", [](std::size_t window) { return period_of(window + 1, 3 * window + 5, 11); }},
    {"one_byte_repeated", [](std::size_t) { return bytes(300000, 'x'); }},
    {"noise", [](std::size_t) { return random_bytes(70000, 13); }},
    // Several blocks: text, noise, zeros and text again, each its own kind.
    {"changing_statistics",
     [](std::size_t) {
         bytes out = word_text(150000, 15);
         bytes noise = random_bytes(40000, 17);
         out.insert(out.end(), noise.begin(), noise.end());
         out.insert(out.end(), 200000, 0);
         bytes more = word_text(100000, 19);
         out.insert(out.end(), more.begin(), more.end());
         return out;
     }},
};

struct trip_param {
    trip_case data;
    method_case method;
};

static std::vector<trip_param> trip_params()
{
    std::vector<trip_param> params;
    for (const method_case& m : method_cases)
        for (const trip_case& c : trip_cases)
            params.push_back({c, m});
    return params;
}

static void PrintTo(const trip_param& p, std::ostream* os)
{
    *os << p.method.label << " " << p.data.label;
}

// The program's decoder from memory, a block at a time; `left_at` is where
// it leaves its input.
static bytes program_decode(const bytes& stream, uint32_t size, static_huffman_method method,
                            static_huffman_status& status, uint64_t& left_at)
{
    auto decoder = std::make_unique<static_huffman_decoder>();
    byte_source source = span_source(stream);
    static_huffman_start(*decoder, source, method, size);
    bytes out;
    for (decode_step step; (step = static_huffman_produce(*decoder, decode_amount::block)).made > 0;)
        out.insert(out.end(), step.bytes, step.bytes + step.made);
    status = static_huffman_result(*decoder);
    left_at = byte_source_position(source);
    return out;
}

class LhxRoundTrip : public testing::TestWithParam<trip_param> {};

TEST_P(LhxRoundTrip, BothDecodersGiveTheBytesBack)
{
    const static_huffman_method method = GetParam().method.method;
    const bytes data = GetParam().data.make(static_huffman_method_sizes(method).window_bytes);
    const bytes stream = lhx_compress(data, method);
    ASSERT_FALSE(stream.empty());
    const uint32_t size = static_cast<uint32_t>(data.size());

    reference_lhx_result reference = reference_lhx_decode(stream, size, method);
    EXPECT_EQ(reference.status, static_huffman_status::complete);
    EXPECT_TRUE(reference.bytes == data) << "reference decoder";
    // The last code ends in the byte before the padding byte of zero bits.
    EXPECT_EQ(stream.back(), 0) << "the padding byte";
    EXPECT_GT(reference.bits_used, 8 * (stream.size() - 2)) << "the byte before the padding holds the last code";
    EXPECT_LE(reference.bits_used, 8 * (stream.size() - 1));

    static_huffman_status status = static_huffman_status::running;
    uint64_t left_at = 0;
    const bytes decoded = program_decode(stream, size, method, status, left_at);
    EXPECT_EQ(status, static_huffman_status::complete);
    EXPECT_TRUE(decoded == data) << "program's decoder";
    EXPECT_EQ(left_at, stream.size() - 1) << "the decoder reads the padding byte without using it";
}

INSTANTIATE_TEST_SUITE_P(MethodsAndData, LhxRoundTrip, testing::ValuesIn(trip_params()),
                         [](const testing::TestParamInfo<trip_param>& info) {
                             return std::string(info.param.method.label) + "_" + info.param.data.label;
                         });
