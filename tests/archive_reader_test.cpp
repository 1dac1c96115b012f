// The archive reader over a file and over the same bytes in memory: every
// move and hold must show the archive's own bytes at the reader's position,
// across refills, a grown buffer, steps back and the end of the file. And
// the walk itself, fed a span, lists and types exactly what it does from
// the file.
#include "archive/archive_reader.h"
#include "archive/walk.h"
#include "settings/selection.h"
#include "settings/settings.h"
#include "sinks/member_output.h"
#include "tests/support/fixture_members.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Bytes whose value tells their offset apart from any near one, so that a
// reader one byte off, or showing stale bytes after a refill, is seen.
bytes numbered_bytes(std::size_t size)
{
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>((i * 131 + (i >> 8) * 7) & 0xFF);
    return out;
}

enum class step_kind { hold, move_to, take };

// One step and what must hold after it: the position, and that the bytes
// held from there are the archive's (at least `count` of them, fewer only at
// its end).
struct reader_step {
    step_kind kind;
    uint64_t value;   // the count to hold or take, or the offset to move to
};

struct reader_case {
    const char* label;
    std::vector<reader_step> steps;
};

constexpr std::size_t archive_size = 200000;

void check_held(const archive_reader& reader, const bytes& archive, std::size_t wanted, std::span<const uint8_t> held)
{
    uint64_t at = archive_reader_position(reader);
    std::size_t left = at < archive.size() ? archive.size() - std::size_t(at) : 0;
    ASSERT_EQ(held.size() < wanted, left < wanted) << "fewer bytes only at the end, at " << at;
    ASSERT_LE(held.size(), left);
    for (std::size_t i = 0; i < held.size(); ++i)
        ASSERT_EQ(held[i], archive[std::size_t(at) + i]) << "byte " << i << " held at " << at;
}

// Runs the steps on a reader and checks each.
void run_steps(archive_reader& reader, const bytes& archive, const reader_case& c)
{
    uint64_t expected = 0;
    for (const reader_step& step : c.steps) {
        switch (step.kind) {
        case step_kind::hold:
            check_held(reader, archive, std::size_t(step.value), archive_reader_hold(reader, std::size_t(step.value)));
            break;
        case step_kind::move_to:
            archive_reader_move_to(reader, step.value);
            expected = step.value;
            break;
        case step_kind::take: {
            // As a decoder takes bytes: from [next, end), refilling when empty.
            byte_source& source = reader.source;
            for (uint64_t i = 0; i < step.value; ++i) {
                if (source.next == source.end && !byte_source_more(source))
                    break;
                ASSERT_EQ(*source.next, archive[std::size_t(byte_source_position(source))]);
                ++source.next;
                ++expected;
            }
            break;
        }
        }
        ASSERT_EQ(archive_reader_position(reader), expected);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

const reader_case reader_cases[] = {
    {"holds from the start", {{step_kind::hold, 21}, {step_kind::hold, 5000}}},
    {"forward within the buffer", {{step_kind::hold, 100}, {step_kind::move_to, 30000}, {step_kind::hold, 100}}},
    {"forward by less than a buffer, past what is held",
     {{step_kind::hold, 10}, {step_kind::move_to, 50000}, {step_kind::hold, 2000}}},
    {"far forward", {{step_kind::move_to, 150000}, {step_kind::hold, 30000}}},
    {"back a few bytes after a decoder's refill",
     {{step_kind::move_to, 32000}, {step_kind::take, 9000}, {step_kind::move_to, 40990}, {step_kind::hold, 64}}},
    {"far back", {{step_kind::move_to, 190000}, {step_kind::hold, 100}, {step_kind::move_to, 7}, {step_kind::hold, 40000}}},
    {"a hold longer than the buffer grows it",
     {{step_kind::move_to, 10}, {step_kind::hold, 100000}, {step_kind::take, 150000}, {step_kind::move_to, 3},
      {step_kind::hold, 21}}},
    {"to the end and past it, and back",
     {{step_kind::move_to, archive_size}, {step_kind::hold, 1}, {step_kind::move_to, archive_size + 5000},
      {step_kind::hold, 1}, {step_kind::move_to, archive_size - 10}, {step_kind::hold, 100}}},
    {"a take to the end stays there", {{step_kind::move_to, archive_size - 100}, {step_kind::take, 500}, {step_kind::hold, 1}}},
};

class ArchiveReader : public ::testing::Test {
protected:
    std::string dir = make_scratch_dir();
    bytes archive = numbered_bytes(archive_size);
    void TearDown() override { std::filesystem::remove_all(dir); }
};

}   // namespace

TEST_F(ArchiveReader, FileAndMemoryShowTheArchivesBytesAfterEveryStep)
{
    std::string file_path = dir + "/A.LZH";
    write_file(file_path, archive);
    for (const reader_case& c : reader_cases) {
        SCOPED_TRACE(c.label);
        std::FILE* file = std::fopen(file_path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        auto from_file = std::make_unique<archive_reader>();
        archive_reader_open_file(*from_file, file);
        EXPECT_EQ(from_file->length, archive.size());
        run_steps(*from_file, archive, c);
        std::fclose(file);

        auto from_memory = std::make_unique<archive_reader>();
        archive_reader_open_memory(*from_memory, archive);
        run_steps(*from_memory, archive, c);
    }
}

namespace {

// What the walk writes to standard output and standard error, with the
// failures it counts.
struct walk_output {
    std::string out;
    std::string err;
    uint32_t failures = 0;
};

walk_output captured_walk(member_input& input, const run_settings& options, const std::string& scratch)
{
    const std::string captures[2] = {scratch + "/out", scratch + "/err"};
    const int streams[2] = {STDOUT_FILENO, STDERR_FILENO};
    int saved[2];
    std::fflush(stdout);
    for (int i = 0; i < 2; ++i) {
        saved[i] = dup(streams[i]);
        int into = open(captures[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(into, streams[i]);
        close(into);
    }
    walk_result walked = walk_archive(input, options, member_sink{type_member, nullptr});
    std::fflush(stdout);
    for (int i = 0; i < 2; ++i) {
        dup2(saved[i], streams[i]);
        close(saved[i]);
    }
    bytes out = read_file(captures[0]);
    bytes err = read_file(captures[1]);
    return {std::string(out.begin(), out.end()), std::string(err.begin(), err.end()), walked.failures};
}

}   // namespace

// Every fixture, listed and typed by the walk from its file and from its
// bytes in memory, and cut short at a few lengths: the same output and the
// same failures.
TEST_F(ArchiveReader, TheWalkOverASpanIsTheWalkOverTheFile)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_path("")))
        if (entry.path().extension() == ".lzh")
            names.push_back(entry.path().filename().string());
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        bytes whole = read_file(fixture_path(name));
        for (std::size_t cut : {whole.size(), whole.size() / 2, std::size_t{40}}) {
            bytes content(whole.begin(), whole.begin() + long(std::min(cut, whole.size())));
            std::string file_path = dir + "/" + name;
            write_file(file_path, content);
            for (bool typed : {false, true}) {
                SCOPED_TRACE(name + " cut at " + std::to_string(cut) + (typed ? ", typed" : ", listed"));
                run_settings options;
                options.selection = selection_of(0, nullptr);
                options.action = typed ? run_action::decode : run_action::list;
                options.output = typed ? output_kind::console : output_kind::files;
                auto input = std::make_unique<member_input>();
                std::FILE* file = std::fopen(file_path.c_str(), "rb");
                ASSERT_NE(file, nullptr);
                member_input_open_file(*input, file, name.c_str());
                walk_output from_file = captured_walk(*input, options, dir);
                std::fclose(file);
                auto in_memory = std::make_unique<member_input>();
                member_input_open_memory(*in_memory, content, name.c_str());
                walk_output from_memory = captured_walk(*in_memory, options, dir);
                EXPECT_EQ(from_memory.out, from_file.out);
                EXPECT_EQ(from_memory.err, from_file.err);
                EXPECT_EQ(from_memory.failures, from_file.failures);
                if (cut == whole.size())
                    EXPECT_EQ(from_file.failures, 0u) << "a whole fixture walks clean";
                else
                    EXPECT_GT(from_file.failures, 0u) << "a cut fixture fails";
            }
        }
    }
}
