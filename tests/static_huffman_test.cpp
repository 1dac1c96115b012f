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
                                                 static_huffman_method::lh6, static_huffman_method::lh7};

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

// The whole member by blocks (or by bytes), from memory or through a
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
    if (by_bytes) {
        for (int c; (c = static_huffman_next(decoder)) != -1;)
            outcome.out.push_back(uint8_t(c));
        EXPECT_EQ(static_huffman_next(decoder), -1) << "a member stays over";
    } else {
        const uint8_t* block;
        for (uint32_t n; (n = static_huffman_block(decoder, &block)) > 0;) {
            EXPECT_LE(outcome.out.size() + n, original_size);
            outcome.out.insert(outcome.out.end(), block, block + n);
        }
        EXPECT_EQ(static_huffman_block(decoder, &block), 0u) << "a member stays over";
    }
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

// Two decoders, each with its own source, taking turns a block or a byte at
// a time: nothing of one member's state lives outside its decoder.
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
            const uint8_t* block;
            uint32_t n = static_huffman_block(*first, &block);
            text_out.insert(text_out.end(), block, block + n);
            text_over = n == 0;
        }
        for (int k = 0; k < 5000 && !binary_over; ++k) {
            int c = static_huffman_next(*second);
            binary_over = c < 0;
            if (c >= 0)
                binary_out.push_back(uint8_t(c));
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
            SCOPED_TRACE("method " + std::to_string(int(method) + 4) + " seed " + std::to_string(seed));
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
                SCOPED_TRACE("method " + std::to_string(int(method) + 4) + " seed " + std::to_string(seed) +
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

TEST(StaticHuffmanDecoder, AMemberOfSizeZeroReadsNothing)
{
    bytes data = {0xFF, 0xFF};
    decode_outcome outcome = decode_member(data, 0, static_huffman_method::lh5);
    EXPECT_EQ(outcome.status, static_huffman_status::complete);
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(outcome.left_at, 0u);
}

}   // namespace
