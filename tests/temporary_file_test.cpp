// A temporary file takes its name only once it is whole, by every way it
// can: linked where it was made without a name, linked under a temporary
// name and renamed over a file that is there, copied out where it cannot be
// linked, or made under a temporary name from the start. Whatever the way,
// the directory holds nothing else while it is written and after it ends.
#include "dos/temporary_file.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct way {
    const char* label;
    bool unnamed_allowed;
    bool link_by_descriptor;
    bool link_by_proc;
};

const way ways[] = {
    {"unnamed, linked by its descriptor", true, true, false},
    {"unnamed, linked through /proc", true, false, true},
    {"unnamed, copied out", true, false, false},
    {"named from the start", false, true, true},
};

// A temporary that takes its name by `w`.
temporary_file temporary_by(const way& w)
{
    temporary_file file;
    file.unnamed_allowed = w.unnamed_allowed;
    file.link_by_descriptor = w.link_by_descriptor;
    file.link_by_proc = w.link_by_proc;
    return file;
}

// A temporary for `final_name`, by `w`, with "new\n" written into it.
temporary_file begun(const way& w, const std::string& final_name)
{
    temporary_file file = temporary_by(w);
    EXPECT_TRUE(temporary_file_open_at(file, AT_FDCWD, final_name));
    EXPECT_EQ(write(file.descriptor, "new\n", 4), 4);
    return file;
}

class TemporaryFile : public scratch_dir_test {
protected:
    // Writes `text` through a new temporary for `name` (through a stream
    // when `stream`), checking what the directory shows meanwhile, and gives
    // it its name.
    bool write_through(const way& w, const std::string& name, const std::string& text, bool stream)
    {
        temporary_file file = temporary_by(w);
        std::vector<std::string> before = directory_entries(dir);
        int directory_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool made = stream ? temporary_file_create_at(file, directory_fd, name)
                           : temporary_file_open_at(file, directory_fd, name);
        EXPECT_TRUE(made);
        bool written = stream ? std::fwrite(text.data(), 1, text.size(), file.stream) == text.size()
                              : write(file.descriptor, text.data(), text.size()) == ssize_t(text.size());
        EXPECT_TRUE(written);
        std::vector<std::string> meanwhile = directory_entries(dir);
        if (w.unnamed_allowed) {
            EXPECT_EQ(meanwhile, before) << "an unnamed file shows no entry";
        } else {
            EXPECT_EQ(meanwhile.size(), before.size() + 1);
            EXPECT_FALSE(file.name.empty());
        }
        bool named = temporary_file_close(file) && temporary_file_rename(file);
        close(directory_fd);
        return named;
    }
};

TEST_F(TemporaryFile, EveryWayGivesTheWholeFileItsNameAndLeavesNothingElse)
{
    for (const way& w : ways) {
        for (bool stream : {false, true}) {
            for (bool replacing : {false, true}) {
                SCOPED_TRACE(std::string(w.label) + (stream ? ", stream" : ", descriptor") +
                             (replacing ? ", replacing a file" : ""));
                std::filesystem::remove(path("OUT.TXT"));
                if (replacing)
                    write_file(path("OUT.TXT"), std::string("the old file\n"));
                std::string text(40000, 'x');
                text += "the end\n";
                ASSERT_TRUE(write_through(w, "OUT.TXT", text, stream));
                EXPECT_EQ(read_file(path("OUT.TXT")), bytes(text.begin(), text.end()));
                EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"OUT.TXT"}));
                struct stat st{};
                ASSERT_EQ(stat(path("OUT.TXT").c_str(), &st), 0);
                EXPECT_EQ(st.st_nlink, 1u);
            }
        }
    }
}

TEST_F(TemporaryFile, ARemovedTemporaryLeavesTheDirectoryAsItWas)
{
    write_file(path("OUT.TXT"), std::string("the old file\n"));
    for (const way& w : ways) {
        SCOPED_TRACE(w.label);
        temporary_file file = begun(w, path("OUT.TXT"));
        temporary_file_remove(file);
        EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"OUT.TXT"}));
        EXPECT_EQ(read_file(path("OUT.TXT")), to_bytes("the old file\n"));
    }
}

// The name taken by another file between the start and the end: the new
// file replaces it whole, as a rename does.
TEST_F(TemporaryFile, ANameTakenMeanwhileIsReplaced)
{
    for (const way& w : ways) {
        SCOPED_TRACE(w.label);
        std::filesystem::remove(path("OUT.TXT"));
        temporary_file file = begun(w, path("OUT.TXT"));
        write_file(path("OUT.TXT"), std::string("written meanwhile\n"));
        ASSERT_TRUE(temporary_file_close(file) && temporary_file_rename(file));
        EXPECT_EQ(read_file(path("OUT.TXT")), to_bytes("new\n"));
        EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"OUT.TXT"}));
    }
}

// A directory that is gone by the end: the file cannot take its name, and
// the failure says why.
TEST_F(TemporaryFile, AFileWhoseDirectoryIsGoneFails)
{
    for (const way& w : ways) {
        SCOPED_TRACE(w.label);
        std::filesystem::create_directory(path("SUB"));
        temporary_file file = begun(w, path("SUB/OUT.TXT"));
        if (!w.unnamed_allowed)
            std::filesystem::remove(path("SUB/" + file.name.substr(file.name.rfind('/') + 1)));
        std::filesystem::remove(path("SUB"));
        errno = 0;
        EXPECT_FALSE(temporary_file_close(file) && temporary_file_rename(file));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
    }
}

}   // namespace
