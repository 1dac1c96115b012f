// Every input the fuzz harnesses have found, kept under tests/fuzz/regressions/
// by harness, replayed through the same entry points the harnesses drive.
// Each must run to its end (a crash, a sanitizer report or a hang fails the
// run) and pass the harness's own check.
#include "tests/fuzz/fuzz_inputs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using input_bytes = std::vector<uint8_t>;

struct kept_input {
    std::string name;
    input_bytes content;
};

static std::vector<kept_input> kept_inputs(const char* harness)
{
    std::filesystem::path directory = std::filesystem::path(KAVREL_SOURCE_DIR) / "tests/fuzz/regressions" / harness;
    std::vector<kept_input> inputs;
    if (!std::filesystem::is_directory(directory))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          input_bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(inputs.begin(), inputs.end(), [](const kept_input& a, const kept_input& b) { return a.name < b.name; });
    return inputs;
}

// List lines, announcements and typed members go nowhere while a kept input
// runs.
class QuietOutput {
public:
    QuietOutput()
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

TEST(FuzzRegressions, Walk)
{
    for (const kept_input& input : kept_inputs("walk")) {
        QuietOutput quiet;
        walk_fuzz_input(input.content.data(), input.content.size());
    }
}

TEST(FuzzRegressions, Decoder)
{
    for (const kept_input& input : kept_inputs("decoder")) {
        decode_run run;
        if (decode_fuzz_input(input.content.data(), input.content.size(), run)) {
            EXPECT_TRUE(decode_run_ok(run)) << input.name;
        }
    }
}

TEST(FuzzRegressions, Extract)
{
    std::vector<kept_input> inputs = kept_inputs("extract");
    ASSERT_FALSE(inputs.empty());
    for (const kept_input& input : inputs) {
        extract_outcome outcome;
        {
            QuietOutput quiet;
            outcome = extract_fuzz_input(input.content.data(), input.content.size());
        }
        EXPECT_NE(outcome, extract_outcome::escaped) << input.name;
        EXPECT_NE(outcome, extract_outcome::trap_changed) << input.name;
    }
}

TEST(FuzzRegressions, Viewer)
{
    for (const kept_input& input : kept_inputs("viewer")) {
        viewer_run run;
        if (view_fuzz_input(input.content.data(), input.content.size(), run)) {
            EXPECT_TRUE(viewer_run_ok(run)) << input.name;
        }
    }
}
