// Streams of the rarer methods built by hand, for what the real archives do
// not reach: every -pm1- class code and copy kind at the output sizes where
// their bits stop being implied, the -pm2- table schedule and its small
// tables, -lh3-'s fixed position code and single-symbol tables, -lh2-'s
// rebuilds and a full position tree, -lhx-'s farthest distances, copies
// before the member's start, and every kind of damage. Each decodes from
// memory and from sources refilled in small pieces alike.
#include "tests/support/rare_decode.h"
#include "tests/support/rare_streams.h"
#include "tests/support/static_huffman_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t refill_pieces[] = {0, 1, 5};

constexpr decode_amount amounts[] = {decode_amount::block, decode_amount::least};

std::string run_name(std::size_t piece, decode_amount amount)
{
    return "refilled by " + std::to_string(piece) +
           (amount == decode_amount::block ? ", by blocks" : ", a byte at a time");
}

// The member decodes to `expected` in full, the same from every source by
// blocks or a byte at a time, and leaves the input `finish` bytes on (where
// it is known).
void expect_decodes(rare_method method, const bytes& data, const bytes& expected, int64_t finish = -1)
{
    for (std::size_t piece : refill_pieces) {
        for (decode_amount amount : amounts) {
            SCOPED_TRACE(run_name(piece, amount));
            rare_run run = rare_decode(method, data, expected.size(), piece, amount);
            EXPECT_EQ(run.status, decode_status::complete);
            ASSERT_EQ(run.output.size(), expected.size());
            EXPECT_TRUE(run.output == expected);
            if (finish >= 0) {
                EXPECT_EQ(run.finish, uint64_t(finish));
            }
        }
    }
}

// The member stops with `status` after exactly the bytes of `prefix`,
// leaving the input at the same place however it is read.
void expect_stops(rare_method method, const bytes& data, uint64_t original_size, decode_status status,
                  const bytes& prefix)
{
    const uint64_t first_finish = rare_decode(method, data, original_size).finish;
    for (std::size_t piece : refill_pieces) {
        for (decode_amount amount : amounts) {
            SCOPED_TRACE(run_name(piece, amount));
            rare_run run = rare_decode(method, data, original_size, piece, amount);
            EXPECT_EQ(run.status, status);
            EXPECT_TRUE(run.output == prefix) << run.output.size() << " bytes against " << prefix.size();
            EXPECT_LE(run.finish, data.size());
            if (method != rare_method::lhx) {
                EXPECT_EQ(run.finish, first_finish);
            }
        }
    }
}

std::size_t bits_written(const bit_writer& out)
{
    return out.bytes.size() * 8 + out.pending_count;
}

// -pm1-

TEST(Pm1Stream, EveryClassCodeDecodesLiteralsOfEachOfItsClasses)
{
    for (unsigned code = 0; code < 32; ++code) {
        SCOPED_TRACE("class code " + std::to_string(code));
        pm1_writer w(code);
        struct pick {
            unsigned literal_class, offset, alternative;
        };
        std::vector<pick> picks;
        static constexpr unsigned class_bits[6] = {4, 4, 5, 6, 6, 6};
        for (unsigned c = 0; c < 6; ++c) {
            const char* codes = pm1_test_class_codes[code][c];
            if (codes == nullptr)
                continue;
            unsigned alternatives = std::string(codes).find('|') == std::string::npos ? 1 : 2;
            for (unsigned a = 0; a < alternatives; ++a)
                for (unsigned offset : {0u, (1u << class_bits[c]) - 1, 5u})
                    picks.push_back({c, offset, a});
        }
        w.command(true);
        w.run_length(unsigned(picks.size()));
        for (const pick& p : picks)
            w.literal_in(p.literal_class, p.offset, p.alternative);
        // The member ends with the run: the copy that would follow it is
        // not read, and the input is left after the last literal's bits.
        std::size_t bits = bits_written(w.out);
        bytes expected = w.output.produced;
        expect_decodes(rare_method::pm1, w.out.finish(), expected, int64_t((bits + 7) / 8));
    }
}

struct pm1_copy_case {
    unsigned kind;
    uint32_t output;   // N: the output before the copy
};

// Each kind at both sides of every size where one of its bits stops being
// implied or its distance grows a bit.
constexpr pm1_copy_case pm1_copy_cases[] = {
    {0, 1},    {0, 63},   {0, 64},   {0, 575},  {0, 576},  {1, 65},   {1, 575},  {1, 576},  {2, 1},
    {2, 63},   {2, 64},   {2, 2623}, {2, 2624}, {3, 65},   {3, 319},  {3, 320},  {3, 4000}, {4, 577},
    {4, 831},  {4, 832},  {4, 1087}, {4, 1088}, {4, 1599}, {4, 1600}, {4, 9000}, {5, 2625}, {5, 2879},
    {5, 2880}, {5, 3135}, {5, 3136}, {5, 3647}, {5, 3648}, {5, 4671}, {5, 4672}, {5, 6719}, {5, 6720},
    {5, 10816}, {5, 12000},
};
constexpr unsigned pm1_lengths[] = {3, 5, 6, 10, 11, 14, 15, 22, 23, 84, 85, 116, 117, 244};

// N literals of class code 0, in runs of 216 and a last shorter run, so
// that the copy after it comes without its command bit (or with it, after a
// run of 216).
void pm1_literals(pm1_writer& w, uint32_t n, std::mt19937& random)
{
    while (n > 0) {
        uint32_t r = std::min<uint32_t>(n, 216);
        w.command(true);
        w.run_length(r);
        for (uint32_t i = 0; i < r; ++i)
            w.literal(uint8_t(random() % 7 == 0 ? random() : 'a' + random() % 26));
        n -= r;
    }
    if (w.output.produced.size() % 216 == 0)
        w.command(false);
}

TEST(Pm1Stream, CopiesOfEveryKindAtTheSizesWhereTheirBitsChange)
{
    std::mt19937 random(28);
    unsigned index = 0;
    for (const pm1_copy_case& c : pm1_copy_cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " after " + std::to_string(c.output) + " bytes");
        for (bool farthest : {true, false}) {
            pm1_writer w(0);
            pm1_literals(w, c.output, random);
            unsigned length = c.kind <= 1 ? 2 : pm1_lengths[index++ % std::size(pm1_lengths)];
            uint32_t base = pm1_writer::distance_base(c.kind);
            uint32_t widest = base + (1u << pm1_writer::distance_bits(c.kind, c.output)) - 1;
            uint32_t d = farthest ? std::min(widest, c.output - 1) : base;
            w.copy(c.kind, length, d);
            // A literal after the copy shows that its bits ended where they should.
            w.command(true);
            w.run_length(1);
            w.literal('Z');
            bytes expected = w.output.produced;
            expect_decodes(rare_method::pm1, w.out.finish(), expected);
        }
    }
}

TEST(Pm1Stream, AMemberEndingInsideALiteralRunReadsNoFurther)
{
    pm1_writer w(3);
    w.command(true);
    w.run_length(20);
    for (int i = 0; i < 7; ++i)
        w.literal(uint8_t("KAVREL!"[i]));
    std::size_t bits = bits_written(w.out);
    bytes expected = w.output.produced;
    for (int i = 0; i < 13; ++i)
        w.literal('x');
    expect_decodes(rare_method::pm1, w.out.finish(), expected, int64_t((bits + 7) / 8));
}

TEST(Pm1Stream, ACopyFromBeforeTheStartIsDamage)
{
    for (unsigned kind : {0u, 2u, 3u}) {
        pm1_writer w(0);
        std::mt19937 random(kind);
        pm1_literals(w, kind == 3 ? 100 : 10, random);
        bytes before = w.output.produced;
        uint32_t n = uint32_t(before.size());
        w.copy(kind, kind <= 1 ? 2 : 3, kind == 3 ? n + 20 : n);   // one byte or more too far
        expect_stops(rare_method::pm1, w.out.finish(), n + 3, decode_status::damaged, before);
    }
}

TEST(Pm1Stream, DataThatRunsOutEndsTheMemberEarly)
{
    pm1_writer w(9);
    std::mt19937 random(9);
    pm1_literals(w, 600, random);
    w.copy(4, 30, 600);
    bytes full = w.output.produced;
    bytes data = w.out.finish();
    for (std::size_t cut : {data.size() - 1, data.size() / 2, std::size_t(1), std::size_t(0)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        rare_run run = rare_decode(rare_method::pm1, bytes(data.begin(), data.begin() + long(cut)), full.size());
        EXPECT_EQ(run.status, decode_status::data_ended);
        EXPECT_LT(run.output.size(), full.size());
        EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), full.begin()));
    }
}

// -pm2-

// Complete codes of 5 to 8 distance symbols, and of the 29 symbols up to
// the last copy.
const std::vector<uint8_t> distance_lengths[4] = {
    {2, 2, 2, 3, 3}, {2, 2, 3, 3, 3, 3}, {2, 2, 3, 3, 3, 4, 4}, {2, 3, 3, 3, 3, 3, 4, 4}};

std::vector<unsigned> full_main_values()
{
    std::vector<unsigned> values(29, 2);   // m = 4: v = 1 is 4 bits, v = 2 is 5 bits
    values[0] = values[8] = values[9] = 1;
    return values;
}

// Random literals and copies of every j through every t the current
// distance code has, with the tables of the schedule written where the
// output reaches each point: at 4,096 and after, a new main table every
// other point (the first time without one).
struct pm2_member {
    bytes data;
    bytes expected;
};

pm2_member random_pm2_member(uint32_t seed, uint32_t target)
{
    std::mt19937 random(seed);
    pm2_writer w;
    w.main_table(4, 2, full_main_values());
    w.distance_table(distance_lengths[0]);
    unsigned distance_symbols = 5;
    uint64_t point = 1024;
    bool renew = false;
    while (w.output.produced.size() < target) {
        if (random() % 3 == 0) {
            w.literal(uint8_t(random()));
        } else {
            unsigned j = random() % 21;
            static constexpr unsigned extra_bits[6] = {3, 3, 5, 6, 7, 0};
            unsigned extra = j >= 15 ? random() % (1u << extra_bits[j - 15]) : 0;
            unsigned t = random() % distance_symbols;
            uint32_t d = t == 0 || j == 0 ? random() % 64 : (1u << (t + 5)) + random() % (1u << (t + 5));
            w.copy(j, extra, d);
        }
        uint64_t after = w.output.produced.size();
        if (after >= point && after < target) {
            if (point < 4096) {
                distance_symbols = point == 1024 ? 6 : 7;
                w.distance_table(distance_lengths[distance_symbols - 5]);
                point *= 2;
            } else {
                w.out.put(renew ? 1 : 0, 1);
                if (renew)
                    w.main_table(4, 2, full_main_values());
                if (renew || point == 4096) {
                    distance_symbols = 8;
                    w.distance_table(distance_lengths[3]);
                }
                renew = !renew;
                point += 4096;
            }
        }
    }
    bytes expected = w.output.produced;
    expected.resize(target);
    return {w.out.finish(), expected};
}

TEST(Pm2Stream, TablesResentOnScheduleWithAndWithoutANewMainTable)
{
    for (uint32_t seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        pm2_member m = random_pm2_member(seed, 1000 + seed * 1700);
        expect_decodes(rare_method::pm2, m.data, m.expected);
    }
}

TEST(Pm2Stream, AMainTableOfLiteralsAndShortCopiesNeedsNoDistanceTable)
{
    pm2_writer w;
    // Nine symbols: the eight literal classes and the copy of 6-bit distances.
    w.main_table(3, 2, {1, 1, 1, 1, 1, 1, 1, 2, 2});
    std::mt19937 random(5);
    w.copy(0, 0, 63);   // spaces from before the start
    bool sent = false;
    while (w.output.produced.size() < 5000) {
        if (random() % 2)
            w.literal(uint8_t(random()));
        else
            w.copy(0, 0, random() % 64);
        // At 1,024 and 2,048 nothing; at 4,096 only the bit that says no new
        // main table, the distance table not being needed.
        uint64_t after = w.output.produced.size();
        if (after >= 4096 && after < 5000 && !sent) {
            sent = true;
            w.out.put(0, 1);
        }
    }
    bytes expected = w.output.produced;
    expect_decodes(rare_method::pm2, w.out.finish(), expected);
}

TEST(Pm2Stream, SingleSymbolTablesTakeNoBits)
{
    // Symbol 28 alone (n = 29, m = 0): 256 copies of the last byte, here the
    // spaces before the start; no distance table.
    {
        pm2_writer w;
        w.main_single_symbol(28);
        for (int i = 0; i < 5; ++i)
            w.copy(20, 0, 0);
        bytes expected = w.output.produced;
        expect_decodes(rare_method::pm2, w.out.finish(), expected);
    }
    // Literal class 7 alone (n = 8): every code is 6 bits of a place from 192.
    {
        pm2_writer w;
        w.main_single_symbol(7);
        std::mt19937 random(7);
        for (int i = 0; i < 300; ++i)
            w.literal(w.output.front.order[192 + random() % 64]);
        bytes expected = w.output.produced;
        expect_decodes(rare_method::pm2, w.out.finish(), expected);
    }
    // A distance code of one symbol.
    {
        pm2_writer w;
        w.main_table(4, 2, full_main_values());
        w.distance_table({0, 0, 3, 0, 0});
        for (int i = 0; i < 40; ++i)
            w.literal(uint8_t('a' + i % 26));
        for (int i = 0; i < 20; ++i)
            w.copy(3, 0, 128 + 3 * i);
        bytes expected = w.output.produced;
        expect_decodes(rare_method::pm2, w.out.finish(), expected);
    }
}

// A point at the member's end reads nothing: the input is left after the
// last code's bits, though bytes follow (as the next header would).
TEST(Pm2Stream, APointAtTheEndReadsNoTables)
{
    for (uint32_t size : {1024u, 2048u, 4096u, 8192u}) {
        SCOPED_TRACE("a member of " + std::to_string(size));
        pm2_writer w;
        w.main_table(4, 2, full_main_values());
        w.distance_table(distance_lengths[0]);
        uint64_t point = 1024;
        unsigned k = 6;
        while (w.output.produced.size() < size) {
            w.literal(uint8_t('A' + w.output.produced.size() % 7));
            uint64_t after = w.output.produced.size();
            if (after == point && after < size) {
                if (point < 4096) {
                    w.distance_table(distance_lengths[k++ - 5]);
                } else {
                    w.out.put(0, 1);
                    if (point == 4096)
                        w.distance_table(distance_lengths[3]);
                }
                point = point < 4096 ? point * 2 : point + 4096;
            }
        }
        std::size_t bits = bits_written(w.out);
        bytes expected = w.output.produced;
        bytes data = w.out.finish();
        data.insert(data.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        expect_decodes(rare_method::pm2, data, expected, int64_t((bits + 7) / 8));
    }
}

struct pm2_damage_case {
    const char* name;
    void (*write)(pm2_writer& w);
    uint32_t good_bytes;   // what decodes before the damage
};

// A main code of 31 symbols of 5 bits, a literal, then symbol s past the
// copies (29 or 30; no table has a symbol 31).
void past_the_copies(pm2_writer& w, unsigned s)
{
    w.main_table(5, 1, std::vector<unsigned>(31, 1));
    w.distance_table(distance_lengths[0]);
    w.literal('a');
    w.symbol(s);
}

const pm2_damage_case pm2_damage_cases[] = {
    {"a single-symbol main table of no symbols", [](pm2_writer& w) { w.out.put(0, 5), w.out.put(0, 3); }, 0},
    {"an over-full main table", [](pm2_writer& w) { w.main_table(1, 1, {1, 1, 1}); }, 0},
    {"an over-full distance table",
     [](pm2_writer& w) {
         w.main_table(4, 2, full_main_values());
         w.distance_table({1, 1, 1, 0, 0});
     },
     0},
    {"main symbol 29", [](pm2_writer& w) { past_the_copies(w, 29); }, 1},
    {"main symbol 30", [](pm2_writer& w) { past_the_copies(w, 30); }, 1},
    {"a main code no symbol has",
     [](pm2_writer& w) {
         w.main_table(5, 1, std::vector<unsigned>(31, 1));
         w.distance_table(distance_lengths[0]);
         w.literal('a');
         w.literal('b');
         w.out.put(31, 5);
     },
     2},
    {"a copy through an empty distance table",
     [](pm2_writer& w) {
         w.main_table(4, 2, full_main_values());
         w.distance_table({0, 0, 0, 0, 0});
         w.literal('a');
         w.symbol(9);
     },
     1},
    {"a main table of no used symbols", [](pm2_writer& w) {
         w.out.put(9, 5), w.out.put(2, 3), w.out.put(0, 3);
         w.out.put(0, 3);
     },
     0},
};

TEST(Pm2Stream, DamageIsAStatus)
{
    for (const pm2_damage_case& c : pm2_damage_cases) {
        SCOPED_TRACE(c.name);
        pm2_writer w;
        c.write(w);
        bytes prefix = w.output.produced;
        prefix.resize(c.good_bytes);
        // Padding after the damage, so that the data does not simply end.
        for (int i = 0; i < 8; ++i)
            w.out.put(0x5A, 8);
        expect_stops(rare_method::pm2, w.out.finish(), 100, decode_status::damaged, prefix);
    }
}

TEST(Pm2Stream, DataThatRunsOutEndsTheMemberEarly)
{
    pm2_member m = random_pm2_member(99, 9000);
    for (std::size_t cut : {m.data.size() - 2, m.data.size() / 3, std::size_t(1)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        rare_run run = rare_decode(rare_method::pm2, bytes(m.data.begin(), m.data.begin() + long(cut)),
                                   m.expected.size());
        EXPECT_EQ(run.status, decode_status::data_ended);
        EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), m.expected.begin()));
    }
}

// -lh3-

std::vector<uint8_t> lh3_code_lengths()
{
    // Literals of 9 bits, the 30 match symbols of 6 bits but two of 5: a complete code.
    std::vector<uint8_t> lengths(286, 9);
    for (unsigned s = 256; s < 286; ++s)
        lengths[s] = s < 258 ? 5 : 6;
    return lengths;
}

void lh3_random_codes(lh3_writer& w, unsigned count, std::mt19937& random, unsigned most_h = 127)
{
    for (unsigned i = 0; i < count; ++i) {
        if (random() % 3 == 0) {
            w.literal(uint8_t(random()));
        } else {
            unsigned length = random() % 4 == 0 ? 3 + random() % 254 : 3 + random() % 29;
            uint32_t distance = 1 + random() % ((most_h + 1) * 64);
            w.match(length, distance);
        }
    }
}

TEST(Lh3Stream, TheFixedPositionCodeAndSentOnes)
{
    for (uint32_t seed = 0; seed < 6; ++seed) {
        std::mt19937 random(seed);
        lh3_writer w;
        w.block(400, lh3_code_lengths());
        w.fixed_positions();
        lh3_random_codes(w, 400, random);
        w.block(300, lh3_code_lengths());
        std::vector<uint8_t> positions(128, 7);
        w.positions(positions);
        lh3_random_codes(w, 300, random);
        w.block(200, lh3_code_lengths());
        w.fixed_positions();
        lh3_random_codes(w, 200, random);
        bytes expected = w.produced;
        expect_decodes(rare_method::lh3, w.out.finish(), expected);
    }
}

TEST(Lh3Stream, SingleSymbolCodeAndPositionTables)
{
    lh3_writer w;
    w.single_code_block(50, 'A');
    w.fixed_positions();
    for (int i = 0; i < 50; ++i)
        w.literal('A');
    w.single_code_block(40, 258);   // matches of 5 bytes
    w.single_position(3);           // from 193 to 256 bytes back
    for (int i = 0; i < 40; ++i)
        w.match(5, 193 + (i * 7) % 64);
    w.block(30, lh3_code_lengths());
    w.single_position(127);         // the farthest, before the start
    for (int i = 0; i < 30; ++i)
        w.match(3 + i, 8129 + i);
    bytes expected = w.produced;
    expect_decodes(rare_method::lh3, w.out.finish(), expected);
}

struct lh3_damage_case {
    const char* name;
    void (*write)(lh3_writer& w);
    uint32_t good_bytes;
};

const lh3_damage_case lh3_damage_cases[] = {
    {"a block of no codes", [](lh3_writer& w) { w.out.put(0, 16); }, 0},
    {"a second block of no codes",
     [](lh3_writer& w) {
         w.block(2, lh3_code_lengths());
         w.fixed_positions();
         w.literal('x');
         w.literal('y');
         w.out.put(0, 16);
     },
     2},
    {"over-full code lengths",
     [](lh3_writer& w) {
         std::vector<uint8_t> lengths(286, 0);
         lengths[0] = 1;
         lengths[1] = 1;
         lengths[2] = 2;
         w.block(5, lengths);
     },
     0},
    {"over-full position lengths",
     [](lh3_writer& w) {
         w.block(5, lh3_code_lengths());
         w.positions(std::vector<uint8_t>(128, 6));
     },
     0},
    {"a code no symbol has",
     [](lh3_writer& w) {
         std::vector<uint8_t> lengths(286, 0);
         lengths['a'] = 2;
         lengths['b'] = 2;
         lengths[256] = 2;
         w.block(5, lengths);
         w.fixed_positions();
         w.literal('a');
         w.out.put(3, 2);
     },
     1},
    {"a single code symbol outside the table",
     [](lh3_writer& w) {
         w.out.put(5, 16);
         for (int i = 0; i < 3; ++i)
             put_bit_string(w.out, "10000");
         w.out.put(286, 9);
     },
     0},
    {"a match of 257 bytes",
     [](lh3_writer& w) {
         w.block(5, lh3_code_lengths());
         w.fixed_positions();
         w.literal('q');
         w.out.put(w.codes[285], w.code_lengths[285]);
         w.out.put(225, 8);
     },
     1},
};

TEST(Lh3Stream, DamageIsAStatus)
{
    for (const lh3_damage_case& c : lh3_damage_cases) {
        SCOPED_TRACE(c.name);
        lh3_writer w;
        c.write(w);
        bytes prefix = w.produced;
        prefix.resize(c.good_bytes);
        for (int i = 0; i < 40; ++i)
            w.out.put(0xA5, 8);
        expect_stops(rare_method::lh3, w.out.finish(), 100, decode_status::damaged, prefix);
    }
}

TEST(Lh3Stream, DataThatRunsOutEndsTheMemberEarly)
{
    std::mt19937 random(3);
    lh3_writer w;
    w.block(500, lh3_code_lengths());
    w.fixed_positions();
    lh3_random_codes(w, 500, random);
    bytes expected = w.produced;
    bytes data = w.out.finish();
    for (std::size_t cut : {data.size() - 1, data.size() / 2, std::size_t(20), std::size_t(1)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        rare_run run = rare_decode(rare_method::lh3, bytes(data.begin(), data.begin() + long(cut)), expected.size());
        EXPECT_EQ(run.status, decode_status::data_ended);
        EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), expected.begin()));
    }
}

// -lh2-

// Short matches over every distance the position tree has leaves for, some
// literals and long matches through the escape: past 32,768 codes and
// position updates, so that both trees are rebuilt, and long enough for the
// position tree to hold all 128 leaves.
TEST(Lh2Stream, BothTreesRebuiltAndThePositionTreeFull)
{
    std::mt19937 random(2);
    lh2_writer w;
    for (int i = 0; i < 40; ++i)
        w.match(3, 1 + random() % 64);   // before the start: spaces
    unsigned codes = 40;
    while (w.position_updates < 40000 || w.produced.size() < 9000) {
        ++codes;
        if (random() % 4 == 0) {
            w.literal(uint8_t('a' + random() % 26));
            continue;
        }
        unsigned leaves = std::min<unsigned>(128, unsigned(w.produced.size() / 64) + 1);
        unsigned length = random() % 50 == 0 ? 32 + random() % 225 : 3 + random() % 4;
        w.match(length, 1 + random() % (leaves * 64));
    }
    EXPECT_GT(codes, 32768u);
    EXPECT_EQ(w.positions.leaves, 128);
    bytes expected = w.produced;
    expect_decodes(rare_method::lh2, w.out.finish(), expected);
}

TEST(Lh2Stream, AMatchOf257BytesIsDamage)
{
    lh2_writer w;
    w.literal('a');
    w.literal('b');
    bytes prefix = w.produced;
    symbol_code code = model_symbol_code(w.codes, 285);
    w.out.put(code.bits, unsigned(code.length));
    w.out.put(225, 8);
    for (int i = 0; i < 8; ++i)
        w.out.put(0x33, 8);
    expect_stops(rare_method::lh2, w.out.finish(), 300, decode_status::damaged, prefix);
}

TEST(Lh2Stream, DataThatRunsOutEndsTheMemberEarly)
{
    std::mt19937 random(4);
    lh2_writer w;
    for (int i = 0; i < 3000; ++i) {
        if (random() % 2)
            w.literal(uint8_t(random()));
        else
            w.match(3 + random() % 40, 1 + random() % 64);
    }
    bytes expected = w.produced;
    bytes data = w.out.finish();
    for (std::size_t cut : {data.size() - 1, data.size() / 2, std::size_t(1), std::size_t(0)}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        rare_run run = rare_decode(rare_method::lh2, bytes(data.begin(), data.begin() + long(cut)), expected.size());
        EXPECT_EQ(run.status, decode_status::data_ended);
        EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), expected.begin()));
    }
}

// -lhx-: random members of every table shape, their matches reaching up to
// the whole 512 KiB window back, far before the start.
TEST(LhxStream, RandomMembersReachTheWholeWindow)
{
    for (uint32_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        generated_member m = random_static_huffman_member(seed, static_huffman_method::lhx);
        for (std::size_t piece : refill_pieces) {
            rare_run run = rare_decode(rare_method::lhx, m.data, m.original_size, piece);
            EXPECT_EQ(run.status, decode_status::complete);
            EXPECT_TRUE(run.output == m.expected);
        }
    }
}

}  // namespace
