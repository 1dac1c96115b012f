// The static-Huffman methods -lh4- to -lh7-: the plain reference decoder and
// the program's decoder on the independent fixtures' members.
#include "archive/crc16.h"
#include "decoder/static_huffman_format.h"
#include "tests/support/fixture_members.h"
#include "tests/support/reference_lhx_decoder.h"

#include <gtest/gtest.h>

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

TEST(ReferenceDecoder, DecodesEveryFixtureMemberToItsPlainFile)
{
    for (const fixture_archive& archive : fixture_archives) {
        std::vector<level0_member> members = level0_members(read_file(fixture_path(archive.file)));
        ASSERT_EQ(members.size(), 2u) << archive.file;
        for (const level0_member& member : members) {
            SCOPED_TRACE(std::string(archive.file) + " " + member.name);
            EXPECT_EQ(static_huffman_method_named(member.method), archive.method);
            reference_lhx_result result = reference_lhx_decode(member.data, member.original_size, archive.method);
            EXPECT_EQ(result.status, static_huffman_status::complete);
            EXPECT_EQ(result.bytes, fixture_plain_file(member.name));
            EXPECT_EQ(crc16_update(0, result.bytes.data(), result.bytes.size()), member.crc);
            // The last code ends in the data's last byte.
            EXPECT_EQ((result.bits_used + 7) / 8, member.data.size());
        }
    }
}

}   // namespace
