// Bad input end to end: hostile archives, odd files where archives and
// members are looked for, failing outputs and closed descriptors. Every case
// runs the built kavrel with a time limit and checks its messages, its exit
// status and the files around it.
#include "archive/crc16.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

class HostileE2e : public scratch_dir_test {
protected:
    run_result kavrel(const std::vector<std::string>& args, run_options options = {}) const
    {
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
    EXPECT_EQ(r.err, overwrite_prompt + "\n" + overwrite_prompt + "\n");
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

    run_result extracted = run_with_terminal_output(KAVREL_BINARY, {"-x", "C"}, dir);
    EXPECT_EQ(extracted.out, "  " + shown + " [1]\n");
    EXPECT_EQ(read_file(path(hiding)), to_bytes("x"));   // the file keeps the stored name

    EXPECT_EQ(kavrel({"-m", "C"}).out, hiding + "\n");   // a file gets the stored bytes
}

static const std::string invalid = "  invalid file header -- skipping remainder of file\n";
static const std::string eof = "  unexpected eof\n";

// Files sent by modem were padded with 0x1A to whole blocks. Padding after
// the closing 0 byte is no member; archives written one after the other
// into one file still are, because their headers' checksums hold.
TEST_F(HostileE2e, TransferPaddingAfterTheEnd)
{
    bytes one = raw_archive({stored("A.TXT", "a")});
    bytes two = raw_archive({stored("B.TXT", "b")});
    struct padding_case {
        const char* what;
        bytes content;
        std::string listed;
    };
    const padding_case cases[] = {
        {"to a 128-byte block", joined(one, bytes(128 - one.size(), 0x1A)), "A.TXT\n"},
        {"several blocks", joined(one, bytes(1024 - one.size(), 0x1A)), "A.TXT\n"},
        {"shorter than a header", joined(one, bytes(5, 0x1A)), "A.TXT\n"},
        {"two archives in one file", joined(one, two), "A.TXT\nB.TXT\n"},
        {"two archives, then padding", joined(joined(one, two), bytes(300, 0x1A)), "A.TXT\nB.TXT\n"},
    };
    for (const padding_case& c : cases) {
        archive("P.LZH", c.content);
        run_result listed = kavrel({"-m", "P"});
        EXPECT_EQ(listed.out, c.listed) << c.what;
        EXPECT_EQ(listed.status, 0) << c.what;
        run_result x = kavrel({"-x", "P"});
        EXPECT_EQ(x.status, 0) << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}),
                  1 + static_cast<long>(std::count(c.listed.begin(), c.listed.end(), '\n')))
            << c.what;   // the archive and the members' files, nothing named after the padding
        std::filesystem::remove(path("A.TXT"));
        std::filesystem::remove(path("B.TXT"));
    }
    // Without the 0 byte in front, a damaged header is reported as ever.
    archive("P.LZH", joined(raw_member_bytes(stored("A.TXT", "a")), bytes(64, 0x1A)));
    EXPECT_EQ(kavrel({"-m", "P"}).status, 1);
}

// A write that fails on an output file fails that member, keeps what was
// written and goes on; a write that fails on standard output ends the run.
TEST_F(HostileE2e, WriteErrors)
{
    bytes big(5000, 'B');
    archive("W.LZH", raw_archive({stored("BIG.TXT", std::string(5000, 'B')), stored("SMALL.TXT", "small")}));

    run_options limited;
    limited.file_size_limit = 1000;
    run_result x = kavrel({"-x", "W"}, limited);
    EXPECT_EQ(x.out, announcement("BIG.TXT", 5000) + "  write error -- BIG.TXT: File too large\n" +
                         announcement("SMALL.TXT", 5));
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(read_file(path("BIG.TXT")), bytes(1000, 'B'));   // what was written stays
    EXPECT_EQ(read_file(path("SMALL.TXT")), to_bytes("small"));

    run_options full;
    full.stdout_path = "/dev/full";
    for (const char* option : {"-p", "-v", "-m", "-x"}) {
        std::filesystem::remove(path("BIG.TXT"));
        std::filesystem::remove(path("SMALL.TXT"));
        run_result r = kavrel({option, "W"}, full);
        EXPECT_EQ(r.err, "kavrel: write error: No space left on device\n") << option;
        EXPECT_EQ(r.status, 255) << option;
    }
    run_options closed;
    closed.stdout_closed = true;
    run_result c = kavrel({"-p", "W"}, closed);
    EXPECT_EQ(c.err, "kavrel: write error: Bad file descriptor\n");
    EXPECT_EQ(c.status, 255);
}

// Names that cannot be created, and files that are not regular files in
// the way: the member fails, with no question, and nothing is written
// through a link or into a FIFO, a device or the archive itself.
TEST_F(HostileE2e, FilesThatCannotBeCreated)
{
    std::filesystem::create_directories(path("SUB"));
    std::filesystem::create_directories(path("out"));
    write_file(path("out/TARGET"), "target");
    std::filesystem::create_symlink("../out/NEW", path("DANGLING"));
    std::filesystem::create_symlink("out/TARGET", path("LINKED"));
    ASSERT_EQ(mkfifo(path("FIFO").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", path("DEVICE"));
    const char* names[] = {"..", ".", "a/", "DIR\\", "SUB", "DANGLING", "LINKED", "FIFO", "DEVICE", "A.LZH"};
    std::vector<raw_member> members;
    for (const char* name : names)
        members.push_back(stored(name, "data"));
    members.push_back(stored("LAST", "last"));
    archive("A.LZH", raw_archive(members));
    bytes archive_bytes = read_file(path("A.LZH"));
    std::filesystem::create_hard_link(path("A.LZH"), path("SAME.LZH"));

    for (const std::string& answers : {std::string(""), std::string(20, 'y')}) {
        std::filesystem::remove(path("LAST"));
        run_result r = kavrel({"-x", "A"}, answers);
        std::string expected;
        for (const char* name : names) {
            std::string file = name[std::strlen(name) - 1] == '/' || name[std::strlen(name) - 1] == '\\' ? "" : name;
            expected += announcement(name, 4) + "could not create file '" + file + "'\n";
        }
        EXPECT_EQ(r.out, expected + announcement("LAST", 4));
        EXPECT_EQ(r.err, directories_hint);   // no question for any of them
        EXPECT_EQ(r.status, 10);
    }
    run_result same = kavrel({"-x", "@0,-1,-1,0,SAME.LZH", "A"}, "y");   // the archive under another name
    EXPECT_EQ(same.out, announcement("SAME.LZH", 4) + "could not create file 'SAME.LZH'\n");
    EXPECT_EQ(same.status, 1);

    EXPECT_EQ(read_file(path("A.LZH")), archive_bytes);
    EXPECT_EQ(read_file(path("out/TARGET")), to_bytes("target"));
    EXPECT_FALSE(file_exists(path("out/NEW")));
    EXPECT_EQ(read_file(path("LAST")), to_bytes("last"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("DANGLING")));
    EXPECT_TRUE(std::filesystem::is_fifo(path("FIFO")));
}

// An existing regular file is replaced only after Y; N and the end of input
// leave it byte for byte.
TEST_F(HostileE2e, FileInTheWay)
{
    archive("F.LZH", raw_archive({stored("F.TXT", "new data")}));
    const bytes old = {'o', 0, 'l', 0x1A, 'd', '\n'};
    struct answer_case {
        std::string input;
        bool replaced;
    };
    for (const answer_case& c : {answer_case{"n", false}, answer_case{"", false}, answer_case{"xN", false},
                                 answer_case{"y", true}}) {
        write_file(path("F.TXT"), old);
        run_result r = kavrel({"-x", "F"}, c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(read_file(path("F.TXT")), c.replaced ? to_bytes("new data") : old) << c.input;
    }
}

// A directory the user cannot write: every member fails to be created.
// Root writes anywhere, so as root the run drops to the user nobody.
TEST_F(HostileE2e, ReadOnlyDirectory)
{
    chmod(dir.c_str(), 0755);
    archive("R.LZH", raw_archive({stored("ONE", "1"), stored("TWO", "2")}));
    chmod(path("R.LZH").c_str(), 0644);
    std::filesystem::create_directories(path("ro"));
    chmod(path("ro").c_str(), 0555);
    run_options options;
    std::string binary = KAVREL_BINARY;
    if (geteuid() == 0) {
        options.user = 65534;
        // A copy that the user can run wherever the build directory lies.
        binary = path("kavrel");
        std::filesystem::copy_file(KAVREL_BINARY, binary);
        chmod(binary.c_str(), 0755);
    }
    run_result r = run_program(binary, {"-x", "../R"}, path("ro"), options);
    if (r.status == 127 && r.out.empty())
        GTEST_SKIP() << "cannot run kavrel as the user nobody here";
    EXPECT_EQ(r.out, announcement("ONE", 1) + "could not create file 'ONE'\n" + announcement("TWO", 1) +
                         "could not create file 'TWO'\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(path("ro")));
}

// While members are typed, every message goes to standard error, so that
// standard output holds the members' bytes and nothing else.
TEST_F(HostileE2e, MessagesStayOutOfTypedData)
{
    bytes good = raw_member_bytes(stored("A.TXT", "abc"));
    raw_member bad_crc = stored("C.TXT", "crc");
    bad_crc.crc = 0x1234;
    struct typed_case {
        const char* what;
        bytes content;
        std::string err;
    };
    const typed_case cases[] = {
        {"damaged header", joined(good, {0xFF}), invalid},
        {"header cut short", joined(good, {30, 0, '-'}), eof},
        {"CRC", joined(good, raw_archive({bad_crc})), "  CRC error -- C.TXT\n"},
    };
    for (const typed_case& c : cases) {
        archive("T.LZH", c.content);
        run_result p = kavrel({"-p", "T"});
        EXPECT_EQ(p.out, std::string("abc") + (c.err == invalid || c.err == eof ? "" : "crc")) << c.what;
        EXPECT_EQ(p.err, c.err) << c.what;
        EXPECT_EQ(p.status, 1) << c.what;
        run_result listed = kavrel({"-m", "T"});   // listing keeps them beside the lines
        EXPECT_EQ(listed.err, "") << c.what;
    }
}

// An empty member is an empty file: no message, no failure, nothing typed.
TEST_F(HostileE2e, EmptyMembers)
{
    std::vector<raw_member> members;
    for (int i = 0; i < 300; ++i)
        members.push_back(stored("E" + std::to_string(i), ""));
    members.push_back(stored("LAST", "z"));
    archive("E.LZH", raw_archive(members));
    run_result x = kavrel({"-x", "E"});
    std::string expected;
    for (int i = 0; i < 300; ++i)
        expected += announcement("E" + std::to_string(i), 0);
    EXPECT_EQ(x.out, expected + announcement("LAST", 1));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("E299")), bytes{});
    run_result p = kavrel({"-p", "E"});
    EXPECT_EQ(p.out, "z");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.status, 0);

    // A coded member of size 0 too, and a size of 0 given by the "@" argument.
    archive("C.LZH", pack_archive({pack_source{"EMPTY", {}}, pack_source{"TEXT", to_bytes("text text text")}}));
    EXPECT_EQ(kavrel({"-p", "C"}).out, "text text text");
    run_result zero = kavrel({"-x", "@0,-1,0,0,ZERO", "C"});
    EXPECT_EQ(zero.out, announcement("ZERO", 0));
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(read_file(path("ZERO")), bytes{});
}

// Every length of a small archive cut short: a cut inside a header or a
// member's data is reported once, a cut right before a header is an end.
TEST_F(HostileE2e, TruncatedAtEveryLength)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "line " + std::to_string(i) + " of the first member\n";
    bytes first = pack_member(pack_source{"FIRST.TXT", to_bytes(text)});
    ASSERT_EQ(std::string(first.begin() + 2, first.begin() + 7), "-lh1-");
    bytes second = raw_member_bytes(stored("SECOND.TXT", "second"));
    bytes whole = joined(joined(first, second), {0});
    const std::size_t first_data = first[0] + 2u, first_end = first.size();
    const std::size_t second_data = first_end + second[0] + 2u, second_end = first_end + second.size();

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        archive("T.LZH", bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        std::string lines;
        bool cut;
        if (length < first_data) {
            cut = length > 0;
        } else if (length <= first_end) {
            lines = "FIRST.TXT\n";
            cut = length < first_end;
        } else {
            lines = length >= second_data ? "FIRST.TXT\nSECOND.TXT\n" : "FIRST.TXT\n";
            cut = length < second_data || length < second_end;
        }
        run_result listed = kavrel({"-m", "T"});
        EXPECT_EQ(listed.out, lines + (cut ? eof : "")) << length;
        EXPECT_EQ(listed.status, cut ? 1 : 0) << length;

        // Extraction reports the cut member, or the cut header, at least once
        // and at most once per member.
        run_result x = kavrel({"-x", "T"});
        EXPECT_EQ(x.status == 0, !cut) << length << "\n" << x.out;
        EXPECT_LE(x.status, 2) << length;
        if (length >= first_end) {
            EXPECT_EQ(read_file(path("FIRST.TXT")), to_bytes(text)) << length;
        }
        if (file_exists(path("SECOND.TXT"))) {
            EXPECT_LE(read_file(path("SECOND.TXT")).size(), 6u);
        }
        std::filesystem::remove(path("FIRST.TXT"));
        std::filesystem::remove(path("SECOND.TXT"));
    }

    // Cut deep inside the first member's data: its data ends early, which
    // is counted once; the walk then ends without a second message.
    archive("T.LZH", bytes(whole.begin(), whole.begin() + static_cast<long>(first_data + 5)));
    for (const char* option : {"-x", "-p"}) {
        run_result r = kavrel({option, "T"});
        std::string message = "  unexpected end of data -- FIRST.TXT\n";
        EXPECT_EQ(option[1] == 'x' ? r.out : r.err,
                  option[1] == 'x' ? announcement("FIRST.TXT", static_cast<long>(text.size())) + message : message);
        EXPECT_EQ(r.status, 1) << option;
    }
}

// Each value of the size byte, followed by a header of that size where it
// is a valid size and by zeros where it is not.
TEST_F(HostileE2e, EverySizeByte)
{
    for (int size = 0; size <= 255; ++size) {
        bool valid = size >= 21 && size <= 98;
        bytes content;
        std::string name;
        if (valid) {
            raw_member m = stored("M.TXT", "abc");
            m.header_size = size;
            content = raw_archive({m});
            name = std::string("M.TXT").substr(0, size > 22 ? std::min(5, size - 22) : 0);
        } else {
            content = joined({static_cast<uint8_t>(size)}, bytes(120, 0));
        }
        archive("S.LZH", content);
        run_result listed = kavrel({"-m", "S"});   // every member
        std::string expected = valid ? name + "\n" : size == 0 ? "" : invalid;
        EXPECT_EQ(listed.out, expected) << size;
        EXPECT_EQ(listed.status, valid || size == 0 ? 0 : 1) << size;
        run_result typed = kavrel({"-p", "S"});
        EXPECT_EQ(typed.out, valid ? "abc" : "") << size;
        EXPECT_EQ(typed.status, listed.status) << size;
    }
}

// Packed sizes that point back at the header, into it, nowhere and past the
// end of the file.
TEST_F(HostileE2e, PackedSizes)
{
    raw_member m = stored("M.TXT", "abc");
    const long header = static_cast<long>(raw_member_bytes(m).size()) - 3;   // S + 2
    struct packed_case {
        long packed;
        std::string out;
        int status;
    };
    const packed_case cases[] = {
        {-header - 1, "M.TXT\n" + invalid, 1},   // before the header
        {-header, "M.TXT\n" + invalid, 1},       // the header again, forever
        {-header + 1, "M.TXT\n" + invalid, 1},   // its checksum byte read as a size
        {0, "M.TXT\n" + eof, 1},                 // the data read as a header of 97 bytes, cut short
        {3, "M.TXT\n", 0},                       // right
        {4, "M.TXT\n", 0},                       // the closing 0 byte skipped
        {5, "M.TXT\n", 0},                       // exactly the end of the file
        {6, "M.TXT\n" + eof, 1},                 // one past the end
        {1000000, "M.TXT\n" + eof, 1},
        {INT32_MAX, "M.TXT\n" + eof, 1},
        {INT32_MIN, "M.TXT\n" + invalid, 1},
    };
    for (const packed_case& c : cases) {
        m.packed_size = c.packed;
        archive("K.LZH", joined(raw_archive({m}), {0}));
        run_result r = kavrel({"-m", "K"});
        EXPECT_EQ(r.out, c.out) << c.packed;
        EXPECT_EQ(r.status, c.status) << c.packed;
        // With an "@" name the walk ends after that member, wherever the next
        // header would be: the member is all there is to report.
        run_result named = kavrel({"-p", "@0,-1,-1,0,M.TXT", "K"});
        EXPECT_EQ(named.out, "abc") << c.packed;
        EXPECT_EQ(named.err, "") << c.packed;
        EXPECT_EQ(named.status, 0) << c.packed;
    }
}

// Original sizes of 0, 1 and 2^32 - 1 over three bytes of data at the end of
// the file: the output is bounded by what the file holds.
TEST_F(HostileE2e, OriginalSizesOverShortData)
{
    for (const char* method : {"-lh0-", "-lh1-"}) {
        struct size_case {
            int64_t original;
            std::string out;
            int status;
        };
        const size_case cases[] = {
            {0, "", 0},
            {1, "", 0},
            {0xFFFFFFFF, "  unexpected end of data -- M.TXT\n", 1},
        };
        for (const size_case& c : cases) {
            raw_member m = stored("M.TXT", "");
            m.method = method;
            m.data = std::string(method) == "-lh0-" ? to_bytes("abc") : lh1_compress(to_bytes("abc"));
            m.original_size = c.original;
            bytes produced = to_bytes("abc");
            produced.resize(static_cast<std::size_t>(std::min<int64_t>(c.original, 3)));
            m.crc = crc16_update(0, produced.data(), produced.size());
            archive("O.LZH", raw_member_bytes(m));
            run_result x = kavrel({"-x", "O"});
            EXPECT_EQ(x.out, announcement("M.TXT", static_cast<int32_t>(c.original)) + c.out) << method << c.original;
            EXPECT_EQ(x.status, c.status) << method << c.original;
            bytes file = read_file(path("M.TXT"));
            EXPECT_LE(file.size(), 1024u) << method << c.original;   // zero bits past the end decode to a little
            EXPECT_EQ(bytes(file.begin(), file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 3))),
                      bytes(produced.begin(), produced.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 3))));
            std::filesystem::remove(path("M.TXT"));
        }
    }
}
