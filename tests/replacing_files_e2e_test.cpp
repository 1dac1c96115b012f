// Extraction replaces a file only with a member that came out whole: each
// member is written beside its own name (unnamed where the file system can,
// else under a temporary name) and takes the name once it is complete. A member that fails leaves the file that was there
// untouched (and says so), a signal or a full disk leaves no temporary, and
// two runs into one directory never make a file of both.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const bytes old_content = to_bytes("the file that was here before\n");

pack_source source(const std::string& name, const bytes& data)
{
    pack_source s;
    s.name = name;
    s.data = data;
    return s;
}

class ReplacingFiles : public scratch_dir_test {
protected:
    // A member of 8000 bytes whose data no longer matches its CRC, and the
    // same member cut in the middle of its data.
    void damaged_archives()
    {
        data = word_text(8000, 5);
        bytes member = pack_member(source("DATA.TXT", data));
        std::size_t data_at = member[0] + 2u;
        bytes flipped = member;
        flipped[data_at + (member.size() - data_at) / 2] ^= 0x10;
        flipped.resize(flipped.size() + 4000, 0);   // zeros the damaged data may read on into
        archive("CRC.LZH", flipped);
        archive("CUT.LZH", bytes(member.begin(), member.begin() + data_at + (member.size() - data_at) / 2));
    }

    bytes data;
};

// Whether the run holds open a file of `dir` without a name there, with
// some bytes written into it: an unnamed file shows in /proc as the
// directory's "#" and its inode number, " (deleted)".
bool writing_unnamed(const background_run& run, const std::string& dir)
{
    std::error_code error;
    const std::string unnamed_prefix = std::filesystem::canonical(dir, error).string() + "/#";
    std::filesystem::directory_iterator descriptors("/proc/" + std::to_string(run.pid) + "/fd", error);
    for (const auto& descriptor : error ? std::filesystem::directory_iterator() : descriptors) {
        std::error_code missing;
        std::string target = std::filesystem::read_symlink(descriptor.path(), missing).string();
        if (!missing && target.rfind(unnamed_prefix, 0) == 0 &&
            std::filesystem::file_size(descriptor.path(), missing) > 0 && !missing)
            return true;
    }
    return false;
}

// Waits until the run writes a file of the directory: one without a name,
// or an entry that `before` did not hold, with some bytes written into it;
// or the file `watched` has changed its size from `watched_size`. Stops the
// run there; false when none of it happened while it ran.
bool stop_when_writing(const background_run& run, const std::string& dir,
                       const std::vector<std::string>& before, const std::string& watched = "",
                       std::uintmax_t watched_size = 0)
{
    auto written = [&](const std::string& name) {
        std::error_code error;
        std::uintmax_t size = std::filesystem::file_size(dir + "/" + name, error);
        return !error && size > 0 && !std::binary_search(before.begin(), before.end(), name);
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !program_ended(run)) {
        std::error_code error;
        bool resized =
            !watched.empty() && std::filesystem::file_size(watched, error) != watched_size && !error;
        std::vector<std::string> now = directory_entries(dir);
        if (resized || std::any_of(now.begin(), now.end(), written) || writing_unnamed(run, dir)) {
            kill(run.pid, SIGSTOP);
            return true;
        }
    }
    return false;
}

// Bytes compared without printing them all.
bool same(const bytes& a, const bytes& b)
{
    return a == b;
}

}   // namespace

// A member that fails leaves an existing file as it was, with the reason
// and "(the existing file is kept)"; where no file was, the partial data
// stays under the name as ever. No temporary is left either way.
TEST_F(ReplacingFiles, AFailedMemberKeepsTheExistingFile)
{
    damaged_archives();
    struct failure_case {
        const char* archive;
        const char* message;
        int skipped_status;   // the walk still finds the cut archive's end
    };
    const failure_case cases[] = {
        {"CRC", "  CRC error -- DATA.TXT", 0},
        {"CUT", "  unexpected end of data -- DATA.TXT", 1},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.archive);
        write_file(path("DATA.TXT"), old_content);
        run_result kept = kavrel({"-x", c.archive}, "y");
        EXPECT_EQ(kept.status, 1);
        EXPECT_EQ(kept.out, announcement("DATA.TXT", 8000) + c.message + " (the existing file is kept)\n");
        EXPECT_EQ(kept.err, overwrite_prompt + "y\n");
        EXPECT_TRUE(same(read_file(path("DATA.TXT")), old_content));
        EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"CRC.LZH", "CUT.LZH", "DATA.TXT"}));

        // A later run at the end of its input answers N and keeps it too.
        run_result later = kavrel({"-x", c.archive});
        EXPECT_EQ(later.status, c.skipped_status);
        EXPECT_TRUE(same(read_file(path("DATA.TXT")), old_content));

        std::filesystem::remove(path("DATA.TXT"));
        run_result fresh = kavrel({"-x", c.archive});
        EXPECT_EQ(fresh.status, 1);
        EXPECT_EQ(fresh.out, announcement("DATA.TXT", 8000) + c.message + "\n");
        bytes partial = read_file(path("DATA.TXT"));
        EXPECT_GT(partial.size(), 1000u) << "the partial data is kept";
        EXPECT_TRUE(
            same(bytes(partial.begin(), partial.begin() + 1000), bytes(data.begin(), data.begin() + 1000)));
        EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"CRC.LZH", "CUT.LZH", "DATA.TXT"}));
        std::filesystem::remove(path("DATA.TXT"));
    }
}

// A full disk (the file size limit) fails the member: the existing file
// stays whole, and where there was none the part that fitted stays; no
// temporary is left behind.
TEST_F(ReplacingFiles, AFullDiskLeavesNoTemporary)
{
    bytes text = word_text(100000, 9);
    archive("BIG.LZH", pack_archive({source("BIG.TXT", text)}));
    run_options options;
    options.file_size_limit = 20000;
    options.input = "y";
    write_file(path("BIG.TXT"), old_content);
    run_result kept = run_program(KAVREL_BINARY, {"-x", "BIG"}, dir, options);
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.out, announcement("BIG.TXT", 100000) +
                            "  write error -- BIG.TXT: File too large (the existing file is kept)\n");
    EXPECT_TRUE(same(read_file(path("BIG.TXT")), old_content));
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"BIG.LZH", "BIG.TXT"}));

    std::filesystem::remove(path("BIG.TXT"));
    run_result fresh = run_program(KAVREL_BINARY, {"-x", "BIG"}, dir, options);
    EXPECT_EQ(fresh.status, 1);
    EXPECT_EQ(fresh.out, announcement("BIG.TXT", 100000) + "  write error -- BIG.TXT: File too large\n");
    EXPECT_TRUE(same(read_file(path("BIG.TXT")), bytes(text.begin(), text.begin() + 20000)));
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"BIG.LZH", "BIG.TXT"}));
}

// Every signal whose default action ends the process, sent in the middle of
// a member, ends the run by that signal, with the temporary removed and the
// existing file whole.
TEST_F(ReplacingFiles, ASignalRemovesTheTemporary)
{
    bytes text = word_text(8 << 20, 11);
    archive("BIG.LZH", pack_archive({source("BIG.TXT", text)}));
    const int ending_signals[] = {SIGINT,  SIGTERM,   SIGHUP,   SIGPIPE,      SIGQUIT,   SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGABRT,   SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF, SIGPOLL,
                                  SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    for (int signal_number : ending_signals) {
        SCOPED_TRACE(strsignal(signal_number));
        write_file(path("BIG.TXT"), old_content);
        std::vector<std::string> before = directory_entries(dir);
        run_options options;
        options.input = "y";
        background_run run = start_program(KAVREL_BINARY, {"-x", "BIG"}, dir, options);
        bool caught = stop_when_writing(run, dir, before, path("BIG.TXT"), old_content.size());
        kill(run.pid, signal_number);
        kill(run.pid, SIGCONT);
        run_result r = finish_program(run);
        ASSERT_TRUE(caught) << "the member was not caught while it was written";
        EXPECT_EQ(r.signal_number, signal_number);
        EXPECT_EQ(directory_entries(dir), before);
        EXPECT_TRUE(same(read_file(path("BIG.TXT")), old_content));
    }
}

// Two runs extract members of one name into one directory, the first
// stopped in the middle of its member while the second runs whole: the
// file is then one member or the other, never a mix, and the last complete
// rename wins.
TEST_F(ReplacingFiles, TwoRunsIntoOneDirectoryNeverMix)
{
    bytes first = word_text(8 << 20, 21), second = word_text(6 << 20, 22);
    archive("ONE.LZH", pack_archive({source("SAME.TXT", first)}));
    archive("TWO.LZH", pack_archive({source("SAME.TXT", second)}));
    std::vector<std::string> before = directory_entries(dir);
    run_options options;
    options.input = "y";
    background_run one = start_program(KAVREL_BINARY, {"-x", "ONE"}, dir, options);
    bool caught = stop_when_writing(one, dir, before);
    run_result two = kavrel({"-x", "TWO"}, "y");
    kill(one.pid, SIGCONT);
    run_result ended = finish_program(one);
    ASSERT_TRUE(caught) << "the first run was not caught while it wrote";
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(two.status, 0);
    bytes result = read_file(path("SAME.TXT"));
    EXPECT_TRUE(result == first) << "a file of " << result.size() << " bytes, not the first run's member";
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"ONE.LZH", "SAME.TXT", "TWO.LZH"}));
}
