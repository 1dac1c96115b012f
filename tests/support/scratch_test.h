// The fixture of the tests that run the built binaries: a fresh directory
// per test, removed at its end, with archives written into it and kavrel
// run inside it.
#pragma once

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// What extraction prints for a member before it writes the file.
inline std::string announcement(const std::string& name, long long size)
{
    return "  " + name + " [" + std::to_string(size) + "]\n";
}

// The line on standard error the first time a run without --tree meets a
// stored directory.
inline const std::string directories_hint = "kavrel: members have directories; --tree recreates them\n";

// The question before a file is replaced, on standard error.
inline const std::string overwrite_prompt = "\nfile exists; overwrite (y/n)? \a";

class scratch_dir_test : public ::testing::Test {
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
    run_result kavrel(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return run_kavrel(args, dir, input);
    }
};
