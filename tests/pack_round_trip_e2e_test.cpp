// Round trips through the built programs: the packer writes an archive of
// every method and header level, kavrel lists and extracts it, and every
// file comes back byte for byte.
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

struct packed_file {
    std::string path;   // under the source directory; the member keeps it
    bytes data;
};

// Fixed-width records with counters and a little noise, as a program's data
// file holds them.
static bytes records(std::size_t size, uint32_t seed)
{
    const bytes noise = random_bytes(size / 8 + 1, seed);
    bytes out;
    for (uint32_t i = 0; out.size() < size; ++i) {
        const uint8_t record[8] = {uint8_t(i),     uint8_t(i >> 8),         0,
                                   uint8_t(i % 7), noise[i % noise.size()], 0,
                                   0xFF,           uint8_t('A' + i % 26)};
        out.insert(out.end(), record, record + 8);
    }
    out.resize(size);
    return out;
}

// The files of one archive, sized around the method's window: a match may
// reach back exactly the window, and no further.
static std::vector<packed_file> files_for(std::size_t window)
{
    return {
        {"EMPTY", {}},
        {"ONE.TXT", {'Q'}},
        {"docs/BELOW.TXT", word_text(window - 1, 3)},
        {"docs/WINDOW.TXT", word_text(window, 5)},
        {"docs/deeper/ABOVE.TXT", word_text(window + 1, 7)},
        {"REPEAT.BIN", bytes(100000, 'x')},
        {"NOISE.BIN", random_bytes(20000, 11)},
        {"RECORDS.DAT", records(150000, 13)},
        // Several blocks, and the statistics change halfway.
        {"MIXED.DAT", joined(word_text(300000, 17), records(200000, 19))},
    };
}

// The stored name: the path with "\" between its parts.
static std::string member_name(const std::string& path)
{
    std::string name = path;
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

static std::string bare_name(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

struct round_trip {
    const char* method;
    const char* level;
    std::size_t window;
};

static const round_trip round_trips[] = {
    {"lh0", "0", 8192},  {"lh0", "2", 8192},  {"lh1", "0", 4096},  {"lh1", "1", 4096},  {"lh1", "2", 4096},
    {"lh5", "0", 8192},  {"lh5", "1", 8192},  {"lh5", "2", 8192},  {"lh6", "0", 32768}, {"lh6", "1", 32768},
    {"lh6", "2", 32768}, {"lh7", "0", 65536}, {"lh7", "1", 65536}, {"lh7", "2", 65536},
};

static void PrintTo(const round_trip& r, std::ostream* os)
{
    *os << r.method << " level " << r.level;
}

class PackRoundTrip : public scratch_dir_test, public testing::WithParamInterface<round_trip> {};

TEST_P(PackRoundTrip, ListsAndExtractsEveryFileExactly)
{
    const round_trip& r = GetParam();
    const std::string source = path("source");
    const std::vector<packed_file> files = files_for(r.window);
    std::vector<std::string> arguments = {"-m", r.method, "-l", r.level, "../OUT.LZH"};
    for (const packed_file& file : files) {
        std::filesystem::create_directories(std::filesystem::path(source + "/" + file.path).parent_path());
        write_file(source + "/" + file.path, file.data);
        arguments.push_back(file.path);
    }
    run_result packed = run_program(LZHPACK_BINARY, arguments, source);
    ASSERT_EQ(packed.status, 0) << packed.err;
    ASSERT_FALSE(packed.timed_out);

    std::string names, extracted, hint;
    for (const packed_file& file : files) {
        if (file.path.find('/') != std::string::npos)
            hint = directories_hint;   // the bare names are written, and that is said once
        names += member_name(file.path) + "\n";
        extracted += announcement(member_name(file.path), static_cast<long long>(file.data.size()));
    }
    run_result listed = kavrel({"-m", "OUT"});
    EXPECT_EQ(listed.out, names);
    EXPECT_EQ(listed.status, 0) << listed.err;

    const std::string out = path("out");
    std::filesystem::create_directory(out);
    run_result x = run_kavrel({"-x", "../OUT"}, out);
    EXPECT_EQ(x.out, extracted);
    EXPECT_EQ(x.err, hint);
    EXPECT_EQ(x.status, 0);
    EXPECT_FALSE(x.timed_out);
    for (const packed_file& file : files) {
        const std::string copy = out + "/" + bare_name(file.path);
        ASSERT_TRUE(file_exists(copy)) << file.path;
        EXPECT_TRUE(read_file(copy) == file.data) << file.path << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(MethodsAndLevels, PackRoundTrip, testing::ValuesIn(round_trips),
                         [](const testing::TestParamInfo<round_trip>& info) {
                             return std::string(info.param.method) + "_level_" + info.param.level;
                         });

class PackTyping : public scratch_dir_test {};

// Typing a member decodes it the same way extraction does, with the
// packer's own default level for each method.
TEST_F(PackTyping, TypedMembersOfEveryMethodMatchTheirFiles)
{
    const bytes text = word_text(70000, 23);
    write_file(path("TEXT.TXT"), text);
    for (const char* method : {"lh1", "lh5", "lh6", "lh7"}) {
        run_result packed = run_program(LZHPACK_BINARY, {"-m", method, "P.LZH", "TEXT.TXT"}, dir);
        ASSERT_EQ(packed.status, 0) << packed.err;
        run_result typed = kavrel({"-p", "P", "TEXT.TXT"});
        EXPECT_EQ(typed.status, 0) << method << ": " << typed.err;
        EXPECT_TRUE(typed.out == std::string(text.begin(), text.end())) << method;
        std::filesystem::remove(path("P.LZH"));
    }
}

// The verbose list of levels 1 and 2: the directory joined to the name, the
// attributes of extension 0x40 (read-only shows as no "w"), and the time
// (MS-DOS local time at level 1, Unix time shown in local time at level 2).
TEST_F(PackTyping, ListOfLevelsOneAndTwoShowsDirectoriesAttributesAndTimes)
{
    std::filesystem::create_directories(path("src/docs/old"));
    write_file(path("src/docs/old/NOTE.TXT"), word_text(5000, 29));
    write_file(path("src/TOP.TXT"), word_text(300, 31));
    ASSERT_EQ(chmod(path("src/docs/old/NOTE.TXT").c_str(), 0444), 0);
    std::tm t{};
    t.tm_year = 2001 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 4;
    t.tm_min = 5;
    t.tm_sec = 6;
    t.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&t);
    for (const char* file : {"src/docs/old/NOTE.TXT", "src/TOP.TXT"}) {
        struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(file).c_str(), times, 0), 0);
    }
    for (const char* level : {"1", "2"}) {
        std::filesystem::remove(path("L.LZH"));
        run_result packed = run_program(
            LZHPACK_BINARY, {"-m", "lh5", "-l", level, "../L.LZH", "docs", "TOP.TXT"}, path("src"));
        ASSERT_EQ(packed.status, 0) << packed.err;
        run_result listed = kavrel({"-v", "L"});
        EXPECT_EQ(listed.status, 0) << level;
        const std::string lines = listed.out;
        EXPECT_NE(lines.find("  --r--    5000 / "), std::string::npos) << level << "\n" << lines;
        EXPECT_NE(lines.find("   3 Feb 01  04:05:06   docs\\old\\NOTE.TXT\n"), std::string::npos)
            << level << "\n"
            << lines;
        EXPECT_NE(lines.find("  --rw-     300 / "), std::string::npos) << level << "\n" << lines;
        EXPECT_NE(lines.find("   3 Feb 01  04:05:06   TOP.TXT\n"), std::string::npos) << level << "\n"
                                                                                      << lines;
        EXPECT_EQ(lines.find('?'), std::string::npos) << "every header check holds: " << lines;
    }
}
