// The real archive of each rare method: its one member decodes from memory
// and from a source refilled in small pieces to the bytes of its plain
// file, with the header's CRC-16, and the decoder leaves the input where
// the member's data ends.
#include "archive/crc16.h"
#include "archive/header_levels.h"
#include "tests/support/rare_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct rare_fixture {
    const char* archive;
    const char* plain;
    uint8_t level;
};

constexpr rare_fixture rare_fixtures[] = {
    {"pm1.pma", "COPYING.TXT", 0}, {"pm2.pma", "GPL-2.", 0}, {"pm2-comment.pma", "HELLO.TXT", 0},
    {"lh3.lzh", "LICENSE.MIT", 2},
};

std::string rare_path(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/rare/" + name;
}

class rare_fixture_test : public ::testing::TestWithParam<rare_fixture> {};

TEST_P(rare_fixture_test, decodes_to_the_plain_file_with_its_crc)
{
    const rare_fixture& f = GetParam();
    const bytes archive = read_file(rare_path(f.archive));
    const bytes plain = read_file(rare_path(std::string("plain/") + f.plain));
    header_extent extent = header_extent_of(archive);
    ASSERT_EQ(extent.state, header_state::complete);
    member_header header = parse_header(std::span(archive).first(extent.length));
    EXPECT_EQ(header.level, f.level);
    EXPECT_EQ(header.name, f.plain);
    // A PMarc header's comment after the CRC is not part of the data: the
    // data starts at the header's size byte + 2.
    uint64_t data_offset = header.data_offset;
    if (f.level == 0)
        data_offset = uint64_t(archive[0]) + 2;
    ASSERT_EQ(uint64_t(header.original_size), plain.size());
    const uint64_t data_end = data_offset + uint64_t(header.packed_size);
    ASSERT_LE(data_end, archive.size());
    std::span<const uint8_t> data(archive.data() + data_offset, std::size_t(header.packed_size));
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(300)}) {
        SCOPED_TRACE("refilled by " + std::to_string(chunk));
        rare_run run = rare_decode(rare_method_named(header.method), data, plain.size(), chunk);
        EXPECT_EQ(run.status, rare_status::done);
        EXPECT_EQ(run.output, plain);
        EXPECT_EQ(crc16_update(0, run.output.data(), run.output.size()), header.crc);
        // The data ends within the last byte's bits: the decoder stops there.
        EXPECT_EQ(run.finish, uint64_t(header.packed_size));
    }
}

INSTANTIATE_TEST_SUITE_P(fixtures, rare_fixture_test, ::testing::ValuesIn(rare_fixtures),
                         [](const auto& info) {
                             std::string name = info.param.archive;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
