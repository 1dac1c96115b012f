#include "dos/dos_path.h"
#include "dos/dos_search.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

struct search_case {
    const char* pattern;
    const char* name;
    bool matches;
};

static const search_case search_cases[] = {
    {"*.lzh", "ARC.LZH", true},   // letters compare without regard to case
    {"ARC.lzh", "arc.Lzh", true},
    {"*.lzh", "ARC.LZHX", false},
    {"A*.*", "ABC.TXT", true},
    {"A*X.*", "ABC.TXT", true},   // characters after a '*' are ignored
    {"*.*", "README", true},
    {"*", "README.TXT", false},   // no extension in the pattern: none in the name
    {"ARC.", "ARC", true},
    {"ARC", "ARC", true},
    {"ARC?.LZH", "ARC.LZH", true},   // '?' matches the end of the part
    {"AR?.LZH", "ARCD.LZH", false},
    {"A.B.lzh", "A.B.LZH", true},   // split at the last '.'
    {"*.lzh", "A.B.LZH", true},
    {"*.*", ".", true},
    {"*.*", "..", true},
    {"*.lzh", "..", false},
};

TEST(DosNameMatches, Table)
{
    for (const search_case& c : search_cases)
        EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

// The search runs in the test's own directory.
class DosSearch : public scratch_dir_test {
protected:
    std::string saved_cwd = std::filesystem::current_path();

    void SetUp() override
    {
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        // Go back before the base class tears down, so that the process no longer stands in the
        // scratch directory.
        std::filesystem::current_path(saved_cwd);
        scratch_dir_test::TearDown();
    }

    std::vector<std::string> all(const std::string& pattern, uint16_t attributes)
    {
        std::vector<std::string> names;
        find_record record;
        for (int16_t r = find_first(pattern, attributes, record); r == 0; r = find_next(record))
            names.push_back(record.name);
        return names;
    }
    std::vector<std::string> all_named(const std::string& pattern, uint16_t attributes)
    {
        std::vector<std::string> names;
        find_record record;
        for (int16_t r = find_first_named(pattern, attributes, record); r == 0; r = find_next(record))
            names.push_back(record.name);
        return names;
    }
};

TEST_F(DosSearch, YieldsMatchesInByteOrderWithDirectoriesAndHiddenByMask)
{
    for (const char* name : {"b.lzh", "A.LZH", "C.LZH", ".hidden.lzh", "notes.txt"})
        write_file(name, "x");
    mkdir("D.LZH", 0755);

    // Byte order puts '.' (0x2E) before 'A' (0x41) and 'b' (0x62), so b.lzh comes after D.LZH.
    EXPECT_EQ(all("*.lzh", 0x77),
              (std::vector<std::string>{".hidden.lzh", "A.LZH", "C.LZH", "D.LZH", "b.lzh"}));
    // With mask 0 the dot file and the directory drop out.
    EXPECT_EQ(all("*.lzh", 0x00), (std::vector<std::string>{"A.LZH", "C.LZH", "b.lzh"}));
    find_record record;
    EXPECT_EQ(find_first("*.ARJ", 0x77, record), -1);
}

TEST_F(DosSearch, DirectoryPartsMapWithoutCaseAndDrivePrefix)
{
    std::filesystem::create_directories("Old.Dir/sub");
    write_file("Old.Dir/sub/arc.lzh", "x");

    EXPECT_EQ(all("OLD.DIR\\SUB\\ARC.lzh", 0x77), (std::vector<std::string>{"arc.lzh"}));
    EXPECT_EQ(all("C:old.dir/Sub/*.*", 0x77), (std::vector<std::string>{".", "..", "arc.lzh"}));
    EXPECT_EQ(host_path("OLD.DIR\\SUB\\ARC.LZH"), "Old.Dir/sub/ARC.LZH");   // the name stays as typed
    EXPECT_EQ(host_path("C:OLD.DIR\\sub"), "Old.Dir/sub");
    // No NEW exists here to take a spelling from, so only the separator changes.
    EXPECT_EQ(host_path("NEW\\X"), "NEW/X");
}

// The test for a bare name takes eight bytes at a time: a "\\" is found
// wherever it stands in names of every length up to three words, and so
// is a drive's colon; a name without either is itself. The room a path is
// made in keeps nothing of the path before.
TEST_F(DosSearch, SeparatorsAndDrivesAreFoundAtEveryPlace)
{
    std::string room = "an earlier path/that is longer than any here";
    for (std::size_t length = 1; length <= 24; ++length) {
        const std::string bare(length, 'q');
        EXPECT_EQ(host_path(bare), bare);
        host_path_into(bare, room);
        EXPECT_EQ(room, bare);
        for (std::size_t at = 0; at < length; ++at) {
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(at));
            std::string dos = bare;
            dos[at] = '\\';
            std::string expected = bare;
            expected[at] = '/';
            EXPECT_EQ(host_path(dos), expected);
            host_path_into(dos, room);
            EXPECT_EQ(room, expected);
        }
        if (length >= 2) {
            std::string drive = bare;
            drive[1] = ':';
            EXPECT_EQ(host_path(drive), bare.substr(2));
        }
    }
}

// The name starts after the last separator, which the search from the end
// finds eight bytes at a time: with one or two separators of either kind
// at every place in paths of every length up to three words, and none.
TEST(DosNameOffset, AfterTheLastSeparatorWhereverItStands)
{
    for (std::size_t length = 0; length <= 24; ++length) {
        const std::string plain(length, 'n');
        EXPECT_EQ(dos_name_offset(plain), 0u) << length;
        for (std::size_t last = 0; last < length; ++last)
            for (char separator : {'\\', '/'}) {
                SCOPED_TRACE(std::to_string(length) + " " + std::to_string(last) + " " + separator);
                std::string path = plain;
                path[last] = separator;
                EXPECT_EQ(dos_name_offset(path), last + 1);
                if (last >= 3) {
                    path[last - 3] = separator == '/' ? '\\' : '/';   // an earlier one changes nothing
                    EXPECT_EQ(dos_name_offset(path), last + 1);
                }
            }
    }
    // Only the view's own bytes count.
    EXPECT_EQ(dos_name_offset(std::string_view("DIR\\NAME.TXT\\X", 12)), 4u);
    EXPECT_EQ(dos_name_offset(std::string_view("AB\\", 2)), 0u);
}

TEST_F(DosSearch, OnlyRegularFilesOpenAsArchives)
{
    mkdir("SUB", 0755);
    write_file("SUB/FILE", "x");
    // A plain read-only open of a FIFO waits for a writer, and none ever comes here.
    mkfifo("SUB/PIPE", 0644);
    EXPECT_EQ(dos_fopen_regular("SUB"), nullptr);
    EXPECT_EQ(dos_fopen_regular("sub\\"), nullptr);
    EXPECT_EQ(dos_fopen_regular("SUB\\PIPE"), nullptr);   // refused without blocking
    std::FILE* f = dos_fopen_regular("Sub\\FILE");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
}

struct named_case {
    const char* pattern;
    uint16_t attributes;
    std::vector<std::string> found;   // what both searches find
};

// Exact names, other cases, wildcards, names that need no "." or end in
// one, hidden names by the mask, and entries that are no regular file.
static const named_case named_cases[] = {
    {"ARC.LZH", 0x67, {"ARC.LZH"}},
    {"arc.lzh", 0x67, {"ARC.LZH"}},           // found by the scan only
    {"Arc.Lzh", 0x67, {"ARC.LZH"}},
    {"C:ARC.LZH", 0x67, {"ARC.LZH"}},
    {"./ARC.LZH", 0x67, {"ARC.LZH"}},
    {"ARC", 0x67, {"ARC", "ARC."}},           // no extension: "ARC." as well
    {"ARC.", 0x67, {"ARC", "ARC."}},          // a "." at the end: "ARC" as well
    {"mixed.Lzh", 0x67, {"mixed.Lzh"}},
    {"MIXED.LZH", 0x67, {"mixed.Lzh"}},
    {"A.B.LZH", 0x67, {"a.b.lzh"}},
    {"a.b.lzh", 0x67, {"a.b.lzh"}},
    {"*.LZH", 0x67, {".HIDDEN.LZH", "ARC.LZH", "DANGLING.LZH", "FIFO.LZH", "LINK.LZH", "a.b.lzh", "mixed.Lzh"}},
    {"AR?.LZH", 0x67, {"ARC.LZH"}},
    {"ARC.LZ?", 0x67, {"ARC.LZH"}},
    {"ARC*", 0x67, {"ARC", "ARC."}},
    {".HIDDEN.LZH", 0x67, {".HIDDEN.LZH"}},
    {".HIDDEN.LZH", 0x00, {}},               // hidden: not in the mask
    {".hidden.lzh", 0x67, {".HIDDEN.LZH"}},
    {"DIR.LZH", 0x67, {}},                   // a directory named like an archive
    {"DIR.LZH", 0x77, {"DIR.LZH"}},
    {"dir.lzh", 0x77, {"DIR.LZH"}},
    {"DANGLING.LZH", 0x67, {"DANGLING.LZH"}},   // found, and then fails to open
    {"LINK.LZH", 0x67, {"LINK.LZH"}},
    {"link.lzh", 0x67, {"LINK.LZH"}},
    {"FIFO.LZH", 0x67, {"FIFO.LZH"}},
    {"NONE.LZH", 0x67, {}},
    {"SUB\\INNER.LZH", 0x67, {"inner.lzh"}},
    {"sub/inner.lzh", 0x67, {"inner.lzh"}},
    {"Sub\\inner.LZH", 0x67, {"inner.lzh"}},
    {"SUB\\*.*", 0x67, {"inner.lzh"}},
    {"NOWHERE\\ARC.LZH", 0x67, {}},
};

TEST_F(DosSearch, NamedFileIsFoundAsTheScanFindsIt)
{
    mkdir("Sub", 0755);
    for (const char* name : {"ARC.LZH", "ARC", "ARC.", "mixed.Lzh", "a.b.lzh", ".HIDDEN.LZH", "Sub/inner.lzh"})
        write_file(name, "x");
    mkdir("DIR.LZH", 0755);
    symlink("GONE.LZH", "DANGLING.LZH");
    symlink("ARC.LZH", "LINK.LZH");
    mkfifo("FIFO.LZH", 0644);

    for (const named_case& c : named_cases) {
        EXPECT_EQ(all(c.pattern, c.attributes), c.found) << c.pattern;
        EXPECT_EQ(all_named(c.pattern, c.attributes), c.found) << c.pattern;
    }
}

// A second file of the same name in other cases is found by the scan; the
// name typed in full finds its own file alone, as the only one MS-DOS could
// have held. A wildcard or another case still finds both.
TEST_F(DosSearch, NamedFileIsFoundAloneBesideItsOtherCase)
{
    write_file("twin.lzh", "x");
    write_file("TWIN.LZH", "y");
    const std::vector<std::string> both{"TWIN.LZH", "twin.lzh"};

    EXPECT_EQ(all("twin.lzh", 0x67), both);
    EXPECT_EQ(all_named("twin.lzh", 0x67), std::vector<std::string>{"twin.lzh"});
    EXPECT_EQ(all_named("TWIN.LZH", 0x67), std::vector<std::string>{"TWIN.LZH"});
    EXPECT_EQ(all_named("Twin.lzh", 0x67), both);
    EXPECT_EQ(all_named("TWIN.*", 0x67), both);
}
