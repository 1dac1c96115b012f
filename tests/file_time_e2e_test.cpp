// Dates of extracted files: the member's MS-DOS date and time, read as local
// time, become the file's modification time; a stamp that is no real moment,
// a skipped or a failed member, and typing leave file times alone.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

// The zone of the runs is fixed by TZ, a POSIX rule that needs no zone files.
class FileTimeE2e : public scratch_dir_test {
protected:
    std::string saved_zone;
    bool had_zone = false;

    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ")) {
            had_zone = true;
            saved_zone = zone;
        }
        use_zone("UTC0");
    }
    void TearDown() override
    {
        if (had_zone)
            setenv("TZ", saved_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        scratch_dir_test::TearDown();
    }

    void use_zone(const char* zone)
    {
        setenv("TZ", zone, 1);   // the runs inherit it
        tzset();
    }
    std::time_t modified(const std::string& name)
    {
        struct stat st {};
        EXPECT_EQ(stat(path(name).c_str(), &st), 0) << name;
        return st.st_mtime;
    }
    void set_modified(const std::string& name, std::time_t when)
    {
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0) << name;
    }
};

static raw_member stamped_member(const std::string& name, uint16_t date, uint16_t time)
{
    raw_member m;
    m.name = name;
    m.date = date;
    m.time = time;
    m.data = to_bytes("data of " + name);
    return m;
}

struct stamp_case {
    const char* label;
    uint16_t date;
    uint16_t time;
    std::time_t expected;   // seconds since 1970 in UTC; 0 = the file keeps the time of its writing
};

// clang-format off
static const stamp_case stamp_cases[] = {
    // The worked examples of the list lines.
    {"readme_example",    0x1665, 0x70F0, 668182052},      // 5 Mar 91 14:07:32
    {"notes_example",     0x2E11, 0x48A2, 0},              // month 0
    // The range of the MS-DOS date: seven bits of years from 1980.
    {"first_moment",      dos_date_word(1980, 1, 1),   dos_time_word(0, 0, 0),    315532800},
    {"last_moment",       dos_date_word(2107, 12, 31), dos_time_word(23, 59, 58), 4354819198},
    {"year_2000",         dos_date_word(1999, 12, 31), dos_time_word(23, 59, 58), 946684798},
    {"past_32_bit_time",  dos_date_word(2038, 1, 19),  dos_time_word(3, 14, 8),   2147483648},
    {"leap_day_2000",     dos_date_word(2000, 2, 29),  dos_time_word(12, 0, 0),   951825600},
    {"end_of_feb_2100",   dos_date_word(2100, 2, 28),  dos_time_word(23, 59, 58), 4107542398},
    // Fields that fit their bits but name no moment.
    {"month_13",          dos_date_word(1991, 13, 5),  dos_time_word(12, 0, 0),   0},
    {"month_15",          dos_date_word(1991, 15, 5),  dos_time_word(12, 0, 0),   0},
    {"day_0",             dos_date_word(1991, 3, 0),   dos_time_word(12, 0, 0),   0},
    {"april_31",          dos_date_word(1991, 4, 31),  dos_time_word(12, 0, 0),   0},
    {"feb_29_1981",       dos_date_word(1981, 2, 29),  dos_time_word(12, 0, 0),   0},
    {"feb_29_2100",       dos_date_word(2100, 2, 29),  dos_time_word(12, 0, 0),   0},   // not a leap year
    {"feb_30_2000",       dos_date_word(2000, 2, 30),  dos_time_word(12, 0, 0),   0},
    {"hour_24",           dos_date_word(1991, 3, 5),   dos_time_word(24, 0, 0),   0},
    {"hour_31",           dos_date_word(1991, 3, 5),   dos_time_word(31, 0, 0),   0},
    {"minute_60",         dos_date_word(1991, 3, 5),   dos_time_word(12, 60, 0),  0},
    {"second_60",         dos_date_word(1991, 3, 5),   dos_time_word(12, 0, 60),  0},
    {"second_62",         dos_date_word(1991, 3, 5),   dos_time_word(12, 0, 62),  0},
    {"all_bits",          0xFFFF, 0xFFFF, 0},
};
// clang-format on

TEST_F(FileTimeE2e, ExtractedFilesTakeTheMembersDateAndTime)
{
    std::vector<raw_member> members;
    for (const stamp_case& c : stamp_cases)
        members.push_back(stamped_member(c.label, c.date, c.time));
    write_file(path("DATES.LZH"), raw_archive(members));

    std::time_t before = std::time(nullptr) - 2;   // file times may lag the clock a little
    run_result r = run_kavrel({"-x", "DATES"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const stamp_case& c : stamp_cases) {
        EXPECT_EQ(read_file(path(c.label)), to_bytes(std::string("data of ") + c.label)) << c.label;
        if (c.expected != 0)
            EXPECT_EQ(modified(c.label), c.expected) << c.label;
        else
            EXPECT_GE(modified(c.label), before) << c.label;
    }
}

TEST_F(FileTimeE2e, TheStampIsLocalTime)
{
    use_zone("KVR-2");   // two hours east of UTC, no summer time
    write_file(path("ONE.LZH"), raw_archive({stamped_member("README.TXT", 0x1665, 0x70F0)}));
    ASSERT_EQ(run_kavrel({"-x", "ONE"}, dir).status, 0);
    EXPECT_EQ(modified("README.TXT"), 668182052 - 2 * 3600);

    // Under the "@" name the file gets the stamp just the same.
    ASSERT_EQ(run_kavrel({"-x", "@0,-1,-1,0,COPY.TXT", "ONE"}, dir).status, 0);
    EXPECT_EQ(modified("COPY.TXT"), 668182052 - 2 * 3600);
}

TEST_F(FileTimeE2e, SkippedFailedAndTypedMembersLeaveFileTimesAlone)
{
    const std::time_t earlier = 978307200;   // 2001-01-01 00:00:00
    const uint16_t date = 0x1665, time = 0x70F0;

    // Answered N: the existing file is not touched.
    write_file(path("KEPT.TXT"), "old");
    set_modified("KEPT.TXT", earlier);
    write_file(path("KEPT.LZH"), raw_archive({stamped_member("KEPT.TXT", date, time)}));
    run_result r = run_kavrel({"-x", "KEPT"}, dir, "n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(path("KEPT.TXT")), to_bytes("old"));
    EXPECT_EQ(modified("KEPT.TXT"), earlier);

    // Not created: a directory of that name keeps its time.
    std::filesystem::create_directory(path("HELD"));
    set_modified("HELD", earlier);
    write_file(path("HELD.LZH"), raw_archive({stamped_member("HELD", date, time)}));
    r = run_kavrel({"-x", "HELD"}, dir);
    EXPECT_EQ(r.out, "  HELD [12]\ncould not create file 'HELD'\n");
    EXPECT_EQ(modified("HELD"), earlier);

    // Typed: a file of the member's name is not touched.
    r = run_kavrel({"-p", "KEPT"}, dir);
    EXPECT_EQ(r.out, "data of KEPT.TXT");
    EXPECT_EQ(modified("KEPT.TXT"), earlier);

    // Failed: a CRC error does not get the member's date; an empty member
    // is a whole file, and does.
    raw_member damaged = stamped_member("BAD.TXT", date, time);
    damaged.crc = 0x1234;
    raw_member empty = stamped_member("EMPTY.TXT", date, time);
    empty.data.clear();
    write_file(path("BAD.LZH"), raw_archive({damaged, empty}));
    std::time_t before = std::time(nullptr) - 2;
    r = run_kavrel({"-x", "BAD"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_GE(modified("BAD.TXT"), before);
    EXPECT_LT(modified("EMPTY.TXT"), before);
}

// A file that the user may write but does not own is replaced by a file of
// the user's own, which takes the member's date; the other user's file is
// never written. In a directory with the sticky bit the rename over another
// user's file is refused: the member fails and the file stays as it was.
// Only root can hand the file to another user, so as root the run drops to
// the user nobody.
TEST_F(FileTimeE2e, AFileOfAnotherUserIsReplacedOnlyWhereTheDirectoryAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file that the running user does not own";
    chmod(dir.c_str(), 0755);
    write_file(path("F.LZH"), raw_archive({stamped_member("F.TXT", 0x1665, 0x70F0)}));
    chmod(path("F.LZH").c_str(), 0644);
    struct directory_case {
        mode_t mode;
        const char* out;
        int status;
        const char* content;
    };
    const directory_case cases[] = {
        {0777, "  F.TXT [13]\n", 0, "data of F.TXT"},
        {01777, "  F.TXT [13]\n  write error -- F.TXT: Operation not permitted (the existing file is kept)\n",
         1, "old"},
    };
    for (const directory_case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove_all(path("shared"));
        std::filesystem::create_directories(path("shared"));
        chmod(path("shared").c_str(), c.mode);
        write_file(path("shared/F.TXT"), "old");
        chmod(path("shared/F.TXT").c_str(), 0666);
        ASSERT_EQ(link(path("shared/F.TXT").c_str(), path("other-name").c_str()), 0);

        run_options options;
        options.user = 65534;
        options.input = "y";
        run_result r = run_program(KAVREL_BINARY, {"-x", "../F"}, path("shared"), options);
        if (r.status == 127 && r.out.empty())
            GTEST_SKIP() << "cannot run kavrel as the user nobody here";
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_file(path("shared/F.TXT")), to_bytes(c.content));
        EXPECT_EQ(read_file(path("other-name")), to_bytes("old")) << "the other user's file was written";
        if (c.status == 0) {
            EXPECT_EQ(modified("shared/F.TXT"), 668182052);
        }
        std::filesystem::remove(path("other-name"));
    }
}
