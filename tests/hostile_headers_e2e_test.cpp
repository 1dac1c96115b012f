// Headers built to hurt the walk, end to end: a level-3 header with a
// million extended headers, one that claims 4 GiB, and 64-bit sizes that no
// member can have or that would wrap the offset of the next header. Each
// runs the built kavrel with a time limit and checks its output and status.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

class HostileHeadersE2e : public scratch_dir_test {
protected:
    run_result kavrel(const std::vector<std::string>& args, run_options options = {}) const
    {
        options.time_limit_s = 10;
        run_result r = run_program(KAVREL_BINARY, args, dir, options);
        EXPECT_FALSE(r.timed_out) << ::testing::PrintToString(args);
        return r;
    }
};

const std::string invalid = "  invalid file header -- skipping remainder of file\n";
const std::string eof = "  unexpected eof\n";

raw_member stored_member(uint8_t level, const std::string& name, const std::string& data)
{
    raw_member m;
    m.level = level;
    m.name = name;
    m.data = to_bytes(data);
    return m;
}

// Extension 0x42: the packed and the original size, 64 bits each.
raw_extension large_sizes(uint64_t packed, uint64_t original)
{
    bytes data;
    for (uint64_t value : {packed, original})
        for (int i = 0; i < 8; ++i)
            data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return {0x42, data, std::nullopt};
}

}   // namespace

// Extended headers are walked once each: a walk that went back to the
// first one for every next one took 20 minutes over a million of them (and
// 10 s over 100,000 at level 1), far past the time limit.
TEST_F(HostileHeadersE2e, ManyExtendedHeadersListAtOnce)
{
    struct many_case {
        uint8_t level;
        std::size_t extensions;
    };
    const many_case cases[] = {
        {3, 1000000},   // 5 MB of 5-byte extensions
        {2, 13000},     // as many as a 16-bit total holds
        {1, 200000},    // 3-byte extensions counted by the skip size
    };
    for (const many_case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        raw_member m = stored_member(c.level, "MANY.TXT", "many");
        m.extensions.assign(c.extensions, raw_extension{0x3F, {}, std::nullopt});   // empty comments
        raw_member after = stored_member(0, "AFTER.TXT", "after");
        archive("MANY.LZH", raw_archive({m, after}));
        run_result r = kavrel({"-m", "MANY"});
        EXPECT_EQ(r.out, "MANY.TXT\nAFTER.TXT\n");
        EXPECT_EQ(r.status, 0);
        run_result p = kavrel({"-p", "MANY", "MANY.TXT"});
        EXPECT_EQ(p.out, "many");
        EXPECT_EQ(p.status, 0);
    }
}

// A level-3 header whose total size and one comment extension claim 4 GiB,
// in a sparse file that really is that long: the header is longer than the
// 16 MiB the walk takes, so it is invalid, and the walk reads none of it
// into memory (it took 4.2 GB and ended in bad_alloc under a 1 GiB limit).
TEST_F(HostileHeadersE2e, HeaderOfFourGibIsInvalidAndNeverHeld)
{
    const uint64_t total = 0xFFFFFFF0;
    raw_member m = stored_member(3, "BIG.TXT", "");
    m.crc_extension = false;
    m.name.clear();
    m.header_size = static_cast<int>(total);   // its low 32 bits are written as the total
    // The comment runs to the total, through the file's hole.
    m.extensions = {{0x3F, {}, total - 32}};
    archive("BIG.LZH", raw_member_bytes(m));
    std::filesystem::resize_file(path("BIG.LZH"), total + 16);

    run_options limited;
#if !defined(__SANITIZE_ADDRESS__)
    limited.memory_limit = 1LL << 30;   // the sanitizer's shadow memory needs far more address space
#endif
    for (const char* option : {"-v", "-x", "-p"}) {
        run_result r = kavrel({option, "BIG"}, limited);
        std::string expected_out = std::string(option) == "-p" ? "" : invalid;
        EXPECT_EQ(r.out, expected_out) << option;
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.signal_number, 0) << option;
    }
    EXPECT_FALSE(std::filesystem::exists(path("BIG.TXT")));
}

// Sizes of 64 bits in extension 0x42. An original size of 2^63 or more is
// no member's (no file is so long): the header is damaged, the walk ends
// there and counts it, and nothing is written. A packed size so large that
// the next header would lie past the end, even one that wraps 64 bits,
// cuts the archive short inside the member's data.
TEST_F(HostileHeadersE2e, SixtyFourBitSizes)
{
    struct size_case {
        const char* label;
        uint64_t packed;
        uint64_t original;
        std::string listed;    // -m
        std::string sizes;    // -v: the first line up to its sizes
        int status;
    };
    const uint64_t top = uint64_t{1} << 63;
    const size_case cases[] = {
        {"original 2^63", 3, top, invalid, invalid, 1},
        {"original 2^64 - 1", 3, UINT64_MAX, invalid, invalid, 1},
        {"packed 2^63 - 1", top - 1, 3, "S.TXT\n" + eof, "  --rw-       3 / 9223372036854775807  ", 1},
        {"packed 2^64 - 1", UINT64_MAX, 3, "S.TXT\n" + eof, "  --rw-       3 / 18446744073709551615  ", 1},
        {"original 2^63 - 1, shown unsigned", 3, top - 1, "S.TXT\nAFTER.TXT\n",
         "  --rw- 9223372036854775807 /       3  ", 0},
    };
    for (uint8_t level : {2, 3}) {
        for (const size_case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", level " + std::to_string(level));
            raw_member m = stored_member(level, "S.TXT", "abc");
            m.extensions = {large_sizes(c.packed, c.original)};
            raw_member after = stored_member(0, "AFTER.TXT", "after");
            archive("S.LZH", raw_archive({m, after}));
            run_result listed = kavrel({"-m", "S"});
            EXPECT_EQ(listed.out, c.listed);
            EXPECT_EQ(listed.status, c.status);
            run_result verbose = kavrel({"-v", "S"});
            EXPECT_EQ(verbose.out.substr(0, c.sizes.size()), c.sizes);
            if (c.original >= top) {
                run_result x = kavrel({"-x", "S"});
                EXPECT_EQ(x.out, invalid);
                EXPECT_EQ(x.status, 1);
                EXPECT_FALSE(std::filesystem::exists(path("S.TXT")));
                run_result json = kavrel({"--json", "S"});
                EXPECT_EQ(json.out, "");
                EXPECT_EQ(json.err, invalid);
                EXPECT_EQ(json.status, 1);
            }
        }
    }
}
