// The viewer's cursor over a member against a byte at a time taken from the
// decoder's showing, on the independent archiver's members of every method:
// whole, cut, read to the end or given up early, from memory and from a source refilled in pieces.
// A member read through the cursor must hand out the same bytes and leave
// the same end behind (data ended, damage, where the input stands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/member_cursor.h"
#include "decoder/member_decoder.h"
#include "tests/support/chunked_source.h"
#include "tests/support/decoder_input.h"
#include "tests/support/fixture_members.h"
#include "tests/support/scratch.h"

namespace {

struct read_outcome {
    bytes out;
    bool ended = false;
    bool damaged = false;
    uint64_t stream_position = 0;
    std::optional<lh1_window_tail> tail;   // what the next -lh1- member finds
    bool operator==(const read_outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const read_outcome& o)
{
    os << o.out.size() << " bytes, ended " << o.ended << ", damaged " << o.damaged << ", stream at "
       << o.stream_position;
    if (o.tail)
        os << ", window tail from " << int(o.tail->bytes[0]);
    return os;
}

struct read_case {
    bytes data;              // the member's data, perhaps cut
    uint32_t size = 0;       // its original size
    uint32_t limit = 0;      // bytes the reader takes at most
    std::size_t chunk = 0;   // 0: from memory; else the source's refill size
    bool by_cursor = false;
    bool put_back = false;    // the first bytes read, put back and read again
    bool by_blocks = false;   // a block at a time, as extraction reads
};

read_outcome read_member(const read_case& c, member_method method)
{
    chunked_source chunked;
    byte_source memory = span_source(c.data);
    byte_source* source = &memory;
    if (c.chunk != 0) {
        chunked_source_start(chunked, c.data, c.chunk);
        source = &chunked.source;
    }
    auto decoder = std::make_unique<member_decoder>();
    EXPECT_TRUE(member_decoder_start(*decoder, method, *source, c.size, decoder_carry{}));
    read_outcome o;
    if (c.by_cursor) {
        member_cursor cursor = member_cursor_over(*decoder);
        bytes first;
        if (c.put_back) {
            for (int16_t b;
                 first.size() < std::min<uint32_t>(c.limit, 130) && (b = member_cursor_next(cursor)) != -1;)
                first.push_back(uint8_t(b));
            member_cursor_put_back(cursor, first);
        }
        for (int16_t b; o.out.size() < c.limit && (b = member_cursor_next(cursor)) != -1;)
            o.out.push_back(uint8_t(b));
        member_cursor_close(cursor);
    } else if (c.by_blocks) {
        const uint8_t* block = nullptr;
        for (uint32_t n; o.out.size() < c.limit && (n = member_decoder_block(*decoder, &block)) > 0;)
            o.out.insert(o.out.end(), block, block + n);
    } else {
        for (int16_t b; o.out.size() < c.limit && (b = next_member_byte(*decoder)) != -1;)
            o.out.push_back(uint8_t(b));
    }
    o.ended = member_decoder_data_ended(*decoder);
    o.damaged = member_decoder_damaged(*decoder);
    member_decode_end end = member_decoder_finish(*decoder);
    o.stream_position = end.stream_position;
    o.tail = end.lh1_tail;
    return o;
}

TEST(MemberCursor, ReadsAsTheBytePathDoesForEveryMethodCutOrWholeAndGivenUpAnywhere)
{
    for (const level0_method_fixture& fixture : level0_method_fixtures) {
        std::vector<level0_member> members = level0_members(read_file(fixture_path(fixture.file)));
        ASSERT_FALSE(members.empty()) << fixture.file;
        const level0_member& member = members.back();
        bytes plain = fixture_plain_file(member.name);
        std::size_t whole = member.data.size();
        for (std::size_t cut : {whole, whole - 1, whole / 2, whole / 7, std::size_t(3)}) {
            for (uint32_t limit : {member.original_size, member.original_size / 3, 2000u, 129u, 1u}) {
                for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(61)}) {
                    read_case c{bytes(member.data.begin(), member.data.begin() + long(cut)),
                                member.original_size, limit, chunk};
                    SCOPED_TRACE(std::string(fixture.file) + " cut " + std::to_string(cut) + " limit " +
                                 std::to_string(limit) + " chunk " + std::to_string(chunk));
                    read_outcome by_bytes = read_member(c, fixture.method);
                    if (cut == whole && limit == member.original_size) {
                        ASSERT_TRUE(by_bytes.out == plain);
                    }
                    c.by_cursor = true;
                    ASSERT_EQ(read_member(c, fixture.method), by_bytes);
                    c.put_back = true;
                    ASSERT_EQ(read_member(c, fixture.method), by_bytes);
                }
            }
        }
    }
}

// A reader that gives up after k bytes of an -lh1- member, a byte at a time
// or through the cursor, leaves it as a member of k bytes read to its end by
// blocks does: the same bytes, the input standing after the symbol that made
// the k-th byte, and the window that the next member finds. A least step
// decodes on through the bytes already read, and the member's finish gives
// back the symbols past the reader's last byte; the sizes tried end at every
// symbol of the first steps and at some of every later one, in memory and
// in sources refilled in pieces.
TEST(MemberCursor, AnLh1MemberGivenUpAfterAnyByteEndsAsAMemberOfThatSize)
{
    std::vector<level0_member> members = level0_members(read_file(fixture_path("1-0.lzh")));
    ASSERT_EQ(members.size(), 2u);   // text, and binary bytes that code mostly as literals
    for (const level0_member& member : members) {
        for (std::size_t chunk : {std::size_t(0), std::size_t(61), std::size_t(1)}) {
            uint32_t every_byte_up_to = chunk == 1 ? 700 : 2500;
            for (uint32_t k = 1; k <= member.original_size; k += k < every_byte_up_to ? 1 : 997) {
                SCOPED_TRACE(member.name + " given up after " + std::to_string(k) + " chunk " +
                             std::to_string(chunk));
                read_case shorter{member.data, k, k, chunk};
                shorter.by_blocks = true;
                read_outcome expected = read_member(shorter, member_method::lh1);
                ASSERT_EQ(expected.out.size(), k);
                read_case given_up{member.data, member.original_size, k, chunk};
                ASSERT_EQ(read_member(given_up, member_method::lh1), expected);
                given_up.by_cursor = true;
                ASSERT_EQ(read_member(given_up, member_method::lh1), expected);
            }
        }
    }
}

// A member's end is -1 on every call after the first, through the cursor
// as a byte at a time, and a closed cursor hands out no byte twice.
TEST(MemberCursor, StaysOverAndResumesWhereItWasClosed)
{
    std::vector<level0_member> members = level0_members(read_file(fixture_path("5-0.lzh")));
    ASSERT_FALSE(members.empty());
    const level0_member& member = members.front();
    bytes plain = fixture_plain_file(member.name);
    byte_source source = span_source(member.data);
    auto decoder = std::make_unique<member_decoder>();
    ASSERT_TRUE(
        member_decoder_start(*decoder, member_method::lh5, source, member.original_size, decoder_carry{}));
    bytes out;
    member_cursor cursor = member_cursor_over(*decoder);
    for (int i = 0; i < 1000; ++i)
        out.push_back(uint8_t(member_cursor_next(cursor)));
    member_cursor_close(cursor);
    for (int i = 0; i < 10; ++i)
        out.push_back(uint8_t(next_member_byte(*decoder)));
    cursor = member_cursor_over(*decoder);
    for (int16_t b; (b = member_cursor_next(cursor)) != -1;)
        out.push_back(uint8_t(b));
    EXPECT_EQ(member_cursor_next(cursor), -1);
    EXPECT_EQ(member_cursor_next(cursor), -1);
    member_cursor_close(cursor);
    EXPECT_EQ(next_member_byte(*decoder), -1);
    EXPECT_TRUE(out == plain);
}

}   // namespace
