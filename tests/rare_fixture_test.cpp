// The real archive of each rare method: its one member decodes from memory
// and from a source refilled in small pieces to the bytes of its plain
// file, with the header's CRC-16, and the decoder leaves the input where
// the member's data ends.
#include "archive/crc16.h"
#include "archive/header_levels.h"
#include "decoder/static_huffman_decoder.h"
#include "tests/support/chunked_source.h"
#include "tests/support/rare_decode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Decodes the real archives inside the test program, with the header parsed from each one
// supplying the method, sizes and CRC to check against. Five archives go through one parameterised
// test that repeats the decoding for several refill sizes and output amounts. The -lhx- archive
// has tests of its own, which drive a static_huffman_decoder directly because they look at its
// window and at its reuse from one member to the next. There the order is start, produce until
// nothing more comes, then ask for the result.
struct rare_fixture {
    const char* archive;
    // Names the file under plain/ and is also the name the header must give.
    const char* plain;
    // The header level expected; 0 also turns on the check of where the data starts.
    uint8_t level;
};

constexpr rare_fixture rare_fixtures[] = {
    {"pm1.pma", "COPYING.TXT", 0}, {"pm2.pma", "GPL-2.", 0}, {"pm2-comment.pma", "HELLO.TXT", 0},
    {"lh2.lzh", "LICENSE.MIT", 2}, {"lh3.lzh", "LICENSE.MIT", 2},
};

std::string rare_path(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/rare/" + name;
}

class RareFixtureMember : public ::testing::TestWithParam<rare_fixture> {};

TEST_P(RareFixtureMember, DecodesToThePlainFileWithItsCrc)
{
    const rare_fixture& f = GetParam();
    const bytes archive = read_file(rare_path(f.archive));
    const bytes plain = read_file(rare_path(std::string("plain/") + f.plain));
    header_extent extent = header_extent_of(archive);
    ASSERT_EQ(extent.state, header_state::complete);
    member_header header = parse_header(std::span(archive).first(extent.length));
    EXPECT_EQ(header.level, f.level);
    EXPECT_EQ(header.name, f.plain);
    // A -pm header's comment after the CRC is not part of the data: the
    // data starts at the header's size byte + 2.
    const uint64_t data_offset = header.data_offset;
    // The size byte leaves out itself and the checksum byte after it, hence the 2: pm1.pma has its
    // data at 35, so its size byte is 33. A level 2 header starts with a two-byte total size, so
    // the sum would not hold there.
    if (f.level == 0) {
        EXPECT_EQ(data_offset, uint64_t(archive[0]) + 2);
    }
    // The plain file's size is what the decoder is told to produce, so it has to agree with the
    // header first.
    ASSERT_EQ(uint64_t(header.original_size), plain.size());
    const uint64_t data_end = data_offset + uint64_t(header.packed_size);
    // The span below is built from a bare pointer and a length and checks nothing itself.
    ASSERT_LE(data_end, archive.size());
    std::span<const uint8_t> data(archive.data() + data_offset, std::size_t(header.packed_size));
    // Pieces of one byte make codes longer than eight bits straddle a refill, and 7 and 300 move
    // the refills to other places in the stream.
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(300)}) {
        for (decode_amount amount : {decode_amount::block, decode_amount::least}) {
            SCOPED_TRACE("refilled by " + std::to_string(chunk) +
                         (amount == decode_amount::block ? ", by blocks" : ", a byte at a time"));
            rare_run run = rare_decode(rare_method_named(header.method_name), data, plain.size(), chunk, amount);
            EXPECT_EQ(run.status, decode_status::complete);
            EXPECT_EQ(run.output, plain);
            EXPECT_EQ(crc16_update(0, run.output.data(), run.output.size()), header.crc);
            // The data ends within the last byte's bits: the decoder stops there.
            EXPECT_EQ(run.finish, uint64_t(header.packed_size));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RareFixtureMember, ::testing::ValuesIn(rare_fixtures),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // the names must differ: pm2-comment.pma becomes pm2_comment_pma.
                             std::string name = info.param.archive;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

// The member's data in its archive, found from its header.
struct located_member {
    member_header header;
    // A view into the archive's bytes, not a copy.
    std::span<const uint8_t> data;
};

// The result points into `archive`, so the caller must keep those bytes for as long as it uses the
// data; the tests hold each archive in a local variable.
located_member locate_member(const bytes& archive)
{
    header_extent extent = header_extent_of(archive);
    EXPECT_EQ(extent.state, header_state::complete);
    // The data stays empty at first, since its place is known only once the header is parsed.
    located_member m{parse_header(std::span(archive).first(extent.length)), {}};
    EXPECT_LE(m.header.data_offset + uint64_t(m.header.packed_size), archive.size());
    m.data = std::span(archive).subspan(m.header.data_offset, std::size_t(m.header.packed_size));
    return m;
}

bytes decode_static_huffman(static_huffman_decoder& d, byte_source& source, static_huffman_method method,
                            uint64_t size)
{
    // Starts the decoder afresh for a member of `size` bytes, so one decoder can take several
    // members in turn.
    static_huffman_start(d, source, method, size);
    bytes out;
    // A step that makes no bytes ends the loop, whether the member is complete or has failed; the
    // caller learns which from static_huffman_result.
    for (decode_step step = static_huffman_produce(d, decode_amount::block); step.made != 0;
         step = static_huffman_produce(d, decode_amount::block))
        out.insert(out.end(), step.bytes, step.bytes + step.made);
    return out;
}

TEST(RareFixture, LhxDecodesWithItsHalfMegabyteWindow)
{
    const bytes archive = read_file(rare_path("lhx.lzh"));
    const bytes plain = read_file(rare_path("plain/GPL-2"));
    located_member m = locate_member(archive);
    EXPECT_EQ(m.header.method_name, "-lhx-");
    auto method = static_huffman_method_named(m.header.method_name);
    ASSERT_TRUE(method.has_value());
    // One decoder serves all three rounds, so the second and third also show that starting a
    // member clears what the one before left behind.
    auto decoder = std::make_unique<static_huffman_decoder>();
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(13)}) {
        SCOPED_TRACE("refilled by " + std::to_string(chunk));
        auto chunked = std::make_unique<chunked_source>();
        byte_source memory = span_source(m.data);
        if (chunk > 0)
            chunked_source_start(*chunked, m.data, chunk);
        // A piece size of 0 reads straight from memory, and the chunked source is then left
        // unstarted.
        byte_source& source = chunk > 0 ? chunked->source : memory;
        bytes out = decode_static_huffman(*decoder, source, *method, plain.size());
        EXPECT_EQ(static_huffman_result(*decoder), static_huffman_status::complete);
        EXPECT_EQ(out, plain);
        EXPECT_EQ(crc16_update(0, out.data(), out.size()), m.header.crc);
        EXPECT_EQ(static_huffman_finish(*decoder), uint64_t(m.header.packed_size));
    }
}

// The large window is allocated by the first -lhx- member only, and an
// -lh5- member after it decodes in the decoder's own line again.
TEST(RareFixture, OnlyLhxMembersAllocateTheLargeWindow)
{
    const bytes lh5_archive = read_file(std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/lzh/5-2.lzh");
    const bytes lhx_archive = read_file(rare_path("lhx.lzh"));
    located_member lh5 = locate_member(lh5_archive);
    located_member lhx = locate_member(lhx_archive);
    auto decoder = std::make_unique<static_huffman_decoder>();
    byte_source first = span_source(lh5.data);
    // The output is dropped: this first member is here for its status and for the window it must
    // not allocate.
    decode_static_huffman(*decoder, first, static_huffman_method::lh5, uint64_t(lh5.header.original_size));
    EXPECT_EQ(static_huffman_result(*decoder), static_huffman_status::complete);
    // This has to be checked before the -lhx- member is decoded, as the pointer is set from then
    // on.
    EXPECT_EQ(decoder->large_line, nullptr);
    byte_source second = span_source(lhx.data);
    decode_static_huffman(*decoder, second, static_huffman_method::lhx, uint64_t(lhx.header.original_size));
    EXPECT_NE(decoder->large_line, nullptr);
    // The first source has been read to its end, so the same data needs a new one.
    byte_source third = span_source(lh5.data);
    bytes again = decode_static_huffman(*decoder, third, static_huffman_method::lh5, uint64_t(lh5.header.original_size));
    EXPECT_EQ(static_huffman_result(*decoder), static_huffman_status::complete);
    // No plain file is read for this member, so the header's CRC shows that its bytes are right.
    EXPECT_EQ(crc16_update(0, again.data(), again.size()), lh5.header.crc);
}

}  // namespace
