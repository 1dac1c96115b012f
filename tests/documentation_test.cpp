// What the README and the manual tell a newcomer holds: their examples run
// as printed from the clone's root once the first README command has built
// kavrel, and leave nothing in the clone; and the manual's notes on a broken
// pipe and on -h's status on a card that lacks the picture's mode are what
// kavrel does.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string build_dir = std::filesystem::path(KAVREL_BINARY).parent_path().string();

std::string text_of(const std::string& path)
{
    bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

// Every file below `root` (links not followed), as paths relative to it.
std::set<std::string> tree(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.insert(entry.path().lexically_relative(root).string());
    return paths;
}

// A clone's root as the examples see it: the build and the samples of this
// one, through links, and nothing else; its own temporary directory.
struct clone_root {
    std::string scratch = make_scratch_dir();
    std::string root = scratch + "/clone";
    std::string temporary = scratch + "/tmp";
    std::set<std::string> samples_before = tree(KAVREL_SOURCE_DIR "/samples");

    clone_root()
    {
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(temporary);
        std::filesystem::create_directory_symlink(build_dir, root + "/build");
        std::filesystem::create_directory_symlink(KAVREL_SOURCE_DIR "/samples", root + "/samples");
    }
    ~clone_root()
    {
        std::filesystem::remove_all(scratch);
    }

    // Runs a bash script in the root, as a person at a shell there would.
    run_result run(const std::string& script) const
    {
        write_file(scratch + "/script.sh", script);
        run_options options;
        options.environment = {"TMPDIR=" + temporary, "KAVREL_SCREEN=", "DISPLAY=", "WAYLAND_DISPLAY="};
        options.time_limit_s = 60;
        return run_program("/bin/bash", {"-e", scratch + "/script.sh"}, root, options);
    }

    void expect_left_alone() const
    {
        EXPECT_EQ(tree(root), (std::set<std::string>{"build", "samples"}))
            << "the examples wrote into the clone";
        EXPECT_EQ(tree(KAVREL_SOURCE_DIR "/samples"), samples_before) << "the examples wrote into samples/";
    }
};

// The README's shell blocks after the first (the two set-up commands); the
// install block installs, which the install test does.
std::vector<std::string> readme_examples()
{
    std::string readme = text_of(KAVREL_SOURCE_DIR "/README.md");
    std::vector<std::string> blocks;
    static const std::string open = "```sh\n", close = "\n```";
    for (std::size_t at = readme.find(open); at != std::string::npos; at = readme.find(open, at)) {
        std::size_t end = readme.find(close, at + open.size());
        if (end == std::string::npos)
            break;
        blocks.push_back(readme.substr(at + open.size(), end + 1 - at - open.size()));
        at = end + close.size();
    }
    if (!blocks.empty())
        blocks.erase(blocks.begin());
    std::erase_if(
        blocks, [](const std::string& block) { return block.find("cmake --install") != std::string::npos; });
    return blocks;
}

// The manual's text as typed: its escapes for "-" and the backslash undone.
std::string unescaped(const std::string& line)
{
    std::string typed;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
            typed += line[++i] == '-' ? '-' : '\\';
            continue;
        }
        typed += line[i];
    }
    return typed;
}

struct manual_examples {
    std::vector<std::string> set_up;     // the lines before the examples
    std::vector<std::string> commands;   // one per example
};

// The EXAMPLES section of the manual page: the commands of its .EX block
// and of its "export PATH" line, then the command of each .TP entry.
manual_examples manual_examples_of(const std::string& page)
{
    manual_examples found;
    std::string text = text_of(page);
    std::size_t start = text.find(".SH EXAMPLES\n"), end = text.find("\n.SH ", start + 1);
    std::vector<std::string> lines;
    std::string section = text.substr(start, end - start);
    for (std::size_t at = 0, next; at < section.size(); at = next + 1) {
        next = section.find('\n', at);
        if (next == std::string::npos)
            next = section.size();
        lines.push_back(section.substr(at, next - at));
    }
    bool in_example = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == ".EX" || line == ".EE") {
            in_example = line == ".EX";
            continue;
        }
        if (in_example)
            found.set_up.insert(found.set_up.begin(), unescaped(line));
        else if (line.starts_with(".B export PATH="))
            found.set_up.insert(found.set_up.begin(), unescaped(line.substr(3)));
        else if (line == ".TP" && i + 1 < lines.size() && lines[i + 1].starts_with(".B "))
            found.commands.push_back(unescaped(lines[++i].substr(3)));
    }
    return found;
}

}   // namespace

TEST(ReadmeExamples, RunAsPrintedAndLeaveTheCloneAlone)
{
    std::vector<std::string> blocks = readme_examples();
    ASSERT_GE(blocks.size(), 3u) << "the use, the script and the pictures";
    std::string script;
    for (const std::string& block : blocks)
        script += block;
    clone_root clone;
    run_result r = clone.run(script);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // What the typing examples type: READ.ME, and the script's one .TXT member.
    for (const char* member : {"READ.ME", "DOCS/HEADER.TXT"}) {
        std::string content = text_of(KAVREL_SOURCE_DIR "/samples/src/" + std::string(member));
        EXPECT_NE(r.out.find(content), std::string::npos) << member << " was not typed";
    }
    clone.expect_left_alone();
}

TEST(ManualExamples, RunAsPrintedAndLeaveTheCloneAlone)
{
    manual_examples examples = manual_examples_of(build_dir + "/man/kavrel.1");
    ASSERT_EQ(examples.set_up.size(), 2u);
    ASSERT_GE(examples.commands.size(), 5u);
    clone_root clone;
    std::string results = clone.scratch + "/results";
    std::filesystem::create_directory(results);
    std::string script;
    for (const std::string& line : examples.set_up)
        script += line + "\n";
    for (std::size_t i = 0; i < examples.commands.size(); ++i) {
        std::string out = results + "/" + std::to_string(i);
        script += examples.commands[i] + " >'" + out + ".out' 2>'" + out + ".err' || echo $? >'" + out +
                  ".status'\n";
    }
    run_result r = clone.run(script);
    ASSERT_EQ(r.status, 0) << r.err;

    // The sample's members, as the files they were packed from.
    std::set<std::string> members;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KAVREL_SOURCE_DIR "/samples/src"))
        if (entry.is_regular_file())
            members.insert(text_of(entry.path().string()));
    for (std::size_t i = 0; i < examples.commands.size(); ++i) {
        const std::string& command = examples.commands[i];
        SCOPED_TRACE(command);
        std::string out = results + "/" + std::to_string(i);
        EXPECT_FALSE(file_exists(out + ".status")) << "status " << text_of(out + ".status");
        EXPECT_EQ(text_of(out + ".err"), "");
        std::string printed = text_of(out + ".out");
        // A member typed by its place is that member's bytes, not whatever
        // other offsets would decode to.
        if (command.find("-p @") != std::string::npos) {
            EXPECT_TRUE(members.count(printed)) << "typed:\n" << printed;
        }
    }
    clone.expect_left_alone();
}

// Standard output into a pipe whose reader has gone: the run ends by
// SIGPIPE, unless the signal is ignored, when the write error is told and
// the status is 255.
TEST(ManualNotes, ABrokenPipeEndsTheRunBySigpipeUnlessItIsIgnored)
{
    std::string dir = make_scratch_dir();
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", dir + "/SAMPLE.LZH");
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
        run_options options;
        options.stdout_reader_gone = true;
        options.sigpipe_ignored = ignored;
        run_result r = run_program(KAVREL_BINARY, {"-p", "SAMPLE", "READ.ME"}, dir, options);
        EXPECT_EQ(r.signal_number, ignored ? 0 : SIGPIPE);
        EXPECT_EQ(r.status, ignored ? 255 : -1);
        EXPECT_EQ(r.err, ignored ? "kavrel: write error: Broken pipe\n" : "");
    }
    std::filesystem::remove_all(dir);
}

// Under -h the status is the mode the picture asked for, on a card that
// has the mode and on one that lacks it, which says so.
TEST(ManualNotes, HeldStatusIsTheModeThePictureAskedFor)
{
    std::string dir = make_scratch_dir();
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", dir + "/SAMPLE.LZH");
    struct held_case {
        const char* adapter;
        const char* err;
    };
    const held_case cases[] = {
        {"vga", ""},
        {"cga", "kavrel: MANDEL.PCX: video mode 18 is not on the CGA card\n"},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.adapter);
        run_options options;
        options.environment = {"KAVREL_ADAPTER=" + std::string(c.adapter), "KAVREL_SCREEN=png:out"};
        run_result r = run_program(KAVREL_BINARY, {"-h", "SAMPLE", "MANDEL.PCX"}, dir, options);
        EXPECT_EQ(r.status, 18);
        EXPECT_EQ(r.err, c.err);
    }
    std::filesystem::remove_all(dir);
}
