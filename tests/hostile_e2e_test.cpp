// Bad input end to end: hostile archives, odd files where archives and
// members are looked for, failing outputs and closed descriptors. Every case
// runs the built kavrel with a time limit and checks its messages, its exit
// status and the files around it.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tools/packer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

class HostileE2e : public ::testing::Test {
protected:
    std::string dir = make_scratch_dir();
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    void archive(const std::string& name, const bytes& content) const
    {
        write_file(path(name), content);
    }
    run_result kavrel(const std::vector<std::string>& args, run_options options = {}) const
    {
        options.time_limit_s = 10;
        run_result r = run_program(KAVREL_BINARY, args, dir, options);
        EXPECT_FALSE(r.timed_out) << ::testing::PrintToString(args);
        return r;
    }
    run_result kavrel(const std::vector<std::string>& args, const std::string& input) const
    {
        run_options options;
        options.input = input;
        return kavrel(args, options);
    }
};

static raw_member stored(const std::string& name, const std::string& data)
{
    raw_member m;
    m.name = name;
    m.data = to_bytes(data);
    return m;
}

static std::string announcement(const std::string& name, long size)
{
    return "  " + name + " [" + std::to_string(size) + "]\n";
}

static const std::string prompt = "\nfile exists; overwrite (y/n)? \a";

// Directories are never archives; a file that is not a regular file is
// refused when it is opened, and no run waits on it or reads it forever.
TEST_F(HostileE2e, ArchivesThatAreNotFiles)
{
    archive("A.LZH", raw_archive({stored("ONE", "1")}));
    std::filesystem::create_directories(path("DIR.LZH"));
    std::filesystem::create_directories(path("ONLY.D"));

    run_result all = kavrel({"-m", "*.*"});   // "." and ".." match, and are passed over
    EXPECT_EQ(all.out, "ONE\n");
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.status, 0);

    run_result dirs_only = kavrel({"-m", "ONLY.*"});
    EXPECT_EQ(dirs_only.err, "qmt:  ERROR -- could not find any archive files matching 'ONLY.*'.\n");
    EXPECT_EQ(dirs_only.status, 255);

    std::filesystem::create_symlink("A.LZH", path("LINK.LZH"));   // a link to an archive is the archive
    EXPECT_EQ(kavrel({"-m", "LINK"}).out, "ONE\n");

    std::filesystem::create_symlink("/dev/zero", path("ZERO.LZH"));
    ASSERT_EQ(mkfifo(path("FIFO.LZH").c_str(), 0600), 0);
    for (const char* name : {"ZERO", "FIFO"}) {
        run_result r = kavrel({"-m", name});
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err, std::string("qmw:  ERROR -- could not open archive file '") + name + ".LZH'.\n");
        EXPECT_EQ(r.status, 255) << name;
    }
}

// Standard input closed: the archive must not become descriptor 0 and be
// read as the answers; the end of input answers N.
TEST_F(HostileE2e, ClosedStandardInputAnswersNo)
{
    // The archive is full of Y bytes, which a question reading it would take.
    raw_member m = stored("F.TXT", std::string(300, 'Y'));
    archive("Y.LZH", raw_archive({m, m}));
    write_file(path("F.TXT"), "old");
    run_options closed;
    closed.stdin_closed = true;
    run_result r = kavrel({"-x", "Y"}, closed);
    EXPECT_EQ(r.out, announcement("F.TXT", 300) + announcement("F.TXT", 300));
    EXPECT_EQ(r.err, prompt + "\n" + prompt + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(path("F.TXT")), to_bytes("old"));
}

// The numbers of the "@" argument are signed 32-bit: a field outside that
// range does not convert, and the scan stops there.
TEST_F(HostileE2e, DirectNumbersOutsideThirtyTwoBits)
{
    raw_member first = stored("FIRST", "1"), second = stored("SECOND", "2");
    archive("D.LZH", raw_archive({first, second}));
    std::string second_at = std::to_string(raw_member_bytes(first).size());
    std::string usage = kavrel({}).out;

    struct scan_case {
        std::string argument;
        std::string same_as;   // empty: the usage text
    };
    const scan_case cases[] = {
        {"@4294967296", ""},                                  // would wrap to 0
        {"@4294967295", ""},                                  // would wrap to -1
        {"@-2147483649", ""},
        {"@99999999999999999999", ""},                        // beyond any long
        {"@" + second_at + ",4294967296", "@" + second_at},   // stops at the data offset
        {"@" + second_at + ",-1,4294967297,0,X", "@" + second_at + ",-1"},
        {"@" + second_at + ",-1,-1,4294967296,X", "@" + second_at + ",-1,-1"},   // no name: the walk goes on
        {"@2147483647", "@100000"},                                               // past the end: nothing
    };
    for (const scan_case& c : cases) {
        run_result r = kavrel({"-m", c.argument, "D"});
        if (c.same_as.empty()) {
            EXPECT_EQ(r.out, usage) << c.argument;
            EXPECT_EQ(r.status, 1) << c.argument;
        } else {
            run_result same = kavrel({"-m", c.same_as, "D"});
            EXPECT_EQ(r.out, same.out) << c.argument;
            EXPECT_EQ(r.status, same.status) << c.argument;
        }
    }
    EXPECT_EQ(kavrel({"-m", "@" + second_at + ",-1,-1,4294967296,X", "D"}).out, "SECOND\n");
}

// Names with control bytes reach a terminal as "?"; a pipe or a file gets
// every byte, so that scripts see the stored names.
TEST_F(HostileE2e, ControlBytesInNamesOnATerminal)
{
    const std::string hiding = "EVIL.TXT\r\x1b[2K\x1b]0;title\x07OK\x7f";
    const std::string shown = "EVIL.TXT??[2K?]0;title?OK?";
    archive("C.LZH", raw_archive({stored(hiding, "x")}));

    run_result narrow = run_with_terminal_output(KAVREL_BINARY, {"-m", "C"}, dir);
    EXPECT_EQ(narrow.out, shown + "\n");
    EXPECT_EQ(narrow.status, 0);
    run_result verbose = run_with_terminal_output(KAVREL_BINARY, {"-v", "C"}, dir);
    EXPECT_EQ(verbose.out, "  --rw-       1 /       1   1 Jan 80  00:00:00   " + shown + "\n");

    EXPECT_EQ(kavrel({"-m", "C"}).out, hiding + "\n");   // a file gets the stored bytes
}
