// Archives inside other files: after a program's bytes or a transfer's
// prefix the walk starts at the first whole header, finds a second archive
// after the first one's end byte, keeps its offsets from the file's first
// byte, reports a file with no archive in reach as it always did, and goes
// on past a damaged header at the start.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string invalid_header = "  invalid file header -- skipping remainder of file\n";

// A program's bytes as a self-extractor's are: "MZ", then bytes that hold
// what its code and texts hold: method names that are no header, a level-0
// header whose checksum does not hold, a -pm self-extractor's "-pms-"
// stub whose checksum does, and no 0 byte at 20 (a level above 3 there), so
// that the first bytes read as no header at all.
bytes program_bytes(std::size_t size, uint32_t seed)
{
    bytes program(size);
    uint32_t state = seed;
    for (uint8_t& b : program) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    program[0] = 'M';
    program[1] = 'Z';
    program[20] = 7;
    const std::string text = "LZH self-extractor -lh5- -lh1- -lz5- packed with -lh0-";
    if (size > 200 + text.size())
        std::copy(text.begin(), text.end(), program.begin() + 100);
    auto put = [&](std::size_t at, const bytes& member) {
        if (at + member.size() <= program.size())
            std::copy(member.begin(), member.end(), program.begin() + std::ptrdiff_t(at));
    };
    raw_member wrong_sum;
    wrong_sum.name = "FAKE.TXT";
    wrong_sum.data = to_bytes("not a member");
    wrong_sum.checksum = 0;
    bytes fake = raw_member_bytes(wrong_sum);
    if (fake[1] == 0)
        fake[1] = 1;
    put(400, fake);
    raw_member stub;
    stub.method = "-pms-";
    stub.name = "STUB.COM";
    stub.data = to_bytes("stub");
    put(600, raw_member_bytes(stub));
    return program;
}

raw_member stored(const std::string& name, const std::string& text, uint8_t level = 0)
{
    raw_member m;
    m.name = name;
    m.data = to_bytes(text);
    m.level = level;
    return m;
}

std::vector<nlohmann::json> json_lines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string text_at(const std::string& path)
{
    bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

class InsideFilesE2e : public scratch_dir_test {};

// An archive after programs of several sizes: one smaller than the first
// bytes the search holds, one whose header straddles them, one of 300 KB;
// at every level. Its members list, extract and keep offsets from the
// file's first byte.
TEST_F(InsideFilesE2e, ArchiveAfterAProgram)
{
    struct case_ {
        std::size_t prefix;
        uint8_t level;
    };
    for (case_ c : {case_{2048, 0}, case_{2048, 1}, case_{2048, 2}, case_{16380, 0}, case_{16390, 2},
                    case_{300000, 1}, case_{300000, 3}, case_{60, 2}}) {
        SCOPED_TRACE(std::to_string(c.prefix) + " level " + std::to_string(c.level));
        bytes members = raw_archive({stored("ONE.TXT", "the first member\n", c.level),
                                     stored("TWO.TXT", "the second\n", c.level)});
        archive("SFX.EXE", joined(program_bytes(c.prefix, uint32_t(c.prefix)), members));
        run_result listed = kavrel({"-m", "SFX.EXE"});
        EXPECT_EQ(listed.out, "ONE.TXT\nTWO.TXT\n");
        EXPECT_EQ(listed.status, 0);

        run_result json = kavrel({"--json", "SFX.EXE"});
        std::vector<nlohmann::json> lines = json_lines(json.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["header_offset"], c.prefix);
        std::size_t second = c.prefix + raw_member_bytes(stored("ONE.TXT", "the first member\n", c.level)).size();
        EXPECT_EQ(lines[1]["header_offset"], second);
        EXPECT_EQ(json.status, 0);

        run_result x = kavrel({"--overwrite=always", "-x", "SFX.EXE"});
        EXPECT_EQ(x.out, announcement("ONE.TXT", 17) + announcement("TWO.TXT", 11));
        EXPECT_EQ(x.err, "");
        EXPECT_EQ(x.status, 0);
        EXPECT_EQ(text_at(path("TWO.TXT")), "the second\n");

        // The "@" header offset counts from the file's first byte too.
        run_result pointed = kavrel({"-p", "@" + std::to_string(second) + ",-1,-1,0,T", "SFX.EXE"});
        EXPECT_EQ(pointed.out, "the second\n");
    }
}

// A program may carry two archives; the search goes on after the first
// one's end byte, over the program's bytes between them.
TEST_F(InsideFilesE2e, TwoArchivesInOneProgram)
{
    bytes usage = raw_archive({stored("USAGE.TXT", "how to run me\n", 0)});
    pack_options level_2;
    level_2.level = 2;
    pack_source real;
    real.name = "REAL.DAT";
    real.data = to_bytes(std::string(5000, 'r') + "the real archive\n");
    bytes packed = pack_archive({real}, level_2);
    bytes file = joined(joined(joined(program_bytes(3000, 1), usage), program_bytes(9000, 2)), packed);
    archive("TWO.EXE", joined(file, bytes(300, 0x1A)));
    run_result listed = kavrel({"-m", "TWO.EXE"});
    EXPECT_EQ(listed.out, "USAGE.TXT\nREAL.DAT\n");
    EXPECT_EQ(listed.status, 0);
    std::vector<nlohmann::json> lines = json_lines(kavrel({"--json", "TWO.EXE"}).out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["header_offset"], 3000);
    EXPECT_EQ(lines[1]["header_offset"], 3000 + usage.size() + 9000);
    run_result x = kavrel({"-x", "TWO.EXE"});
    EXPECT_EQ(x.out, announcement("USAGE.TXT", 14) + announcement("REAL.DAT", 5017));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("REAL.DAT")), real.data);
}

// An archive beyond the first 512 KiB is not searched for: the file reads
// as it did before there was a search, exactly as the program's bytes alone.
TEST_F(InsideFilesE2e, NoArchiveWithinReachIsReportedAsBefore)
{
    bytes program = program_bytes(600 * 1024, 3);
    archive("JUNK.EXE", joined(program, raw_archive({stored("FAR.TXT", "too far\n")})));
    archive("ALONE.EXE", program);
    for (const char* option : {"-x", "-m", "-v"}) {
        SCOPED_TRACE(option);
        run_result far = kavrel({option, "JUNK.EXE"});
        run_result alone = kavrel({option, "ALONE.EXE"});
        EXPECT_EQ(far.out, alone.out);
        EXPECT_EQ(far.status, alone.status);
        EXPECT_EQ(far.status, 1);
    }
    EXPECT_EQ(kavrel({"-x", "JUNK.EXE"}).out, invalid_header);
    EXPECT_FALSE(std::filesystem::exists(path("FAR.TXT")));
    // One byte less of program puts the archive's header within reach.
    bytes near(program.begin(), program.begin() + (512 * 1024 - 1));
    archive("NEAR.EXE", joined(near, raw_archive({stored("NEAR.TXT", "in reach\n")})));
    EXPECT_EQ(kavrel({"-m", "NEAR.EXE"}).out, "NEAR.TXT\n");
}

// A file that begins as a header would but does not hold is a damaged
// archive: the damage is reported and counted as before, and the walk goes
// on from the next whole header, so that the members after it are kept.
TEST_F(InsideFilesE2e, DamagedHeaderBeforeAGoodOne)
{
    struct case_ {
        const char* what;
        bytes damaged;
    };
    raw_member small_size = stored("LOST.TXT", "lost\n");
    small_size.header_size = 5;
    raw_member high_level = stored("LOST.TXT", "lost\n");
    high_level.level = 9;
    raw_member cut_level2 = stored("LOST.TXT", "lost\n", 2);
    cut_level2.header_size = 3;
    for (const case_& c : {case_{"size byte", raw_member_bytes(small_size)},
                           case_{"level", raw_member_bytes(high_level)},
                           case_{"level-2 total", raw_member_bytes(cut_level2)}}) {
        SCOPED_TRACE(c.what);
        bytes good = raw_archive({stored("KEPT.TXT", "kept\n"), stored("ALSO.TXT", "also\n", 1)});
        archive("DAMAGED.LZH", joined(c.damaged, good));
        run_result x = kavrel({"--overwrite=always", "-x", "DAMAGED.LZH"});
        EXPECT_EQ(x.out, invalid_header + announcement("KEPT.TXT", 5) + announcement("ALSO.TXT", 5));
        EXPECT_EQ(x.status, 1);
        EXPECT_EQ(text_at(path("ALSO.TXT")), "also\n");
        std::vector<nlohmann::json> lines = json_lines(kavrel({"--json", "DAMAGED.LZH"}).out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["header_offset"], c.damaged.size());
    }
}

// A damaged header that still reads as one (its checksum fails) whose packed
// size runs past the end of the file: it is listed and extracted as ever,
// its data ending early, and the members after it are kept.
TEST_F(InsideFilesE2e, DamagedHeaderWhoseDataRunsPastTheEnd)
{
    raw_member damaged = stored("LOST.TXT", "lost\n");
    damaged.checksum = 0;
    damaged.packed_size = 1000000;
    damaged.original_size = 1000000;
    bytes file = joined(raw_member_bytes(damaged), raw_archive({stored("KEPT.TXT", "kept\n")}));
    archive("DAMAGED.LZH", file);
    run_result listed = kavrel({"-m", "DAMAGED.LZH"});
    EXPECT_EQ(listed.out, "LOST.TXT\n  unexpected eof\nKEPT.TXT\n");
    EXPECT_EQ(listed.status, 1);
    run_result x = kavrel({"-x", "DAMAGED.LZH"});
    EXPECT_EQ(x.out, announcement("LOST.TXT", 1000000) + "  unexpected end of data -- LOST.TXT\n" +
                         announcement("KEPT.TXT", 5));
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(text_at(path("KEPT.TXT")), "kept\n");
}

// A -pm self-extractor's "-pms-" stub is passed over, and the .COM file's
// archive, padded with 0x1A bytes to a whole record, is read; an archive
// named with its .PMA extension is found.
TEST_F(InsideFilesE2e, PmarcSelfExtractor)
{
    raw_member stub;
    stub.method = "-pms-";
    stub.name = "PMAUTOAE";
    stub.data = to_bytes(std::string(700, '\xC3'));
    raw_member member = stored("HELLO.TXT", "hello, CP/M\r\n");
    member.method = "-pm0-";
    member.attributes = 0x20;
    bytes pma = raw_archive({member});
    pma.resize((pma.size() + 127) / 128 * 128, 0x1A);
    archive("HELLO.COM", joined(raw_member_bytes(stub), pma));
    archive("HELLO.PMA", pma);
    run_result listed = kavrel({"-m", "HELLO.COM"});
    EXPECT_EQ(listed.out, "HELLO.TXT\n");
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.status, 0);
    std::vector<nlohmann::json> lines = json_lines(kavrel({"--json", "HELLO.COM"}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["header_offset"], raw_member_bytes(stub).size());
    EXPECT_EQ(lines[0]["method"], "-pm0-");
    run_result named = kavrel({"-m", "HELLO.PMA"});
    EXPECT_EQ(named.out, "HELLO.TXT\n");
    EXPECT_EQ(named.status, 0);
}

}   // namespace
