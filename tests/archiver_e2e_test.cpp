// lzhpack as an archiver, end to end: the archive it replaces survives every
// failure, only files, directories and asked-for links are packed, trees
// keep their empty directories, modes and times, any number of workers
// writes the same archive, and members of 4 GiB and more round-trip through
// kavrel.
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::json;

namespace {

uint64_t le(const bytes& data, std::size_t at, std::size_t width)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint64_t{data.at(at + i)} << (8 * i);
    return value;
}

// The extended headers of the level-2 header at `at`, read from its bytes:
// type and data.
std::vector<std::pair<uint8_t, bytes>> level2_extensions(const bytes& archive, std::size_t at)
{
    std::vector<std::pair<uint8_t, bytes>> found;
    std::size_t total = le(archive, at, 2);
    std::size_t next = le(archive, at + 24, 2);
    std::size_t place = at + 26;
    while (next != 0 && place + next <= at + total) {
        bytes data(archive.begin() + static_cast<std::ptrdiff_t>(place + 1),
                   archive.begin() + static_cast<std::ptrdiff_t>(place + next - 2));
        found.emplace_back(archive[place], data);
        std::size_t size = next;
        next = le(archive, place + size - 2, 2);
        place += size;
    }
    return found;
}

const bytes* extension_of(const std::vector<std::pair<uint8_t, bytes>>& extensions, uint8_t type)
{
    for (const auto& [kind, data] : extensions)
        if (kind == type)
            return &data;
    return nullptr;
}

std::vector<json> json_lines(const std::string& out)
{
    std::vector<json> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(json::parse(out.substr(start, end - start)));
    return lines;
}

bool is_temporary(const std::string& name)
{
    return name.rfind(".lzhpack-", 0) == 0;
}

class Archiver : public scratch_dir_test {
protected:
    run_result pack(const std::vector<std::string>& arguments, run_options options = {})
    {
        return run_program(LZHPACK_BINARY, arguments, dir, options);
    }

    bool temporary_left() const
    {
        for (const std::string& name : directory_entries(dir))
            if (is_temporary(name))
                return true;
        return false;
    }

    // A sound archive already at OUT.LZH, whose bytes must survive.
    bytes old_archive()
    {
        write_file(path("old.txt"), word_text(3000, 5));
        run_result r = pack({"-q", "OUT.LZH", "old.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file(path("OUT.LZH"));
    }

    // Starts packing a large input, long enough to be acted on, and waits
    // until its temporary is there (the inputs have then been looked at).
    background_run start_large_pack(const std::string& name)
    {
        write_file(path(name), word_text(48 << 20, 9));
        run_options options;
        options.time_limit_s = 300;
        background_run run =
            start_program(LZHPACK_BINARY, {"-q", "-j", "1", "-m", "lh7", "OUT.LZH", name}, dir, options);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_s);
        while (!temporary_left() && !program_ended(run) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(temporary_left()) << "the archive is written under a temporary name";
        return run;
    }
};

}   // namespace

TEST_F(Archiver, AFailingWriteLeavesTheArchiveThatWasThere)
{
    const bytes before = old_archive();
    write_file(path("noise.bin"), random_bytes(600000, 3));
    run_options options;
    options.file_size_limit = 200000;
    run_result r = pack({"-q", "OUT.LZH", "noise.bin"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("lzhpack: OUT.LZH: write failed: File too large\n", 0), 0u) << r.err;
    EXPECT_EQ(read_file(path("OUT.LZH")), before);
    EXPECT_FALSE(temporary_left());
}

// A signal that ends the process removes the temporary; SIGKILL cannot be
// caught, but the old archive stays all the same.
TEST_F(Archiver, ASignalDuringPackingLeavesTheArchiveThatWasThere)
{
    const struct {
        int signal_number;
        bool temporary_removed;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGUSR1, true}, {SIGKILL, false}};
    for (const auto& c : cases) {
        const bytes before = old_archive();
        background_run run = start_large_pack("large.txt");
        ASSERT_FALSE(program_ended(run)) << "packing 48 MB takes longer than starting it";
        kill(run.pid, c.signal_number);
        run_result r = finish_program(run);
        EXPECT_EQ(r.signal_number, c.signal_number) << strsignal(c.signal_number);
        EXPECT_EQ(read_file(path("OUT.LZH")), before) << strsignal(c.signal_number);
        if (c.temporary_removed) {
            EXPECT_FALSE(temporary_left()) << strsignal(c.signal_number);
        }
        for (const std::string& name : directory_entries(dir))
            if (is_temporary(name))
                std::filesystem::remove(path(name));
    }
}

TEST_F(Archiver, ALinkAtTheArchiveIsReplacedNeverFollowed)
{
    const bytes precious = to_bytes("not to be written through a link\n");
    write_file(path("precious.txt"), precious);
    ASSERT_EQ(symlink("precious.txt", path("OUT.LZH").c_str()), 0);
    write_file(path("a.txt"), word_text(2000, 1));
    run_result r = pack({"-q", "OUT.LZH", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat status {};
    ASSERT_EQ(lstat(path("OUT.LZH").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << "the link itself is replaced";
    EXPECT_EQ(read_file(path("precious.txt")), precious);
    EXPECT_EQ(kavrel({"-m", "OUT.LZH"}).status, 0);
}

// The output name forgotten: the first file would be replaced by an
// archive of the others. An archive, an empty file and a lone end byte may
// be replaced; anything else only with -f.
TEST_F(Archiver, AnOutputThatIsNoArchiveIsRefusedWithoutForce)
{
    write_file(path("more.txt"), word_text(500, 2));
    const struct {
        const char* label;
        bytes content;
        bool replaced;
    } cases[] = {
        {"text", to_bytes("notes of the day\n"), false},
        {"one_byte_not_0", {'x'}, false},
        {"zeros", bytes(64, 0), false},
        {"empty", {}, true},
        {"closing_byte", {0}, true},
    };
    for (const auto& c : cases) {
        write_file(path("notes.txt"), c.content);
        run_result r = pack({"-q", "notes.txt", "more.txt"});
        if (c.replaced) {
            EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_EQ(r.err, "lzhpack: notes.txt: exists and is not an LZH archive (-f replaces it)\n") << c.label;
        EXPECT_EQ(read_file(path("notes.txt")), c.content) << c.label;
        EXPECT_FALSE(temporary_left()) << c.label;
        r = pack({"-q", "-f", "notes.txt", "more.txt"});
        EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
        EXPECT_EQ(kavrel({"-m", "notes.txt"}).out, "more.txt\n") << c.label;
    }
    // An archive is replaced without -f.
    bytes before = old_archive();
    EXPECT_EQ(pack({"-q", "OUT.LZH", "more.txt"}).status, 0);
    EXPECT_NE(read_file(path("OUT.LZH")), before);
}

TEST_F(Archiver, TheArchiveAmongTheInputsIsRefused)
{
    ASSERT_EQ(mkdir(path("tree").c_str(), 0755), 0);
    write_file(path("tree/a.txt"), word_text(500, 2));
    ASSERT_EQ(pack({"-q", "tree/OUT.LZH", "tree/a.txt"}).status, 0);
    const bytes before = read_file(path("tree/OUT.LZH"));
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"-q", "tree/OUT.LZH", "tree/a.txt", "tree/OUT.LZH"}, "tree/OUT.LZH"},
        {{"-q", "tree/OUT.LZH", "tree"}, "tree/OUT.LZH"},
        {{"-q", "-f", "./tree/OUT.LZH", "tree"}, "./tree/OUT.LZH"},
    };
    for (const auto& [arguments, out] : cases) {
        run_result r = pack(arguments);
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_EQ(r.err, "lzhpack: " + out + ": is one of the inputs\n");
        EXPECT_EQ(read_file(path("tree/OUT.LZH")), before);
    }
}

// lstat looks at every argument before anything is opened: a FIFO with no
// writer would block an open for reading.
TEST_F(Archiver, OnlyFilesDirectoriesAndAskedForLinksArePacked)
{
    write_file(path("a.txt"), word_text(500, 2));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("a.txt", path("link").c_str()), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = path("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string argument;
        std::string message;
    } cases[] = {
        {"fifo", "lzhpack: fifo: FIFO, not a regular file or a directory\n"},
        {"socket", "lzhpack: socket: socket, not a regular file or a directory\n"},
        {"/dev/null", "lzhpack: /dev/null: device, not a regular file or a directory\n"},
        {"link", "lzhpack: link: symbolic link, not followed (--links stores it as a link entry)\n"},
    };
    for (const auto& c : cases) {
        run_options options;
        run_result r = pack({"-q", "OUT.LZH", "a.txt", c.argument}, options);
        EXPECT_FALSE(r.timed_out) << c.argument;
        EXPECT_EQ(r.status, 1) << c.argument;
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(file_exists(path("OUT.LZH"))) << c.argument;
    }
    close(listener);

    // With --links the link is an entry of its own, "NAME|TARGET", and the
    // file it names is not read through it.
    run_result r = pack({"-q", "--links", "OUT.LZH", "link"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> lines = json_lines(kavrel({"--json", "OUT.LZH"}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["method"], "-lhd-");
    EXPECT_EQ(lines[0]["path"], "link|a.txt");
    EXPECT_EQ(lines[0]["packed_size"], 0);
    EXPECT_EQ(lines[0]["original_size"], 0);
}

// The size lstat gave is the size packed: a file that grows or shrinks while
// it is read is not packed at all.
TEST_F(Archiver, AFileThatChangesSizeWhileReadFails)
{
    const struct {
        const char* label;
        bool grow;
    } cases[] = {{"grows", true}, {"shrinks", false}};
    for (const auto& c : cases) {
        const bytes before = old_archive();
        background_run run = start_large_pack("large.txt");
        if (c.grow) {
            int fd = open(path("large.txt").c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(write(fd, "more", 4), 4);
            close(fd);
        } else {
            ASSERT_EQ(truncate(path("large.txt").c_str(), 1 << 20), 0);
        }
        run_result r = finish_program(run);
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_EQ(r.err, "lzhpack: large.txt: changed size while it was read; no archive written\n") << c.label;
        EXPECT_EQ(read_file(path("OUT.LZH")), before) << c.label;
        EXPECT_FALSE(temporary_left()) << c.label;
    }
}

// Directories are entries of their own with their times, empty ones
// included; level 2 stores every member's mode in extension 0x50. kavrel
// does not apply modes yet, so they are read from the header bytes.
TEST_F(Archiver, TreesKeepTheirDirectoriesModesAndTimes)
{
    struct entry {
        std::string path;
        mode_t mode;   // with the file type
        std::time_t time;
        bytes data;
    };
    const std::vector<entry> tree = {
        {"d", S_IFDIR | 0755, 1000000000, {}},
        {"d/empty", S_IFDIR | 0700, 1100000000, {}},
        {"d/secret", S_IFREG | 0600, 1200000000, word_text(900, 4)},
        {"d/sub", S_IFDIR | 0755, 1300000000, {}},
        {"d/sub/notes.txt", S_IFREG | 0644, 1400000000, word_text(20000, 5)},
        {"d/sub/run.sh", S_IFREG | 0755, 1500000000, to_bytes("#!/bin/sh\necho run\n")},
    };
    for (const entry& e : tree)
        if (S_ISDIR(e.mode))
            ASSERT_EQ(mkdir(path(e.path).c_str(), 0700), 0);
        else
            write_file(path(e.path), e.data);
    // Modes and times last, deepest first, so that no write changes them.
    for (auto e = tree.rbegin(); e != tree.rend(); ++e) {
        ASSERT_EQ(chmod(path(e->path).c_str(), e->mode & 07777), 0);
        timespec times[2] = {{e->time, 0}, {e->time, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(e->path).c_str(), times, 0), 0);
    }
    run_result r = pack({"-q", "-j", "3", "OUT.LZH", "d"});
    ASSERT_EQ(r.status, 0) << r.err;

    const bytes archive = read_file(path("OUT.LZH"));
    r = kavrel({"--json", "OUT.LZH"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const entry& e = tree[i];
        std::string stored = e.path;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        if (S_ISDIR(e.mode))
            stored += '\\';   // a directory entry's path is its directory part
        const json& line = lines[i];
        EXPECT_EQ(line["path"], stored);
        EXPECT_EQ(line["header_level"], 2);
        EXPECT_EQ(line["directory"], S_ISDIR(e.mode)) << e.path;
        EXPECT_EQ(line["original_size"], e.data.size()) << e.path;
        char when[32];
        std::tm utc{};
        gmtime_r(&e.time, &utc);
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
        EXPECT_EQ(line["time"], when) << e.path;
        auto extensions = level2_extensions(archive, line["header_offset"].get<std::size_t>());
        const bytes* mode = extension_of(extensions, 0x50);
        ASSERT_NE(mode, nullptr) << e.path;
        ASSERT_EQ(mode->size(), 2u);
        EXPECT_EQ(le(*mode, 0, 2), e.mode) << e.path;
        if (!S_ISDIR(e.mode)) {
            std::string name = e.path.substr(e.path.rfind('/') + 1);
            run_result typed = kavrel({"-p", "OUT.LZH", name});
            EXPECT_EQ(typed.status, 0) << e.path;
            EXPECT_EQ(to_bytes(typed.out), e.data) << e.path;
        }
    }
}

// Each member is coded by one worker from its own bytes alone, so the
// archive does not depend on how many there are; a member larger than a
// worker keeps in memory goes through its spool file.
TEST_F(Archiver, OneAndEightWorkersWriteTheSameArchive)
{
    ASSERT_EQ(mkdir(path("in").c_str(), 0755), 0);
    const std::size_t sizes[] = {0, 1, 3, 100, 5000, 70000, 300000, 6 << 20};
    int n = 0;
    for (std::size_t size : sizes) {
        write_file(path("in/text" + std::to_string(n)), word_text(size, n + 1));
        write_file(path("in/noise" + std::to_string(n)), random_bytes(size / 3, n + 7));
        ++n;
    }
    for (const char* method : {"lh0", "lh1", "lh5", "lh7"})
        for (const char* level : {"1", "2"}) {
            const std::string label = std::string(method) + " level " + level;
            run_result one = pack({"-q", "-j", "1", "-m", method, "-l", level, "ONE.LZH", "in"});
            run_result eight = pack({"-q", "-j", "8", "-m", method, "-l", level, "EIGHT.LZH", "in"});
            ASSERT_EQ(one.status, 0) << label << one.err;
            ASSERT_EQ(eight.status, 0) << label << eight.err;
            EXPECT_EQ(read_file(path("ONE.LZH")), read_file(path("EIGHT.LZH"))) << label;
            run_result listed = kavrel({"-v", "EIGHT.LZH"});
            EXPECT_EQ(listed.status, 0) << label << listed.out;
        }
    std::vector<json> lines = json_lines(kavrel({"--json", "EIGHT.LZH"}).out);
    ASSERT_EQ(lines.size(), 1 + 2 * std::size(sizes));
    const json& largest = lines.back();   // in\text7, 6 MB
    EXPECT_EQ(largest["path"], "in\\text7");
    EXPECT_EQ(largest["method"], "-lh7-");
    run_result typed = kavrel({"-p", "EIGHT.LZH", "text7"});
    EXPECT_EQ(typed.status, 0);
    EXPECT_TRUE(to_bytes(typed.out) == word_text(6 << 20, 8));
}

// Every static-Huffman stream ends with one byte of zero bits after its last
// code, counted in the packed size; kavrel reads every such member exactly.
TEST_F(Archiver, StaticHuffmanStreamsEndWithAPaddingByteThatKavrelReads)
{
    ASSERT_EQ(mkdir(path("small").c_str(), 0755), 0);
    std::vector<bytes> files;
    for (int i = 0; i < 60; ++i) {
        files.push_back(word_text(1000 + 120 * static_cast<std::size_t>(i), 50 + i));
        write_file(path("small/f" + std::to_string(100 + i)), files.back());
    }
    for (const char* method : {"lh5", "lh6", "lh7"}) {
        ASSERT_EQ(pack({"-q", "-m", method, "OUT.LZH", "small"}).status, 0);
        const bytes archive = read_file(path("OUT.LZH"));
        std::vector<json> lines = json_lines(kavrel({"--json", "OUT.LZH"}).out);
        ASSERT_EQ(lines.size(), files.size() + 1);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const json& line = lines[i];
            ASSERT_EQ(line["method"], std::string("-") + method + "-");
            std::size_t end = line["data_offset"].get<std::size_t>() + line["packed_size"].get<std::size_t>();
            EXPECT_EQ(archive.at(end - 1), 0) << method << " " << line["path"];
        }
        const std::string out = path(method);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        run_result r = run_kavrel({"-x", "../OUT.LZH"}, out);
        EXPECT_EQ(r.status, 0) << method << r.out;
        for (int i = 0; i < 60; ++i)
            EXPECT_TRUE(read_file(out + "/f" + std::to_string(100 + i)) == files[static_cast<std::size_t>(i)])
                << method << " f" << 100 + i;
    }
}

// A sparse input of 4 GiB and a few bytes: level 2 states its sizes in
// extension 0x42 and kavrel types it back whole; levels 0 and 1 refuse it.
TEST_F(Archiver, AMemberOfFourGibAndMoreRoundTrips)
{
    const uint64_t four_gib = uint64_t{1} << 32;
    const std::string tail = "the last bytes, past 4 GiB\n";
    {
        int fd = open(path("big").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(four_gib)),
                  static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-q", "-l", "1", "OUT.LZH", "big"},
          std::vector<std::string>{"-q", "-m", "lh1", "OUT.LZH", "big"}}) {
        run_result r = pack(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "lzhpack: big: 4 GiB or larger, more than a level-0 or level-1 header holds (-l 2 holds it)\n");
        EXPECT_FALSE(file_exists(path("OUT.LZH")));
    }
    run_options options;
    options.time_limit_s = 600;
    run_result r = pack({"-q", "-j", "2", "OUT.LZH", "big"}, options);
    std::filesystem::remove(path("big"));
    ASSERT_EQ(r.status, 0) << r.err;
    const bytes archive = read_file(path("OUT.LZH"));
    auto extensions = level2_extensions(archive, 0);
    const bytes* sizes = extension_of(extensions, 0x42);
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->size(), 16u);
    EXPECT_EQ(le(*sizes, 0, 8), le(archive, 7, 4)) << "the packed size is below 4 GiB";
    EXPECT_EQ(le(*sizes, 8, 8), four_gib + tail.size());
    EXPECT_EQ(le(archive, 11, 4), tail.size()) << "the 4-byte field keeps the low 32 bits";

    run_result typed = run_program("/bin/bash", {"-c", "set -o pipefail; \"$0\" -p OUT.LZH | tail -c 64", KAVREL_BINARY},
                                   dir, options);
    EXPECT_EQ(typed.status, 0) << typed.err;
    std::string expected = std::string(64 - tail.size(), '\0') + tail;
    EXPECT_EQ(typed.out, expected);
}

// A progress line goes to standard error when it is a terminal and the input
// is large: rewritten in place with a carriage return, and cleared at the
// end; -q silences it, and a small input or an error that is no terminal
// gets none.
TEST_F(Archiver, AProgressLineOnATerminalForALargeInput)
{
    write_file(path("large.txt"), word_text(96 << 20, 11));
    write_file(path("small.txt"), word_text(1 << 20, 12));
    run_result r = run_with_terminal_error(LZHPACK_BINARY, {"-j", "1", "-m", "lh7", "OUT.LZH", "large.txt"}, dir, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("\rlzhpack: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" of 96 MB, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" MB/s, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" left "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 62), "\r" + std::string(60, ' ') + "\r") << "the line is cleared";

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-q", "-j", "1", "-m", "lh7", "OUT.LZH", "large.txt"},
          std::vector<std::string>{"-j", "1", "-m", "lh7", "OUT.LZH", "small.txt"}}) {
        r = run_with_terminal_error(LZHPACK_BINARY, arguments, dir, 300);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << arguments[arguments.size() - 1];
    }
    run_options options;
    options.time_limit_s = 300;
    r = pack({"-j", "1", "-m", "lh7", "OUT.LZH", "large.txt"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "standard error is no terminal";
}
