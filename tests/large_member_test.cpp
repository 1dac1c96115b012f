// Members of 4 GiB and more, as extension 0x42's 64-bit sizes give them,
// without 4 GiB on disk or in memory: a byte source that makes a stored
// member's bytes as they are asked for, and the independent archiver's
// members of every method under a size 4 GiB larger than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/lh1_decoder.h"
#include "decoder/member_decoder.h"
#include "tests/support/fixture_members.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint64_t four_gib = uint64_t(1) << 32;

// Bytes made on demand: byte i of the stream is pattern[i % 251], a prime
// period, so that no block boundary of a power of two lines up with it. The
// stream ends after `length` bytes.
struct made_bytes {
    byte_source source;
    uint64_t length = 0;
    uint64_t given = 0;
    std::array<uint8_t, 251> pattern{};
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);
};

uint8_t made_byte(const made_bytes& made, uint64_t i)
{
    return made.pattern[i % made.pattern.size()];
}

bool refill_made(byte_source& source)
{
    made_bytes& made = *static_cast<made_bytes*>(source.reader);
    std::size_t kept = std::size_t(source.end - source.next);
    std::memmove(made.buffer.data(), source.next, kept);
    source.offset += uint64_t(source.next - source.origin);
    std::size_t added = std::size_t(std::min<uint64_t>(made.buffer.size() - kept, made.length - made.given));
    uint8_t* out = made.buffer.data() + kept;
    for (std::size_t done = 0; done < added;) {
        std::size_t phase = std::size_t((made.given + done) % made.pattern.size());
        std::size_t piece = std::min(added - done, made.pattern.size() - phase);
        std::memcpy(out + done, made.pattern.data() + phase, piece);
        done += piece;
    }
    made.given += added;
    source.origin = source.next = made.buffer.data();
    source.end = made.buffer.data() + kept + added;
    return added > 0;
}

void made_bytes_start(made_bytes& made, uint64_t length)
{
    made.length = length;
    for (std::size_t i = 0; i < made.pattern.size(); ++i)
        made.pattern[i] = uint8_t(i * 37 + 11);
    made.source.next = made.source.end = made.source.origin = made.buffer.data();
    made.source.refill = refill_made;
    made.source.reader = &made;
}

// A stored member of 4 GiB and a few bytes more, by blocks: every byte
// comes out, the last ones those of their offsets past 4 GiB, and the
// member is complete, not cut short.
TEST(LargeMember, StoredMemberPastFourGibDecodesWhole)
{
    for (uint64_t size : {four_gib + 3, four_gib + 1000003}) {
        SCOPED_TRACE(std::to_string(size));
        made_bytes made;
        made_bytes_start(made, size + 17);   // the next header's bytes behind
        auto decoder = std::make_unique<member_decoder>();
        ASSERT_TRUE(
            member_decoder_start(*decoder, member_method::stored, made.source, size, decoder_carry{}));
        uint64_t out = 0;
        bool bytes_right = true;
        const uint8_t* block;
        for (uint32_t n; (n = member_decoder_block(*decoder, &block)) > 0; out += n) {
            // The first and last bytes of each block stand for it.
            bytes_right = bytes_right && block[0] == made_byte(made, out) &&
                          block[n - 1] == made_byte(made, out + n - 1);
        }
        EXPECT_EQ(out, size);
        EXPECT_TRUE(bytes_right);
        EXPECT_FALSE(member_decoder_data_ended(*decoder));
        EXPECT_EQ(member_decoder_block(*decoder, &block), 0u);
        EXPECT_EQ(member_decoder_finish(*decoder).stream_position, size);
    }
}

// The same member cut inside its last bytes past 4 GiB ends short there,
// with every byte it held handed out.
TEST(LargeMember, StoredMemberCutPastFourGibEndsShortThere)
{
    made_bytes made;
    uint64_t held = four_gib + 5;
    made_bytes_start(made, held);
    auto decoder = std::make_unique<member_decoder>();
    ASSERT_TRUE(
        member_decoder_start(*decoder, member_method::stored, made.source, four_gib + 900, decoder_carry{}));
    uint64_t out = 0;
    const uint8_t* block;
    for (uint32_t n; (n = member_decoder_block(*decoder, &block)) > 0;)
        out += n;
    EXPECT_EQ(out, held);
    EXPECT_TRUE(member_decoder_data_ended(*decoder));
}

// A member whose size is 4 GiB more than its data holds decodes all of its
// data and then stops short (its data ended, or what follows it is no
// stream of its method), never complete at the size's low 32 bits.
TEST(LargeMember, SizeFourGibPastTheDataIsNotTakenModuloFourGib)
{
    for (const level0_method_fixture& fixture : level0_method_fixtures) {
        SCOPED_TRACE(fixture.file);
        std::vector<level0_member> members = level0_members(read_file(fixture_path(fixture.file)));
        ASSERT_FALSE(members.empty());
        const level0_member& member = members.front();
        bytes plain = fixture_plain_file(member.name);
        byte_source source = span_source(member.data);
        auto decoder = std::make_unique<member_decoder>();
        ASSERT_TRUE(member_decoder_start(*decoder, fixture.method, source, four_gib + member.original_size,
                                         decoder_carry{}));
        bytes out;
        const uint8_t* block;
        for (uint32_t n; (n = member_decoder_block(*decoder, &block)) > 0 && out.size() < 2 * plain.size();)
            out.insert(out.end(), block, block + n);
        ASSERT_GE(out.size(), plain.size());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
        EXPECT_LT(out.size(), 2 * plain.size()) << "the member goes on past its data";
        EXPECT_TRUE(member_decoder_data_ended(*decoder) || member_decoder_damaged(*decoder));
    }
}

// The -lh1- counts near 4 GiB: a member whose bytes so far stand just below
// 2^32 when a long match crosses it hands out exactly the rest of its size.
// The counts are set as a member of that length would have left them.
TEST(LargeMember, Lh1CountsCrossFourGibInsideAMatch)
{
    std::vector<level0_member> members = level0_members(read_file(fixture_path("1-0.lzh")));
    ASSERT_FALSE(members.empty());
    const level0_member& member = members.front();
    bytes plain = fixture_plain_file(member.name);
    for (uint64_t before : {four_gib - 1, four_gib - 7, four_gib - 59, four_gib}) {
        SCOPED_TRACE(std::to_string(before));
        byte_source source = span_source(member.data);
        auto decoder = std::make_unique<lh1_decoder>();
        lh1_start(*decoder, source, before + member.original_size, lh1_window_tail{});
        decoder->decoded_count = decoder->produced_count = before;
        bytes out;
        decode_step step{};
        while ((step = lh1_produce(*decoder, decode_amount::block)).made > 0 && out.size() <= plain.size())
            out.insert(out.end(), step.bytes, step.bytes + step.made);
        EXPECT_TRUE(out == plain);
        EXPECT_EQ(step.status, decode_status::complete);
        EXPECT_EQ(decoder->produced_count, before + member.original_size);
        EXPECT_EQ(lh1_produce(*decoder, decode_amount::least).made, 0u);
    }
}

}   // namespace
