// Every input the fuzz harnesses have found, kept under tests/fuzz/regressions/
// by harness, replayed through the same entry points the harnesses drive.
// Each must run to its end (a crash, a sanitizer report or a hang fails the
// run) and pass the harness's own check.
#include "tests/fuzz/fuzz_inputs.h"
#include "tests/fuzz/rare_fuzz_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using input_bytes = std::vector<uint8_t>;

struct kept_input {
    std::string name;
    input_bytes content;
};

// Reads every file kept for one harness into memory, sorted by name.
static std::vector<kept_input> kept_inputs(const char* harness)
{
    std::filesystem::path directory = std::filesystem::path(KAVREL_SOURCE_DIR) / "tests/fuzz/regressions" / harness;
    std::vector<kept_input> inputs;
    // A harness with no directory has no kept inputs, which is not an error here.
    if (!std::filesystem::is_directory(directory))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Stream buffer iterators take the bytes raw; formatted reading would skip those that look
        // like white space.
        inputs.push_back({entry.path().filename().string(),
                          input_bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // Directory iteration has no set order, so sorting makes each run replay the inputs in the
    // same sequence.
    std::sort(inputs.begin(), inputs.end(), [](const kept_input& a, const kept_input& b) { return a.name < b.name; });
    return inputs;
}

// List lines, announcements and typed members go nowhere while a kept input
// runs.
class QuietOutput {
public:
    QuietOutput()
    {
        // Text buffered before the switch still belongs to the real output and must leave before
        // the descriptor changes.
        std::fflush(stdout);
        // The switch is made on the descriptor, not the stream, so direct writes to it are
        // silenced as well as stdio. This copy is the only way back to the real output.
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // Standard output now refers to the null device by itself, so the extra descriptor can go.
        close(null);
    }
    ~QuietOutput()
    {
        // What the harness left in the buffer must drain into the null device first; flushed after
        // the restore, it would show up in the test's output.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

// Each harness's check on one kept input; an empty string when it passes.
static std::string walk_check(const kept_input& input)
{
    QuietOutput quiet;
    walk_fuzz_input(input.content.data(), input.content.size());
    // There is no result to judge: returning at all is the pass.
    return "";
}

static std::string headers_check(const kept_input& input)
{
    header_run run;
    // An input the harness leaves out counts as passed, and the short circuit then keeps
    // `header_run_ok` from judging a run that was not made.
    bool ok = !header_fuzz_input(input.content.data(), input.content.size(), run) || header_run_ok(run);
    return ok ? "" : "a header read past its input, is not where it says or lists as broken JSON";
}

static std::string decoder_check(const kept_input& input)
{
    decode_run run;
    bool ok = !decode_fuzz_input(input.content.data(), input.content.size(), run) || decode_run_ok(run);
    return ok ? "" : "decoded to the wrong size";
}

static std::string lz_ring_check(const kept_input& input)
{
    ring_decode_run run;
    bool ok = !ring_decode_fuzz_input(input.content.data(), input.content.size(), run) || ring_decode_run_ok(run);
    return ok ? "" : "decoded to the wrong size, or differently by blocks and by bytes";
}

static std::string extract_check(const kept_input& input)
{
    extract_outcome outcome;
    {
        QuietOutput quiet;
        outcome = extract_fuzz_input(input.content.data(), input.content.size());
    }
    if (outcome == extract_outcome::escaped)
        return "a file appeared outside the directory";
    if (outcome == extract_outcome::trap_changed)
        return "the link or the FIFO was written";
    return "";
}

static std::string viewer_check(const kept_input& input)
{
    viewer_run run;
    bool ok = !view_fuzz_input(input.content.data(), input.content.size(), run) || viewer_run_ok(run);
    return ok ? "" : "a picture mode was left after the key";
}

static std::string static_huffman_check(const kept_input& input)
{
    std::string problem;
    static_huffman_fuzz_input(input.content.data(), input.content.size(), problem);
    return problem;
}

// The index is a template argument so that each rare harness gets a plain function of its own,
// which fits the pointer in `harness_check`. An input under 4 bytes leaves `problem` empty and so
// passes.
template <std::size_t index>
static std::string rare_check(const kept_input& input)
{
    std::string problem;
    rare_fuzz_input(rare_harnesses[index], input.content.data(), input.content.size(), problem);
    return problem;
}
// The checks reach `rare_harnesses` by position, so a reordering that moves either end of that
// table stops the build instead of replaying inputs through the wrong decoder.
static_assert(std::string_view(rare_harnesses[0].name) == "pmarc" && std::string_view(rare_harnesses[3].name) == "lhx");

// `harness` is both the directory name under the regressions and the label in a failure message,
// so it must match the directory exactly; a misspelt one finds no inputs.
struct harness_check {
    const char* harness;
    std::string (*check)(const kept_input&);
};

static constexpr harness_check checks[] = {
    {"walk", walk_check},
    {"headers", headers_check},
    {"decoder", decoder_check},
    {"lz_ring", lz_ring_check},
    {"extract", extract_check},
    {"viewer", viewer_check},
    {"static_huffman", static_huffman_check},
    {"pmarc", rare_check<0>},
    {"lh2", rare_check<1>},
    {"lh3", rare_check<2>},
    {"lhx", rare_check<3>},
};

TEST(FuzzRegressions, EveryKeptInputPassesItsHarness)
{
    std::size_t replayed = 0;
    for (const harness_check& c : checks) {
        for (const kept_input& input : kept_inputs(c.harness)) {
            // An expectation, not an assertion, so one failing input is reported with its harness
            // and file name and the rest are still replayed.
            EXPECT_EQ(c.check(input), "") << c.harness << "/" << input.name;
            ++replayed;
        }
    }
    // Missing directories give empty lists, so with a wrong source path the loops would do nothing
    // and the test would pass; one replayed input from any harness is enough here.
    EXPECT_GT(replayed, 0u);   // the directory is where it is looked for
}
