// Header levels 1, 2 and 3 end to end: the archives of an independent
// archiver in tests/fixtures/lzh, listed, extracted and typed against the
// plain files they hold, and hand-built members of every level with damaged
// headers, directory entries, links and hostile paths.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string fixtures = KAVREL_SOURCE_DIR "/tests/fixtures/lzh/";

// One line of the fixtures' MANIFEST: archive, member, level, method,
// original size, CRC-16.
struct manifest_row {
    std::string archive;
    std::string member;
    int level = 0;
    std::string method;
    long long original_size = 0;
};

std::vector<manifest_row> manifest()
{
    std::ifstream in(fixtures + "MANIFEST");
    std::vector<manifest_row> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        manifest_row row;
        std::string crc;
        fields >> row.archive >> row.member >> row.level >> row.method >> row.original_size >> crc;
        rows.push_back(row);
    }
    return rows;
}

// The plain file a member holds, beside the archives.
bytes plain_file(const std::string& member)
{
    return read_file(fixtures + (member == "TEXT.TXT" ? "TEXT.TXT" : "BIN/BINARY.BIN"));
}

// The packed sizes, read by hand from the fixtures' headers; the same at
// every level. Each archive's headers and data add up to its length (the
// HeadersAndDataFillEachFixture test), which checks them.
const std::map<std::string, std::pair<long long, long long>> packed_sizes = {
    {"-lh0-", {120000, 80000}}, {"-lh1-", {43802, 35343}}, {"-lh4-", {43669, 35078}},
    {"-lh5-", {41799, 29383}},  {"-lh6-", {35945, 21045}}, {"-lh7-", {31956, 19105}},
    {"-lzs-", {54108, 47477}},  {"-lz5-", {50399, 42174}},
};

// Their header lengths by level: the level-0 fields and name; level 1 adds
// the system id, the first extension size and a CRC extension of 5 bytes;
// levels 2 and 3 hold the name in an extension after the CRC extension.
const std::map<int, std::pair<long long, long long>> header_lengths = {
    {0, {32, 38}}, {1, {40, 46}}, {2, {42, 48}}, {3, {52, 58}},
};

long long packed_size(const manifest_row& row)
{
    const auto& sizes = packed_sizes.at(row.method);
    return row.member == "TEXT.TXT" ? sizes.first : sizes.second;
}

// Every fixture was written on 24 Dec 2026 at 19:33:48 local time (levels 0
// and 1, in MS-DOS form, local to a machine on UTC) and 19:33:49 UTC
// (levels 2 and 3, which count seconds since 1970).
std::string fixture_line(const manifest_row& row, const std::string& unix_time_shown)
{
    char line[160];
    std::snprintf(line, sizeof line, "  --rw- %7lld / %7lld  24 Dec 26  %s   %s\n", row.original_size,
                  packed_size(row), row.level <= 1 ? "19:33:48" : unix_time_shown.c_str(), row.member.c_str());
    return line;
}

class LevelsE2e : public scratch_dir_test {
protected:
    run_result kavrel_in(const std::vector<std::string>& args, const std::string& tz = "UTC") const
    {
        run_options options;
        options.environment = {"TZ=" + tz};
        run_result r = run_program(KAVREL_BINARY, args, dir, options);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    void copy_fixture(const std::string& name) const
    {
        std::filesystem::copy_file(fixtures + name, path(name));
    }
};

// The archives of every method at one level and of every level of a method.
std::map<std::string, std::vector<manifest_row>> rows_by_archive()
{
    std::map<std::string, std::vector<manifest_row>> by_archive;
    for (const manifest_row& row : manifest())
        by_archive[row.archive].push_back(row);
    return by_archive;
}

}   // namespace

TEST_F(LevelsE2e, HeadersAndDataFillEachFixture)
{
    auto by_archive = rows_by_archive();
    ASSERT_EQ(by_archive.size(), 28u);
    for (const auto& [archive, rows] : by_archive) {
        ASSERT_EQ(rows.size(), 2u) << archive;
        long long total = 1;   // the closing 0 byte
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& lengths = header_lengths.at(rows[i].level);
            total += (i == 0 ? lengths.first : lengths.second) + packed_size(rows[i]);
        }
        EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(fixtures + archive)), total) << archive;
    }
}

// Every fixture lists its two members with their sizes, stamps and paths,
// and every header's checksum and CRC hold.
TEST_F(LevelsE2e, EveryFixtureLists)
{
    for (const auto& [archive, rows] : rows_by_archive()) {
        copy_fixture(archive);
        std::string expected, narrow;
        for (const manifest_row& row : rows) {
            expected += fixture_line(row, "19:33:49");
            narrow += row.member + "\n";
        }
        run_result r = kavrel_in({archive});
        EXPECT_EQ(r.out, expected) << archive;
        EXPECT_EQ(r.err, "") << archive;
        EXPECT_EQ(r.status, 0) << archive;
        EXPECT_EQ(kavrel_in({"-m", archive}).out, narrow) << archive;
        // The bare name selects, at every level.
        EXPECT_EQ(kavrel_in({"-m", archive, "BINARY.BIN"}).out, "BIN\\BINARY.BIN\n") << archive;
    }
}

// Levels 2 and 3 keep the time in UTC and show it in local time; levels 0
// and 1 show their MS-DOS stamp as stored, whatever the zone.
TEST_F(LevelsE2e, UnixTimesShowInLocalTime)
{
    const std::pair<const char*, const char*> zones[] = {
        {"UTC", "19:33:49"}, {"EST5", "14:33:49"}, {"XYZ-3:30", "23:03:49"},
    };
    for (const auto& [zone, shown] : zones) {
        for (const auto& [archive, rows] : rows_by_archive()) {
            if (archive[0] != '0')
                continue;
            if (!file_exists(path(archive)))
                copy_fixture(archive);
            std::string expected;
            for (const manifest_row& row : rows)
                expected += fixture_line(row, shown);
            EXPECT_EQ(kavrel_in({archive}, zone).out, expected) << archive << " " << zone;
        }
    }
}

// The fixtures of every method that kavrel decodes extract and type byte for
// byte at every level.
TEST_F(LevelsE2e, FixturesExtractAndType)
{
    const std::vector<std::string> decoded_methods = {"-lh0-", "-lh1-", "-lh4-", "-lh5-",
                                                      "-lh6-", "-lh7-", "-lzs-", "-lz5-"};
    for (const auto& [archive, rows] : rows_by_archive()) {
        if (std::find(decoded_methods.begin(), decoded_methods.end(), rows[0].method) == decoded_methods.end())
            continue;
        SCOPED_TRACE(archive);
        std::string work = path("x-" + archive);
        std::filesystem::create_directory(work);
        std::filesystem::copy_file(fixtures + archive, work + "/" + archive);
        run_options options;
        options.environment = {"TZ=UTC"};
        run_result x = run_program(KAVREL_BINARY, {"-x", archive}, work, options);
        std::string announced;
        bytes typed;
        for (const manifest_row& row : rows) {
            announced += announcement(row.member, row.original_size);
            std::string bare = row.member.substr(row.member.find_last_of('\\') + 1);
            EXPECT_EQ(read_file(work + "/" + bare), plain_file(row.member)) << row.member;
            typed = joined(typed, plain_file(row.member));
        }
        EXPECT_EQ(x.out, announced);
        EXPECT_EQ(x.err, directories_hint);
        EXPECT_EQ(x.status, 0);
        EXPECT_FALSE(file_exists(work + "/BIN")) << "no directory is made";

        run_result p = run_program(KAVREL_BINARY, {"-p", archive}, work, options);
        EXPECT_EQ(to_bytes(p.out), typed);
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.status, 0);
    }
}

// "@" at every level: the header offset names the header's first byte, the
// data offset the data's, and the size and the name keep their meaning.
TEST_F(LevelsE2e, DirectMemberAtEveryLevel)
{
    for (int level = 0; level <= 3; ++level) {
        std::string archive = "1-" + std::to_string(level) + ".lzh";
        SCOPED_TRACE(archive);
        copy_fixture(archive);
        long long second = header_lengths.at(level).first + packed_sizes.at("-lh1-").first;
        long long data = second + header_lengths.at(level).second;
        bytes binary = plain_file("BIN\\BINARY.BIN");

        std::string at = "@" + std::to_string(second) + ",-1,-1,0,OUT" + std::to_string(level);
        run_result x = kavrel_in({"-x", at, archive});
        EXPECT_EQ(x.out, announcement("OUT" + std::to_string(level), 80000));
        EXPECT_EQ(x.status, 0);
        EXPECT_EQ(read_file(path("OUT" + std::to_string(level))), binary);

        std::string all = "@" + std::to_string(second) + "," + std::to_string(data) + ",1000,0,PART";
        run_result p = kavrel_in({"-p", all, archive});
        EXPECT_EQ(to_bytes(p.out), bytes(binary.begin(), binary.begin() + 1000));
        EXPECT_EQ(p.status, 0);

        // A header offset alone: the walk starts there and goes on to the end.
        run_result listed = kavrel_in({"-m", "@" + std::to_string(second), archive});
        EXPECT_EQ(listed.out, "BIN\\BINARY.BIN\n");
        EXPECT_EQ(listed.status, 0);
    }
}

namespace {

const char invalid_message[] = "  invalid file header -- skipping remainder of file\n";

raw_member member_at(uint8_t level, const std::string& name, const std::string& data)
{
    raw_member m;
    m.level = level;
    m.name = name;
    m.data = to_bytes(data);
    m.time = 0x70F0;                // 14:07:32
    m.date = 0x1665;                // 5 Mar 91
    m.unix_time = 668182052;        // 5 Mar 1991 14:07:32 UTC
    return m;
}

}   // namespace

// The list columns from the extended headers: attributes from 0x40, level
// 1's time from 0x54, the directory joined to the name; "?" where the
// checksum byte or the header CRC does not hold.
TEST_F(LevelsE2e, ListColumnsFromExtendedHeaders)
{
    raw_member attributes = member_at(2, "RO.TXT", "abc");
    attributes.attributes = 0x20;
    attributes.extensions = {{0x40, bytes_of({0x07, 0x00}), std::nullopt}};
    raw_member timed = member_at(1, "TIMED", "abcd");
    timed.extensions = {{0x54, bytes_of({0x24, 0xA6, 0xD3, 0x27}), std::nullopt}};   // 5 Mar 1991 14:07:32 UTC
    timed.date = 0x0021;
    raw_member in_directory = member_at(3, "NAME.EXT", "");
    in_directory.extensions = {{0x02, bytes_of({'S', 'U', 'B', 0xFF, 'D', 'I', 'R'}), std::nullopt}};
    raw_member bad_checksum = member_at(1, "SUM", "x");
    bad_checksum.checksum = 0;
    raw_member bad_level1_crc = member_at(1, "CRC1", "x");
    bad_level1_crc.header_crc = 0xBEEF;
    raw_member bad_level2_crc = member_at(2, "CRC2", "x");
    bad_level2_crc.header_crc = 0xBEEF;
    raw_member bad_level3_crc = member_at(3, "CRC3", "x");
    bad_level3_crc.header_crc = 0xBEEF;
    raw_member no_crc = member_at(2, "NOCRC", "x");
    no_crc.crc_extension = false;
    archive("L.LZH", raw_archive({attributes, timed, in_directory, bad_checksum, bad_level1_crc, bad_level2_crc,
                                  bad_level3_crc, no_crc}));
    run_result r = kavrel_in({"-v", "L", "*.*", "*"});
    EXPECT_EQ(r.out, "  shr-a       3 /       3   5 Mar 91  14:07:32   RO.TXT\n"
                     "  --rw-       4 /       4   5 Mar 91  14:07:32   TIMED\n"
                     "  --rw-       0 /       0   5 Mar 91  14:07:32   SUB\\DIR\\NAME.EXT\n"
                     "? --rw-       1 /       1   5 Mar 91  14:07:32   SUM\n"
                     "? --rw-       1 /       1   5 Mar 91  14:07:32   CRC1\n"
                     "? --rw-       1 /       1   5 Mar 91  14:07:32   CRC2\n"
                     "? --rw-       1 /       1   5 Mar 91  14:07:32   CRC3\n"
                     "  --rw-       1 /       1   5 Mar 91  14:07:32   NOCRC\n");
    EXPECT_EQ(r.status, 0);
    // A header that does not hold is still extracted; a Unix time is the
    // file's time as it is, whatever the zone.
    run_result x = kavrel_in({"-x", "L", "CRC2", "TIMED"}, "EST5");
    EXPECT_EQ(x.out, announcement("TIMED", 4) + announcement("CRC2", 1));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("CRC2")), to_bytes("x"));
    for (const char* name : {"CRC2", "TIMED"}) {
        struct stat st;
        ASSERT_EQ(stat(path(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 668182052) << name;
    }
}

// Headers that cannot be end the walk after the members before them, with
// one failure; a header cut short by the end of the file is an unexpected
// end. Each case follows a good member of the same level.
TEST_F(LevelsE2e, DamagedHeaders)
{
    struct damage_case {
        const char* what;
        raw_member member;
        int width = 4;   // level 3's first two bytes
    };
    std::vector<damage_case> cases;
    auto add = [&](const char* what, uint8_t level, auto change) {
        raw_member m = member_at(level, "BAD", "bad data");
        change(m);
        cases.push_back({what, m});
    };
    add("level 4", 4, [](raw_member&) {});
    add("level 200", 200, [](raw_member&) {});
    for (uint8_t level : {1, 2, 3}) {
        add("an extension of size 0 < 3", level, [](raw_member& m) { m.extensions = {{0x3F, {}, 1}}; });
        add("an extension too small for its next size", level,
            [level](raw_member& m) { m.extensions = {{0x3F, {}, level == 3 ? 4 : 2}}; });
        add("an extension past the header", level, [level](raw_member& m) {
            m.extensions = {{0x3F, to_bytes("c"), 20000}};
            if (level == 1)
                m.packed_size = 200;
        });
    }
    add("level 1: extensions beyond the skip size", 1, [](raw_member& m) { m.packed_size = 3; });
    add("level 1: S too small for its name", 1, [](raw_member& m) { m.header_size = 26; });
    add("level 2: total below the fixed part", 2, [](raw_member& m) { m.header_size = 25; });
    add("level 3: total below the fixed part", 3, [](raw_member& m) { m.header_size = 20; });
    add("level 3: a size width other than 4", 3, [](raw_member&) {});
    cases.back().width = 2;

    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t good_level = c.member.level <= 3 ? c.member.level : 2;
        bytes bad = raw_member_bytes(c.member);
        if (c.member.level == 3)
            bad[0] = static_cast<uint8_t>(c.width);
        archive("D.LZH", joined(joined(raw_member_bytes(member_at(good_level, "GOOD", "good")), bad), {0}));
        run_result listed = kavrel_in({"-m", "D"});
        EXPECT_EQ(listed.out, std::string("GOOD\n") + invalid_message);
        EXPECT_EQ(listed.status, 1);
        run_result typed = kavrel_in({"-p", "D"});
        EXPECT_EQ(typed.out, "good");
        EXPECT_EQ(typed.err, invalid_message);
        EXPECT_EQ(typed.status, 1);
    }

    // Cut short inside the header, at each level.
    for (uint8_t level : {1, 2, 3}) {
        raw_member m = member_at(level, "CUT", "");
        m.extensions = {{0x02, to_bytes("SOME DIRECTORY"), std::nullopt}};
        bytes whole = raw_member_bytes(m);
        bytes cut(whole.begin(), whole.end() - 6);   // inside the directory
        archive("C.LZH", joined(raw_member_bytes(member_at(level, "GOOD", "good")), cut));
        run_result r = kavrel_in({"-m", "C"});
        EXPECT_EQ(r.out, "GOOD\n  unexpected eof\n") << int(level);
        EXPECT_EQ(r.status, 1) << int(level);
    }
}

// Directory entries are listed, and never extracted, typed or shown; a
// symbolic link among them is listed as it is and never made. None fails.
TEST_F(LevelsE2e, DirectoryEntriesAndLinks)
{
    raw_member directory = member_at(2, "", "");
    directory.method = "-lhd-";
    directory.extensions = {{0x02, to_bytes("SUB"), std::nullopt}};
    raw_member link = member_at(1, "LINK|../../etc/passwd", "");
    link.method = "-lhd-";
    raw_member file = member_at(2, "F.TXT", "inside");
    file.extensions = {{0x02, to_bytes("SUB"), std::nullopt}};
    archive("E.LZH", raw_archive({directory, link, file}));

    run_result listed = kavrel_in({"-v", "E", "*.*", "*"});
    EXPECT_EQ(listed.out, "  --rw-       0 /       0   5 Mar 91  14:07:32   SUB\\\n"
                          "  --rw-       0 /       0   5 Mar 91  14:07:32   LINK|../../etc/passwd\n"
                          "  --rw-       6 /       6   5 Mar 91  14:07:32   SUB\\F.TXT\n");
    EXPECT_EQ(listed.status, 0);

    std::string work = path("w");
    std::filesystem::create_directory(work);
    std::filesystem::copy_file(path("E.LZH"), work + "/E.LZH");
    run_options options;
    options.environment = {"TZ=UTC"};
    run_result x = run_program(KAVREL_BINARY, {"-x", "E", "*.*", "*"}, work, options);
    EXPECT_EQ(x.out, announcement("SUB\\F.TXT", 6));
    EXPECT_EQ(x.err, directories_hint);
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(directory_entries(work), (std::vector<std::string>{"E.LZH", "F.TXT"}));

    run_result p = run_program(KAVREL_BINARY, {"-p", "E", "*.*", "*"}, work, options);
    EXPECT_EQ(p.out, "inside");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.status, 0);
}

// No path from an archive reaches the file system: whatever the directory
// extension and the name hold, the member is written under its bare name in
// the current directory.
TEST_F(LevelsE2e, HostilePathsStayInTheCurrentDirectory)
{
    struct hostile_case {
        uint8_t level;
        bytes directory;
        std::string name;
        std::string listed;
        std::string written;
    };
    const hostile_case cases[] = {
        {2, to_bytes(".."), "UP1", "..\\UP1", "UP1"},
        {2, bytes_of({'.', '.', 0xFF, '.', '.', 0xFF}), "UP2", "..\\..\\UP2", "UP2"},
        {3, to_bytes("/etc"), "ABS", "/etc\\ABS", "ABS"},
        {2, bytes_of({0xFF, 't', 'm', 'p'}), "ROOT", "tmp\\ROOT", "ROOT"},
        {1, to_bytes("../.."), "DOTS", "../..\\DOTS", "DOTS"},
        {2, {}, "../../NAME", "../../NAME", "NAME"},
        {3, {}, "..\\..\\BACK", "..\\..\\BACK", "BACK"},
        {1, {}, "/tmp/kavrel-escaped", "/tmp/kavrel-escaped", "kavrel-escaped"},
    };
    std::string work = path("in/deeper");
    std::filesystem::create_directories(work);
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.listed);
        raw_member m = member_at(c.level, c.name, "payload");
        if (!c.directory.empty())
            m.extensions = {{0x02, c.directory, std::nullopt}};
        write_file(work + "/H.LZH", raw_archive({m}));
        run_options options;
        options.environment = {"TZ=UTC"};
        EXPECT_EQ(run_program(KAVREL_BINARY, {"-m", "H", "*.*", "*"}, work, options).out, c.listed + "\n");
        run_result x = run_program(KAVREL_BINARY, {"-x", "H", "*.*", "*"}, work, options);
        EXPECT_EQ(x.out, announcement(c.listed, 7));
        EXPECT_EQ(x.status, 0);
        EXPECT_EQ(read_file(work + "/" + c.written), to_bytes("payload"));
        std::filesystem::remove(work + "/" + c.written);
    }
    // Nothing landed anywhere else.
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"in"}));
    EXPECT_EQ(directory_entries(path("in")), (std::vector<std::string>{"deeper"}));
    EXPECT_EQ(directory_entries(work), (std::vector<std::string>{"H.LZH"}));
    EXPECT_FALSE(file_exists("/tmp/kavrel-escaped"));
}

// A level-2 header 256 bytes long starts with a 0 byte, which the walk takes
// for the end of the archive (archivers pad such headers by one byte); "@"
// names the header's first byte and reads it whole.
TEST_F(LevelsE2e, DirectHeaderWhoseFirstByteIsZero)
{
    raw_member m = member_at(2, "ZERO.TXT", "zero");
    m.extensions = {{0x3F, bytes(256 - 26 - 5 - 11 - 3, 'c'), std::nullopt}};
    bytes member = raw_member_bytes(m);
    ASSERT_EQ(member[0], 0);
    ASSERT_EQ(member[1], 1);
    archive("Z.LZH", joined(member, {0}));
    run_result walked = kavrel_in({"-m", "Z"});
    EXPECT_EQ(walked.out, invalid_message);
    EXPECT_EQ(walked.status, 1);
    run_result pointed = kavrel_in({"-p", "@0,-1,-1,0,ZERO.TXT", "Z"});
    EXPECT_EQ(pointed.out, "zero");
    EXPECT_EQ(pointed.status, 0);
    run_result listed = kavrel_in({"-m", "@0", "Z"});
    EXPECT_EQ(listed.out, "ZERO.TXT\n");
    EXPECT_EQ(listed.status, 0);
}
