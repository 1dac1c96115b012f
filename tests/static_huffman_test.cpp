// The static-Huffman methods -lh4- to -lh7-: the plain reference decoder and
// the program's decoder on the independent fixtures' members, on random
// valid streams against each other, on hand-built damaged streams, by blocks
// and by bytes, from memory and from a source refilled a few bytes at a time.
#include "archive/crc16.h"
#include "decoder/static_huffman_decoder.h"
#include "decoder/static_huffman_format.h"
#include "tests/support/chunked_source.h"
#include "tests/support/fixture_members.h"
#include "tests/support/reference_lhx_decoder.h"
#include "tests/support/static_huffman_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

struct fixture_archive {
    const char* file;
    static_huffman_method method;
};

constexpr fixture_archive fixture_archives[] = {
    {"4-0.lzh", static_huffman_method::lh4},
    {"5-0.lzh", static_huffman_method::lh5},
    {"6-0.lzh", static_huffman_method::lh6},
    {"7-0.lzh", static_huffman_method::lh7},
};

constexpr static_huffman_method all_methods[] = {static_huffman_method::lh4, static_huffman_method::lh5,
                                                 static_huffman_method::lh6, static_huffman_method::lh7,
                                                 static_huffman_method::lhx};
constexpr const char* method_names[] = {"-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhx-"};

// One decoder for the whole test program, as the program keeps one: every
// member starts it anew.
static_huffman_decoder& shared_decoder()
{
    static auto decoder = std::make_unique<static_huffman_decoder>();
    return *decoder;
}

struct decode_outcome {
    bytes out;
    static_huffman_status status = static_huffman_status::running;
    uint64_t left_at = 0;   // the source's position once the member is over
};

// The whole member by blocks (or by its least steps), from memory or through a
// source refilled `chunk` bytes at a time (0: memory).
decode_outcome decode_member(std::span<const uint8_t> data, uint32_t original_size, static_huffman_method method,
                             bool by_bytes = false, std::size_t chunk = 0)
{
    static_huffman_decoder& decoder = shared_decoder();
    chunked_source chunked;
    byte_source memory = span_source(data);
    byte_source* source = &memory;
    if (chunk > 0) {
        chunked_source_start(chunked, data, chunk);
        source = &chunked.source;
    }
    static_huffman_start(decoder, *source, method, original_size);
    decode_outcome outcome;
    decode_amount amount = by_bytes ? decode_amount::least : decode_amount::block;
    for (decode_step step; (step = static_huffman_produce(decoder, amount)).made > 0;) {
        EXPECT_LE(outcome.out.size() + step.made, original_size);
        outcome.out.insert(outcome.out.end(), step.bytes, step.bytes + step.made);
    }
    EXPECT_EQ(static_huffman_produce(decoder, amount).made, 0u) << "a member stays over";
    outcome.status = static_huffman_result(decoder);
    outcome.left_at = byte_source_position(*source);
    return outcome;
}

std::vector<level0_member> fixture_members(const fixture_archive& archive)
{
    std::vector<level0_member> members = level0_members(read_file(fixture_path(archive.file)));
    EXPECT_EQ(members.size(), 2u) << archive.file;
    for (const level0_member& member : members)
        EXPECT_EQ(static_huffman_method_named(member.method), archive.method) << archive.file;
    return members;
}

TEST(ReferenceDecoder, DecodesEveryFixtureMemberToItsPlainFile)
{
    for (const fixture_archive& archive : fixture_archives) {
        for (const level0_member& member : fixture_members(archive)) {
            SCOPED_TRACE(std::string(archive.file) + " " + member.name);
            reference_lhx_result result = reference_lhx_decode(member.data, member.original_size, archive.method);
            EXPECT_EQ(result.status, static_huffman_status::complete);
            EXPECT_EQ(result.bytes, fixture_plain_file(member.name));
            EXPECT_EQ(crc16_update(0, result.bytes.data(), result.bytes.size()), member.crc);
            // The last code ends in the data's last byte.
            EXPECT_EQ((result.bits_used + 7) / 8, member.data.size());
        }
    }
}

TEST(StaticHuffmanDecoder, DecodesEveryFixtureMemberToItsPlainFile)
{
    for (const fixture_archive& archive : fixture_archives) {
        for (const level0_member& member : fixture_members(archive)) {
            SCOPED_TRACE(std::string(archive.file) + " " + member.name);
            bytes plain = fixture_plain_file(member.name);
            for (bool by_bytes : {false, true}) {
                decode_outcome outcome = decode_member(member.data, member.original_size, archive.method, by_bytes);
                EXPECT_EQ(outcome.status, static_huffman_status::complete);
                EXPECT_TRUE(outcome.out == plain) << (by_bytes ? "by bytes" : "by blocks");
                EXPECT_EQ(crc16_update(0, outcome.out.data(), outcome.out.size()), member.crc);
                EXPECT_EQ(outcome.left_at, member.data.size()) << "left one byte past the last bit used";
            }
        }
    }
}

TEST(StaticHuffmanDecoder, DecodesFromASourceRefilledAFewBytesAtATime)
{
    for (const fixture_archive& archive : fixture_archives) {
        level0_member member = fixture_members(archive)[1];
        SCOPED_TRACE(archive.file);
        bytes plain = fixture_plain_file(member.name);
        for (std::size_t chunk : {1u, 7u, 16u, 17u, 4000u}) {
            decode_outcome outcome = decode_member(member.data, member.original_size, archive.method, false, chunk);
            EXPECT_EQ(outcome.status, static_huffman_status::complete) << "chunk " << chunk;
            EXPECT_TRUE(outcome.out == plain) << "chunk " << chunk;
            EXPECT_EQ(outcome.left_at, member.data.size()) << "chunk " << chunk;
        }
    }
}

// Two decoders, each with its own source, taking turns a step at a time: nothing of one member's state lives outside its decoder.
TEST(StaticHuffmanDecoder, TwoMembersDecodeAtOnceTakingTurns)
{
    level0_member text = fixture_members(fixture_archives[1])[0];     // -lh5- TEXT.TXT
    level0_member binary = fixture_members(fixture_archives[3])[1];   // -lh7- BIN\BINARY.BIN
    auto first = std::make_unique<static_huffman_decoder>();
    auto second = std::make_unique<static_huffman_decoder>();
    byte_source text_source = span_source(text.data);
    chunked_source binary_source;
    chunked_source_start(binary_source, binary.data, 1000);
    static_huffman_start(*first, text_source, static_huffman_method::lh5, text.original_size);
    static_huffman_start(*second, binary_source.source, static_huffman_method::lh7, binary.original_size);
    bytes text_out, binary_out;
    bool text_over = false, binary_over = false;
    while (!text_over || !binary_over) {
        if (!text_over) {
            decode_step step = static_huffman_produce(*first, decode_amount::block);
            text_out.insert(text_out.end(), step.bytes, step.bytes + step.made);
            text_over = step.made == 0;
        }
        if (!binary_over) {
            decode_step step = static_huffman_produce(*second, decode_amount::least);
            binary_out.insert(binary_out.end(), step.bytes, step.bytes + step.made);
            binary_over = step.made == 0;
        }
    }
    EXPECT_EQ(static_huffman_result(*first), static_huffman_status::complete);
    EXPECT_EQ(static_huffman_result(*second), static_huffman_status::complete);
    EXPECT_TRUE(text_out == fixture_plain_file(text.name));
    EXPECT_TRUE(binary_out == fixture_plain_file(binary.name));
}

// Random valid members of every method: the reference and the decoder both
// give the bytes the generator meant, by blocks and by bytes.
TEST(StaticHuffmanDecoder, RandomMembersDecodeAsTheReferenceDoes)
{
    for (static_huffman_method method : all_methods) {
        for (uint32_t seed = 1; seed <= 150; ++seed) {
            generated_member member = random_static_huffman_member(seed, method);
            SCOPED_TRACE(std::string(method_names[int(method)]) + " seed " + std::to_string(seed));
            reference_lhx_result reference = reference_lhx_decode(member.data, member.original_size, method);
            ASSERT_EQ(reference.status, static_huffman_status::complete);
            ASSERT_TRUE(reference.bytes == member.expected);
            decode_outcome outcome = decode_member(member.data, member.original_size, method, seed % 5 == 0,
                                                   seed % 3 == 0 ? seed % 40 + 1 : 0);
            ASSERT_EQ(outcome.status, static_huffman_status::complete);
            ASSERT_TRUE(outcome.out == member.expected);
            ASSERT_EQ(outcome.left_at, (reference.bits_used + 7) / 8);
        }
    }
}

// Random members cut short at every byte near their end and at random
// places before: the decoder stops where the reference does, with the
// same bytes and the same reason (the data's end, or what zeros past it
// look like).
TEST(StaticHuffmanDecoder, CutMembersEndAsTheReferenceDoes)
{
    for (static_huffman_method method : all_methods) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            generated_member member = random_static_huffman_member(seed * 7919, method);
            std::vector<std::size_t> cuts;
            for (std::size_t back = 0; back <= 24 && back <= member.data.size(); ++back)
                cuts.push_back(member.data.size() - back);
            for (std::size_t k = 1; k <= 6; ++k)
                cuts.push_back(member.data.size() * k / 7);
            for (std::size_t cut : cuts) {
                SCOPED_TRACE(std::string(method_names[int(method)]) + " seed " + std::to_string(seed) +
                             " cut at " + std::to_string(cut));
                std::span<const uint8_t> data(member.data.data(), cut);
                reference_lhx_result reference = reference_lhx_decode(data, member.original_size, method);
                decode_outcome outcome = decode_member(data, member.original_size, method, cut % 2 == 1);
                ASSERT_EQ(outcome.status, reference.status);
                ASSERT_TRUE(outcome.out == reference.bytes) << outcome.out.size() << " " << reference.bytes.size();
            }
        }
    }
}

// Random members cut at every byte of their first block's header and a
// little past it, read whole and from sources that hand out a few bytes at
// a time: the header's fields are read unchecked while the bytes in hand
// go on past the reader's margin and checked near the end, and wherever
// the one gives way to the other the decoder stops as the reference does
// (and, in the sanitizer's build, reads nothing past the cut).
TEST(StaticHuffmanDecoder, MembersCutInTheirFirstHeaderEndAsTheReferenceDoes)
{
    for (static_huffman_method method : all_methods) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            generated_member member = random_static_huffman_member(seed * 104729, method);
            for (std::size_t cut = 0; cut <= 112 && cut < member.data.size(); ++cut) {
                // A copy of its own, so that no byte past the cut can be read.
                const std::vector<uint8_t> data(member.data.begin(), member.data.begin() + std::ptrdiff_t(cut));
                reference_lhx_result reference = reference_lhx_decode(data, member.original_size, method);
                for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(23)}) {
                    SCOPED_TRACE(std::string(method_names[int(method)]) + " seed " + std::to_string(seed) +
                                 " cut at " + std::to_string(cut) + " chunk " + std::to_string(chunk));
                    decode_outcome outcome = decode_member(data, member.original_size, method, false, chunk);
                    ASSERT_EQ(outcome.status, reference.status);
                    ASSERT_TRUE(outcome.out == reference.bytes);
                }
            }
        }
    }
}

// ---- Damaged streams, built by hand ----------------------------------------

// Every pre-symbol with a 5-bit code (19 of 32: a valid, incomplete code),
// so that any literal/length table can be sent.
const std::vector<uint8_t> five_bit_pre(pre_codes, 5);

std::vector<uint8_t> literal_lengths(std::initializer_list<std::pair<unsigned, uint8_t>> codes)
{
    std::vector<uint8_t> lengths(literal_length_codes, 0);
    for (auto [symbol, length] : codes)
        lengths[symbol] = length;
    return lengths;
}

unsigned sent_count(const std::vector<uint8_t>& lengths)
{
    unsigned n = 0;
    for (unsigned s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0)
            n = s + 1;
    return n;
}

constexpr unsigned match_3 = 256;   // the literal/length symbol of a 3-byte match

// 'A' "0", 'B' "10", a 3-byte match "11": complete.
const std::vector<uint8_t> abm_lengths = literal_lengths({{'A', 1}, {'B', 2}, {match_3, 2}});
// 'A' "0", 'B' "10": "11" is no code.
const std::vector<uint8_t> ab_lengths = literal_lengths({{'A', 1}, {'B', 2}});

void put_pre_and_literals(bit_writer& out, uint32_t count, const std::vector<uint8_t>& lengths,
                          const std::vector<uint8_t>& pre_lengths = five_bit_pre)
{
    out.put(count, block_count_bits);
    put_direct_lengths(out, pre_lengths, sent_count(pre_lengths), pre_count_bits, true);
    put_literal_lengths(out, lengths, sent_count(lengths), pre_lengths);
}

void put_positions(bit_writer& out, static_huffman_method method, std::vector<uint8_t> lengths)
{
    static_huffman_sizes sizes = static_huffman_method_sizes(method);
    lengths.resize(sizes.position_codes, 0);
    put_direct_lengths(out, lengths, sent_count(lengths), sizes.position_count_bits, false);
}

// A whole block header: the literal/length code above and positions 0 and
// 1 (distances 1 and 2 back) of one bit each.
void put_header(bit_writer& out, static_huffman_method method, uint32_t count,
                const std::vector<uint8_t>& lengths = abm_lengths)
{
    put_pre_and_literals(out, count, lengths);
    put_positions(out, method, {1, 1});
}

// -lh4- positions 0 ("0", 1 back) and 13 ("1", 4,096 to 8,191 back).
const std::vector<uint8_t> lh4_near_and_past_the_window = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

void put_as(bit_writer& out, unsigned repeat)
{
    for (unsigned i = 0; i < repeat; ++i)
        out.put(0, 1);
}

struct damage_case {
    const char* name;
    static_huffman_method method;
    uint32_t original_size;
    void (*build)(bit_writer& out);
    static_huffman_status status;
    std::string produced;   // the bytes before the fault
    bool padded_alike;      // garbage behind the stream changes nothing
};

const std::string as_200(200, 'A');
// The header of put_header for -lh5- takes 142 bits: the count 16, the
// pre-code 5 + 19 x 3 + 2, the literal/length table 9 + 14 + 5 + 5 + 14 + 5
// (65 zeros, A, B, 189 zeros, the match), the positions 4 + 3 + 3. With "A"
// and "B" that is 145 bits: 7 zero bits pad the last byte, then the zero
// tail gives 64 more, each an "A".
const std::string as_padding_and_tail = "AB" + std::string(7 + 64, 'A');

const damage_case damage_cases[] = {
    {"a block of no codes", static_huffman_method::lh5, 10, [](bit_writer& out) { out.put(0, block_count_bits); },
     static_huffman_status::empty_block, "", true},
    {"a second block of no codes", static_huffman_method::lh6, 10,
     [](bit_writer& out) {
         put_header(out, static_huffman_method::lh6, 2);
         out.put(0b0, 1);    // A
         out.put(0b10, 2);   // B
         out.put(0, block_count_bits);
     },
     static_huffman_status::empty_block, "AB", true},
    {"a pre-code count above 19", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         out.put(20, pre_count_bits);
     },
     static_huffman_status::count_too_large, "", true},
    {"a literal/length count above 510", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         put_direct_lengths(out, five_bit_pre, pre_codes, pre_count_bits, true);
         out.put(511, literal_length_count_bits);
     },
     static_huffman_status::count_too_large, "", true},
    {"a -lh4- position count above 14", static_huffman_method::lh4, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         out.put(15, 4);
     },
     static_huffman_status::count_too_large, "", true},
    {"a -lh7- position count above 17", static_huffman_method::lh7, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         out.put(18, 5);
     },
     static_huffman_status::count_too_large, "", true},
    {"a -lhx- position count above 20", static_huffman_method::lhx, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         out.put(21, 5);
     },
     static_huffman_status::count_too_large, "", true},
    {"a pre-code length of 17", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         out.put(1, pre_count_bits);
         out.put(7, 3);
         out.put(0x3FF, 10);   // ten steps up from 7
         out.put(0, 1);
     },
     static_huffman_status::length_too_long, "", true},
    {"a position length of 17", static_huffman_method::lh6, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         out.put(2, 5);
         out.put(1, 3);
         out.put(7, 3);
         out.put(0x3FF, 10);
         out.put(0, 1);
     },
     static_huffman_status::length_too_long, "", true},
    {"a zero run past the 510th length", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         put_direct_lengths(out, five_bit_pre, pre_codes, pre_count_bits, true);
         out.put(5, literal_length_count_bits);
         out.put(canonical_codes(five_bit_pre)[pre_long_zero_run], 5);
         out.put(511 - long_zero_run_base, long_zero_run_bits);
     },
     static_huffman_status::zero_run_too_long, "", true},
    {"a single pre-symbol of 19", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         put_single_symbol(out, 19, pre_count_bits);
     },
     static_huffman_status::single_symbol_outside, "", true},
    {"a single literal/length symbol of 510", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         put_single_symbol(out, 3, pre_count_bits);
         put_single_symbol(out, 510, literal_length_count_bits);
     },
     static_huffman_status::single_symbol_outside, "", true},
    {"a single -lh6- position symbol of 16", static_huffman_method::lh6, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         put_single_symbol(out, 16, 5);
     },
     static_huffman_status::single_symbol_outside, "", true},
    {"an over-full pre-code", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         out.put(5, block_count_bits);
         put_direct_lengths(out, {1, 1, 1}, 3, pre_count_bits, true);
     },
     static_huffman_status::over_full_code, "", true},
    {"an over-full literal/length code", static_huffman_method::lh5, 10,
     [](bit_writer& out) { put_pre_and_literals(out, 5, literal_lengths({{'A', 1}, {'B', 1}, {'C', 1}})); },
     static_huffman_status::over_full_code, "", true},
    {"an over-full position code", static_huffman_method::lh7, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         put_positions(out, static_huffman_method::lh7, {2, 2, 2, 2, 2});
     },
     static_huffman_status::over_full_code, "", true},
    {"an unused literal/length code", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         put_header(out, static_huffman_method::lh5, 5, ab_lengths);
         out.put(0b0, 1);
         out.put(0b10, 2);
         out.put(0xFFFF, 16);
     },
     static_huffman_status::unused_code, "AB", true},
    {"an unused literal/length code after 200 literals", static_huffman_method::lh6, 1000,
     [](bit_writer& out) {
         put_header(out, static_huffman_method::lh6, 1000, ab_lengths);
         put_as(out, 200);
         out.put(0xFFFF, 16);
         out.put(0, 32);
     },
     static_huffman_status::unused_code, as_200, true},
    {"an unused position code", static_huffman_method::lh5, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         put_positions(out, static_huffman_method::lh5, {1});   // position 0 "0"; "1" is no code
         out.put(0b0, 1);     // A
         out.put(0b11, 2);    // a match of 3
         out.put(0xFFFF, 16);
     },
     static_huffman_status::unused_code, "A", true},
    {"an unused position code after 200 literals", static_huffman_method::lh7, 1000,
     [](bit_writer& out) {
         put_pre_and_literals(out, 1000, abm_lengths);
         put_positions(out, static_huffman_method::lh7, {1});
         put_as(out, 200);
         out.put(0b11, 2);
         out.put(0xFFFF, 16);
         out.put(0, 32);
     },
     static_huffman_status::unused_code, as_200, true},
    {"a -lh4- distance past the window", static_huffman_method::lh4, 10,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         put_positions(out, static_huffman_method::lh4, lh4_near_and_past_the_window);
         out.put(0b0, 1);
         out.put(0b11, 2);
         out.put(0b1, 1);
         out.put(0, 12);
     },
     static_huffman_status::distance_too_far, "A", true},
    {"a -lh4- distance past the window after 200 literals", static_huffman_method::lh4, 1000,
     [](bit_writer& out) {
         put_pre_and_literals(out, 1000, abm_lengths);
         put_positions(out, static_huffman_method::lh4, lh4_near_and_past_the_window);
         put_as(out, 200);
         out.put(0b11, 2);
         out.put(0b1, 1);
         out.put(0xFFF, 12);
         out.put(0, 32);
     },
     static_huffman_status::distance_too_far, as_200, true},
    {"the farthest -lh4- distance inside the window", static_huffman_method::lh4, 4,
     [](bit_writer& out) {
         put_pre_and_literals(out, 5, abm_lengths);
         std::vector<uint8_t> lengths(13, 0);   // 13 position lengths sent, as archivers do
         lengths[0] = 1;
         lengths[12] = 1;   // 2,048 to 4,095 back
         put_positions(out, static_huffman_method::lh4, lengths);
         out.put(0b0, 1);
         out.put(0b11, 2);
         out.put(0b1, 1);
         out.put(0x7FF, 11);   // 4,095 back: the window's first byte
     },
     static_huffman_status::complete, "A   ", true},
    {"a match before the member's first byte copies spaces", static_huffman_method::lh5, 5,
     [](bit_writer& out) {
         put_header(out, static_huffman_method::lh5, 5);
         out.put(0b0, 1);     // A
         out.put(0b11, 2);    // a match of 3 ...
         out.put(0b1, 1);     // ... from 2 back: a space, the A, the space
         out.put(0b10, 2);    // B
     },
     static_huffman_status::complete, "A A B", true},
    {"data that ends reads 8 zero bytes as codes, then ends", static_huffman_method::lh5, 1000,
     [](bit_writer& out) {
         put_header(out, static_huffman_method::lh5, 1000);
         out.put(0b0, 1);
         out.put(0b10, 2);
         // "A" is "0" (see as_padding_and_tail).
     },
     static_huffman_status::data_ended, as_padding_and_tail, false},
    {"data that ends inside a block header", static_huffman_method::lh5, 1000,
     [](bit_writer& out) {
         out.put(1000, block_count_bits);
         out.put(19, pre_count_bits);
         // 19 lengths of zeros (57 bits and a zero run of 2) fit in the
         // zero tail; the literal/length table does not.
     },
     static_huffman_status::data_ended, "", false},
};

TEST(StaticHuffmanDecoder, DamagedStreamsFailAsTheirTableSays)
{
    for (const damage_case& c : damage_cases) {
        SCOPED_TRACE(c.name);
        bit_writer out;
        c.build(out);
        bytes data = out.finish();
        bytes expected(c.produced.begin(), c.produced.end());
        // The reference agrees with the table, so the table says what the
        // format says.
        reference_lhx_result reference = reference_lhx_decode(data, c.original_size, c.method);
        EXPECT_EQ(reference.status, c.status) << "reference";
        EXPECT_TRUE(reference.bytes == expected) << "reference";
        bytes padded = data;
        for (unsigned k = 0; k < 64; ++k)
            padded.push_back(uint8_t(0x5A + 37 * k));
        for (bool by_bytes : {false, true}) {
            for (std::size_t chunk : {0u, 1u, 5u}) {
                decode_outcome outcome = decode_member(data, c.original_size, c.method, by_bytes, chunk);
                EXPECT_EQ(outcome.status, c.status) << "by bytes " << by_bytes << " chunk " << chunk;
                EXPECT_TRUE(outcome.out == expected) << "by bytes " << by_bytes << " chunk " << chunk;
                if (!c.padded_alike)
                    continue;
                outcome = decode_member(padded, c.original_size, c.method, by_bytes, chunk);
                EXPECT_EQ(outcome.status, c.status) << "padded, by bytes " << by_bytes << " chunk " << chunk;
                EXPECT_TRUE(outcome.out == expected) << "padded, by bytes " << by_bytes << " chunk " << chunk;
            }
        }
    }
}

// The largest member a header can hold, 4 GiB less one byte, from blocks of
// 65,535 matches of 256 bytes that take no bits: its last match runs past
// 2^32 bytes, and the member still ends at its size, complete.
TEST(StaticHuffmanDecoder, TheLargestMemberEndsAtItsSize)
{
    bit_writer out;
    constexpr uint64_t size = 0xFFFFFFFFu;
    constexpr uint64_t block_bytes = 65535u * longest_match;
    for (uint64_t made = 0; made < size; made += block_bytes) {
        out.put(65535, block_count_bits);
        put_single_symbol(out, 0, pre_count_bits);
        put_single_symbol(out, literal_length_codes - 1, literal_length_count_bits);   // a match of 256
        put_single_symbol(out, 0, 4);                                                  // from 1 back
    }
    bytes data = out.finish();
    static_huffman_decoder& decoder = shared_decoder();
    byte_source source = span_source(data);
    static_huffman_start(decoder, source, static_huffman_method::lh5, uint32_t(size));
    uint64_t produced = 0;
    for (decode_step step; (step = static_huffman_produce(decoder, decode_amount::block)).made > 0;)
        produced += step.made;
    EXPECT_EQ(produced, size);
    EXPECT_EQ(static_huffman_result(decoder), static_huffman_status::complete);
}

// A complete code over `symbols` whose longest length is one less than
// their number: lengths 1, 2, ... and the last two alike (two symbols of
// one bit for a longest of 1).
std::vector<uint8_t> staircase_lengths(const std::vector<unsigned>& symbols, unsigned size)
{
    std::vector<uint8_t> lengths(size, 0);
    unsigned longest = unsigned(symbols.size()) - 1;
    for (unsigned i = 0; i < symbols.size(); ++i)
        lengths[symbols[i]] = uint8_t(std::min(i + 1, longest));
    return lengths;
}

// One block of `count` codes drawn from a literal/length code whose longest
// code has `literal_longest` bits and a position code whose longest has
// `position_longest`; returns the bytes the block decodes to.
uint32_t put_staircase_block(bit_writer& out, static_huffman_method method, unsigned literal_longest,
                             unsigned position_longest, uint32_t count, uint32_t& random)
{
    std::vector<unsigned> literal_symbols;
    for (unsigned i = 0; i <= literal_longest; ++i)
        literal_symbols.push_back(i % 3 == 2 ? match_3 + i : 'a' + i);
    std::vector<uint8_t> literals = staircase_lengths(literal_symbols, literal_length_codes);
    std::vector<unsigned> position_symbols;
    for (unsigned p = 0; p <= position_longest; ++p)
        position_symbols.push_back(p);
    std::vector<uint8_t> positions = staircase_lengths(position_symbols, position_longest + 1);
    put_pre_and_literals(out, count, literals);
    put_positions(out, method, positions);
    std::vector<uint32_t> literal_codes_of = canonical_codes(literals);
    std::vector<uint32_t> position_codes_of = canonical_codes(positions);
    uint32_t made = 0;
    for (uint32_t k = 0; k < count; ++k) {
        random = random * 1103515245u + 12345u;
        unsigned symbol = literal_symbols[(random >> 16) % literal_symbols.size()];
        out.put(literal_codes_of[symbol], literals[symbol]);
        if (symbol < literal_codes) {
            ++made;
            continue;
        }
        made += symbol - length_symbol_bias;
        random = random * 1103515245u + 12345u;
        unsigned p = (random >> 16) % position_symbols.size();
        out.put(position_codes_of[p], positions[p]);
        if (p >= 2)
            out.put((random >> 3) & ((1u << (p - 1)) - 1), p - 1);
    }
    return made;
}

// Decodes `size` bytes of `data` whole and from sources of `step` bytes,
// and checks both against the reference: the bytes, and the input taken.
void expect_decodes_as_reference(const bytes& data, uint32_t size, static_huffman_method method, std::size_t step)
{
    reference_lhx_result reference = reference_lhx_decode(data, size, method);
    ASSERT_EQ(reference.status, static_huffman_status::complete);
    ASSERT_EQ(reference.bytes.size(), size);
    for (bool by_bytes : {false, true}) {
        decode_outcome outcome = decode_member(data, size, method, by_bytes, by_bytes ? step : 0);
        ASSERT_EQ(outcome.status, static_huffman_status::complete) << by_bytes;
        ASSERT_TRUE(outcome.out == reference.bytes) << by_bytes;
        ASSERT_EQ(outcome.left_at, (reference.bits_used + 7) / 8) << by_bytes;
    }
}

// Blocks whose codes are short build smaller main tables, of their longest
// code's bits, and only a block of many codes for its table makes the pair
// table: every literal/length table size from 1 to 16 bits and every
// position table size from 1 to 12, each with few codes and with many, and
// each behind a block of other sizes whose stale entries it must not use.
// The decoder gives what the reference gives.
TEST(StaticHuffmanDecoder, BlocksOfEveryTableSizeDecodeAsTheReferenceDoes)
{
    const std::pair<uint32_t, uint32_t> counts[] = {{3, 17000}, {60, 5000}, {17000, 60}, {5000, 3}};
    uint32_t random = 29;
    for (static_huffman_method method :
         {static_huffman_method::lh5, static_huffman_method::lh6, static_huffman_method::lh7}) {
        for (unsigned longest = 1; longest <= longest_code_bits; ++longest) {
            for (auto [first_count, second_count] : counts) {
                SCOPED_TRACE("method " + std::to_string(int(method) + 4) + " longest " + std::to_string(longest) +
                             " counts " + std::to_string(first_count) + ", " + std::to_string(second_count));
                bit_writer out;
                unsigned other = longest_code_bits + 1 - longest;
                uint32_t size = put_staircase_block(out, method, longest, std::min(other, 12u), first_count, random);
                size += put_staircase_block(out, method, other, std::min(longest, 12u), second_count, random);
                bytes data = out.finish();
                expect_decodes_as_reference(data, size, method, 7);
            }
        }
    }
}

// A block of many codes (so that the pair table is made, and with it the
// entries that hold a match and its position together), its literal/length
// code and position code given as lengths, or as the one symbol of a table
// of one; the codes drawn at random, half of them matches where both codes
// have matches and positions. Returns the bytes the block decodes to.
struct shaped_block {
    const char* name;
    static_huffman_method method;
    std::vector<std::pair<unsigned, uint8_t>> literal_codes;   // one symbol of length 0: a table of one
    std::vector<std::pair<unsigned, uint8_t>> position_codes;  // the same
    std::vector<uint8_t> pre_lengths = five_bit_pre;             // the pre-code's, for the lengths
};

uint32_t put_shaped_block(bit_writer& out, const shaped_block& shape, uint32_t count, uint32_t& random)
{
    auto lengths_of = [](const std::vector<std::pair<unsigned, uint8_t>>& codes, unsigned size) {
        std::vector<uint8_t> lengths(size, 0);
        for (auto [symbol, length] : codes)
            lengths[symbol] = length;
        return lengths;
    };
    const static_huffman_sizes sizes = static_huffman_method_sizes(shape.method);
    std::vector<uint8_t> literals = lengths_of(shape.literal_codes, literal_length_codes);
    std::vector<uint8_t> positions = lengths_of(shape.position_codes, sizes.position_codes);
    bool single_literal = shape.literal_codes.size() == 1 && shape.literal_codes[0].second == 0;
    bool single_position = shape.position_codes.size() == 1 && shape.position_codes[0].second == 0;
    if (single_literal) {
        out.put(count, block_count_bits);
        put_direct_lengths(out, five_bit_pre, pre_codes, pre_count_bits, true);
        put_single_symbol(out, shape.literal_codes[0].first, literal_length_count_bits);
    } else {
        put_pre_and_literals(out, count, literals, shape.pre_lengths);
    }
    if (single_position)
        put_single_symbol(out, shape.position_codes[0].first, sizes.position_count_bits);
    else
        put_positions(out, shape.method, positions);
    std::vector<uint32_t> literal_codes_of = canonical_codes(literals);
    std::vector<uint32_t> position_codes_of = canonical_codes(positions);
    std::vector<unsigned> literal_symbols, match_symbols, position_symbols;
    for (auto [symbol, length] : shape.literal_codes)
        (symbol < literal_codes ? literal_symbols : match_symbols).push_back(symbol);
    for (auto [symbol, length] : shape.position_codes)
        position_symbols.push_back(symbol);
    uint32_t made = 0;
    for (uint32_t k = 0; k < count; ++k) {
        random = random * 1103515245u + 12345u;
        bool match = literal_symbols.empty() || (!match_symbols.empty() && (random >> 20) % 2 == 0);
        random = random * 1103515245u + 12345u;
        if (!match) {
            unsigned symbol = literal_symbols[(random >> 16) % literal_symbols.size()];
            out.put(literal_codes_of[symbol], literals[symbol]);
            ++made;
            continue;
        }
        unsigned symbol = match_symbols[(random >> 16) % match_symbols.size()];
        out.put(literal_codes_of[symbol], literals[symbol]);
        made += symbol - length_symbol_bias;
        random = random * 1103515245u + 12345u;
        unsigned p = position_symbols[(random >> 16) % position_symbols.size()];
        out.put(position_codes_of[p], positions[p]);
        random = random * 1103515245u + 12345u;
        if (p >= 2)
            out.put(random & ((1u << (p - 1)) - 1), p - 1);
    }
    return made;
}

// `before` in a block of `before_count` codes, then `shape` in a block of
// each of `counts` codes, decoded whole and from sources of `step` bytes as
// the reference decodes them.
void expect_shape_after_decodes_as_reference(const shaped_block& before, uint32_t before_count,
                                             const shaped_block& shape, std::initializer_list<uint32_t> counts,
                                             uint32_t& random, std::size_t step)
{
    bit_writer out;
    uint32_t size = put_shaped_block(out, before, before_count, random);
    for (uint32_t count : counts)
        size += put_shaped_block(out, shape, count, random);
    expect_decodes_as_reference(out.finish(), size, shape.method, step);
}

// Matches whose length code leaves room for the whole position code after
// it in the pair table's index, and those whose position code does not
// fit, or is of no bits at all, or whose code and extra bits are more than
// 31: each decodes as the reference decodes it.
const shaped_block shaped_blocks[] = {
    {"a position of one symbol whose extra bits are all it takes", static_huffman_method::lh5,
     {{'a', 2}, {'b', 3}, {match_3, 3}, {match_3 + 5, 2}, {match_3 + 253, 2}}, {{9, 0}}},
    {"a position of one symbol of no bits", static_huffman_method::lh5,
     {{'a', 2}, {'b', 3}, {match_3, 3}, {match_3 + 5, 2}, {match_3 + 253, 2}}, {{1, 0}}},
    {"a literal/length code of one match", static_huffman_method::lh6, {{match_3 + 4, 0}}, {{3, 1}, {11, 1}}},
    {"a literal/length code of one match, a position of one symbol", static_huffman_method::lh7,
     {{match_3 + 1, 0}}, {{16, 0}}},
    {"position codes longer than the index leaves after the length code", static_huffman_method::lh5,
     {{'a', 1}, {'b', 3}, {'c', 4}, {'d', 5}, {'e', 6}, {'f', 7}, {'g', 8}, {'h', 9}, {'i', 10}, {'j', 11},
      {match_3, 12}, {match_3 + 7, 12}},
     {{0, 1}, {2, 2}, {4, 3}, {6, 4}, {8, 5}, {10, 6}, {12, 7}, {13, 7}}},
    {"position codes as long as the index leaves, and the literals' pairs", static_huffman_method::lh6,
     {{'a', 2}, {'b', 2}, {match_3, 2}, {match_3 + 2, 4}, {match_3 + 100, 5}, {match_3 + 200, 5}},
     {{15, 1}, {14, 2}, {2, 3}, {1, 4}, {0, 4}}},
    {"codes and extra bits of more than 31 in all", static_huffman_method::lhx,
     {{'a', 1}, {match_3, 2}, {match_3 + 30, 2}},
     {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12},
      {12, 13}, {13, 14}, {19, 15}, {18, 15}}},
};

TEST(StaticHuffmanDecoder, MatchesAndTheirPositionsInOneEntryDecodeAsTheReferenceDoes)
{
    uint32_t random = 7;
    for (const shaped_block& shape : shaped_blocks) {
        SCOPED_TRACE(shape.name);
        // Behind a block of many codes of other shapes, whose tables the
        // next must not use; then a block of few codes (no pair table)
        // between two of many.
        const shaped_block before = {"", shape.method, {{'a', 1}, {match_3, 2}, {match_3 + 9, 2}},
                                     {{0, 1}, {5, 2}, {9, 2}}};
        expect_shape_after_decodes_as_reference(before, 20000, shape, {20000, 50, 30000}, random, 5);
    }
}

// A code of a shape: `counts` symbols of each length, the symbols taken in
// turn from `order`.
std::vector<std::pair<unsigned, uint8_t>> code_of_shape(std::initializer_list<std::pair<uint8_t, unsigned>> counts,
                                                        const std::vector<unsigned>& order)
{
    std::vector<std::pair<unsigned, uint8_t>> code;
    for (auto [length, count] : counts)
        for (unsigned k = 0; k < count; ++k)
            code.push_back({order.at(code.size()), length});
    return code;
}

// The literal/length symbols in an order that mixes literals and matches
// and leaves gaps of every size between the symbols of one length.
std::vector<unsigned> mixed_literal_order()
{
    std::vector<unsigned> order;
    for (unsigned k = 0; k < literal_length_codes; ++k)
        order.push_back(k * 97 % literal_length_codes);
    return order;
}

std::vector<unsigned> reversed_positions(static_huffman_method method)
{
    std::vector<unsigned> order;
    for (unsigned p = static_huffman_method_sizes(method).position_codes; p-- > 0;)
        order.push_back(p);
    return order;
}

// Pre-code lengths: the symbols of `order` get 1, 2, ... 15, 16 and 16 bits
// (a complete code of 17), the two others none.
std::vector<uint8_t> deep_pre(const std::vector<unsigned>& order)
{
    std::vector<uint8_t> lengths(pre_codes, 0);
    for (unsigned k = 0; k < order.size(); ++k)
        lengths[order[k]] = uint8_t(std::min(k + 1, longest_code_bits));
    return lengths;
}

std::vector<shaped_block> code_shapes()
{
    using m = static_huffman_method;
    const std::vector<unsigned> literals = mixed_literal_order();
    std::vector<uint8_t> pre_without_3_to_5 = five_bit_pre;
    pre_without_3_to_5[3] = pre_without_3_to_5[4] = pre_without_3_to_5[5] = 0;
    return {
        {"all lengths equal: 256 codes of 8 bits, the pre-code's zero run of 3", m::lh5,
         code_of_shape({{8, 256}}, literals), code_of_shape({{3, 6}, {4, 4}}, reversed_positions(m::lh5)),
         pre_without_3_to_5},
        {"all 510 symbols, 508 of one length; pre-codes of 15 and 16 bits in the pre-code's subtable", m::lh6,
         code_of_shape({{8, 2}, {9, 508}}, literals), code_of_shape({{4, 16}}, reversed_positions(m::lh6)),
         deep_pre({0, 1, 2, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 10, 11, 18})},
        {"many codes up to the main table's bits", m::lh5,
         code_of_shape({{2, 3}, {9, 60}, {10, 100}, {11, 40}, {12, 64}}, literals),
         code_of_shape({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 2}},
                       reversed_positions(m::lh5))},
        {"many codes of the main table's bits and one more, in subtables", m::lh7,
         code_of_shape({{2, 3}, {9, 60}, {10, 100}, {11, 40}, {12, 40}, {13, 48}}, literals),
         code_of_shape({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1},
                        {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 2}},
                       reversed_positions(m::lh7))},
        {"256 codes of 16 bits", m::lhx,
         code_of_shape({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {16, 256}}, literals),
         code_of_shape({{5, 20}}, reversed_positions(m::lhx))},
        {"two codes of each length from 2 to 11 bits, four of 12", m::lh6,
         code_of_shape({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 4}},
                       literals),
         code_of_shape({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 4}}, reversed_positions(m::lh6))},
        {"incomplete codes", m::lh7, code_of_shape({{3, 5}, {12, 20}}, literals),
         code_of_shape({{2, 1}, {5, 3}, {11, 4}}, reversed_positions(m::lh7))},
        {"one literal of 1 bit and one match of 1 bit", m::lh5, {{'x', 1}, {match_3 + 17, 1}},
         code_of_shape({{1, 1}}, reversed_positions(m::lh5))},
        {"zero runs of every kind: 1, 2, 3, 18, 19, 20 and more zeros; pre-codes of 12 to 16 bits", m::lh5,
         {{10, 3}, {11, 3}, {13, 3}, {16, 3}, {20, 3}, {39, 3}, {59, 4}, {80, 4}, {300, 4}, {509, 4}},
         code_of_shape({{2, 2}, {3, 4}}, reversed_positions(m::lh5)),
         deep_pre({3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 5, 6, 16})},
    };
}

// Codes of every shape that the table building takes a way of its own for:
// all lengths equal, every symbol with a code, many symbols of one length
// for each run of entries, the longest code at the main table's bits and
// past it, incomplete codes, the pre-code's codes in its subtable, and
// zero lengths sent in runs of every kind. Each block decodes as the
// reference decodes it, behind a block of other shapes, with few codes
// (no pair table) and with many.
TEST(StaticHuffmanDecoder, BlocksOfEveryCodeShapeDecodeAsTheReferenceDoes)
{
    uint32_t random = 11;
    for (const shaped_block& shape : code_shapes()) {
        SCOPED_TRACE(shape.name);
        const shaped_block before = {"", shape.method, {{'a', 1}, {match_3, 2}, {match_3 + 9, 2}}, {{0, 1}, {3, 1}}};
        expect_shape_after_decodes_as_reference(before, 3000, shape, {40, 20000, 3}, random, 3);
    }
}

TEST(StaticHuffmanDecoder, AMemberOfSizeZeroReadsNothing)
{
    bytes data = {0xFF, 0xFF};
    decode_outcome outcome = decode_member(data, 0, static_huffman_method::lh5);
    EXPECT_EQ(outcome.status, static_huffman_status::complete);
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(outcome.left_at, 0u);
}

// A member's window starts as spaces, also in a decoder whose last member
// was long enough to slide its line (moving its own last bytes to the
// line's front) or short enough to leave the front as the member before it
// found it; each member of a method with a larger window finds spaces too.
// A whole member through `decoder`, which must complete it.
bytes complete_member(static_huffman_decoder& decoder, const bytes& data, uint32_t original_size,
                      static_huffman_method method)
{
    byte_source source = span_source(data);
    static_huffman_start(decoder, source, method, original_size);
    bytes out;
    for (decode_step step; (step = static_huffman_produce(decoder, decode_amount::block)).made > 0;)
        out.insert(out.end(), step.bytes, step.bytes + step.made);
    EXPECT_EQ(static_huffman_result(decoder), static_huffman_status::complete);
    return out;
}

// A 3-byte match from 2 back, then "A": "   A" where the window holds
// spaces.
bytes reaching_back(static_huffman_method method)
{
    bit_writer out;
    put_header(out, method, 2);
    out.put(0b11, 2);   // a match of 3
    out.put(0b1, 1);    // position 1: 2 back
    out.put(0b0, 1);    // A
    return out.finish();
}
const bytes spaces_then_a = {' ', ' ', ' ', 'A'};

TEST(StaticHuffmanDecoder, EachMemberStartsFromSpacesAfterAnyMemberBefore)
{
    auto decoder = std::make_unique<static_huffman_decoder>();
    auto decode = [&](const bytes& data, uint32_t original_size, static_huffman_method method) {
        return complete_member(*decoder, data, original_size, method);
    };
    const bytes long_text(3 * line_bytes / 2, 'Z');
    for (static_huffman_method first : all_methods) {
        for (static_huffman_method second : all_methods) {
            SCOPED_TRACE(std::string(method_names[int(first)]) + " then " + method_names[int(second)]);
            EXPECT_TRUE(decode(literal_static_huffman_data(long_text, first), uint32_t(long_text.size()), first) ==
                        long_text);
            EXPECT_TRUE(decode(reaching_back(second), 4, second) == spaces_then_a) << "after a long member";
            EXPECT_TRUE(decode(reaching_back(second), 4, second) == spaces_then_a) << "after a short member";
        }
    }
}

// A member of a method's window size made of 256-byte matches from the
// farthest distance, which gives back the window as the member found it.
bytes whole_window_back(static_huffman_method method)
{
    static_huffman_sizes sizes = static_huffman_method_sizes(method);
    // The position symbol p of the farthest distances, 2^(p-1) and p - 1 bits
    // more: with all of them ones, the window's size back.
    const unsigned farthest = unsigned(std::countr_zero(sizes.window_bytes));
    std::vector<uint8_t> positions(farthest + 1, 0);
    positions[0] = positions[farthest] = 1;   // "0" 1 back, "1" the farthest
    bit_writer out;
    put_pre_and_literals(out, sizes.window_bytes / longest_match,
                         literal_lengths({{'A', 1}, {literal_length_codes - 1, 1}}));
    put_positions(out, method, positions);
    for (uint32_t i = 0; i < sizes.window_bytes / longest_match; ++i) {
        out.put(0b1, 1);   // a match of 256
        out.put(0b1, 1);   // from the farthest position, its extra bits all ones
        out.put((1u << (farthest - 1)) - 1, farthest - 1);
    }
    return out.finish();
}

// Short members of methods of other windows, one after the other and no
// slide between them, each write where another's window lies: a member
// that reads its whole window back finds spaces throughout, after a
// member of any method that wrote past a smaller window, or into its own.
TEST(StaticHuffmanDecoder, EachMemberFindsItsWholeWindowOfSpacesAfterShortMembers)
{
    auto decoder = std::make_unique<static_huffman_decoder>();
    for (static_huffman_method method : all_methods) {
        const uint32_t window = static_huffman_method_sizes(method).window_bytes;
        const bytes spaces(window, ' ');
        const bytes window_back = whole_window_back(method);
        for (static_huffman_method between : all_methods) {
            SCOPED_TRACE(std::string(method_names[int(method)]) + " around " + method_names[int(between)]);
            EXPECT_TRUE(complete_member(*decoder, window_back, window, method) == spaces) << "before";
            EXPECT_TRUE(complete_member(*decoder, reaching_back(between), 4, between) == spaces_then_a);
            EXPECT_TRUE(complete_member(*decoder, window_back, window, method) == spaces) << "after";
        }
    }
}

}   // namespace
