// Extraction and typing, run through the built kavrel on archives made by
// the project's packer, plus hand-made members for the other methods.
#include "archive/crc16.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

class OutputE2e : public scratch_dir_test {};

static pack_source source(const std::string& name, const bytes& data)
{
    pack_source s;
    s.name = name;
    s.data = data;
    return s;
}

TEST_F(OutputE2e, ExtractsEveryKindOfDataExactly)
{
    // Long enough members rebuild the model's tree several times.
    bytes mixed = word_text(150000, 7);
    bytes noise = random_bytes(60000, 3);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const std::vector<pack_source> sources = {
        source("TEXT.TXT", word_text(20000, 7)),
        source("BINARY.BIN",
               [] {
                   bytes b;
                   for (int i = 0; i < 5000; ++i) {
                       b.push_back(uint8_t(i));
                       b.push_back(uint8_t(i * 7 >> 3));
                   }
                   return b;
               }()),
        source("SAME.DAT", bytes(70000, 'A')),
        source("NOISE.DAT", random_bytes(9000, 1)),
        source("ONE.TXT", {'!'}),
        source("SPACES.TXT", bytes(5000, ' ')),
        source("MIXED.DAT", mixed),
    };
    archive("ALL.LZH", pack_archive(sources));
    run_result r = kavrel({"-x", "ALL"});
    std::string expected;
    for (const pack_source& s : sources)
        expected += announcement(s.name, s.data.size());
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    for (const pack_source& s : sources)
        EXPECT_EQ(read_file(path(s.name)), s.data) << s.name;
}

TEST_F(OutputE2e, TypesMembersWithoutAnnouncementOrSeparator)
{
    bytes a = word_text(3000, 7), b = {'x', 'y'};
    archive("T.LZH", pack_archive({source("A.TXT", a), source("DIR\\B.TXT", b)}));
    bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    for (const char* option : {"-p", "-C"}) {
        run_result r = kavrel({option, "T"});
        EXPECT_EQ(to_bytes(r.out), both);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(kavrel({"-p", "T", "B.TXT"}).out, "xy");
    EXPECT_FALSE(file_exists(path("A.TXT")));
}

TEST_F(OutputE2e, WritesUnderTheBareNameInTheCurrentDirectory)
{
    archive("D.LZH", pack_archive({source("DIR\\SUB\\FILE.TXT", {'1'}), source("ONE/TWO\\NAME", {'2'}),
                                   source("ONE\\TWO/OTHER", {'3'}), source("DIR\\", {'4'})}));
    run_result r = kavrel({"-xv", "D"});   // only the x counts
    EXPECT_EQ(r.out, announcement("DIR\\SUB\\FILE.TXT", 1) + announcement("ONE/TWO\\NAME", 1) +
                         announcement("ONE\\TWO/OTHER", 1) + announcement("DIR\\", 1) +
                         "could not create file ''\n");
    EXPECT_EQ(r.status, 1);   // a file that cannot be created fails its member
    EXPECT_EQ(read_file(path("FILE.TXT")), bytes{'1'});
    EXPECT_EQ(read_file(path("NAME")), bytes{'2'});
    EXPECT_EQ(read_file(path("OTHER")), bytes{'3'});
    EXPECT_FALSE(file_exists(path("DIR")));
}

TEST_F(OutputE2e, OverwriteQuestion)
{
    struct answer_case {
        std::string keys;
        std::string err;
        bool overwritten;
    };
    const answer_case cases[] = {
        {"y", overwrite_prompt + "y\n", true},
        {"Y", overwrite_prompt + "Y\n", true},
        {"n", overwrite_prompt + "n\n", false},
        {"N", overwrite_prompt + "N\n", false},
        // Other keys ask again.
        {"q\nY", overwrite_prompt + "q\n" + overwrite_prompt + "\n\n" + overwrite_prompt + "Y\n", true},
        {"", overwrite_prompt + "\n", false},   // the end of input answers N
        {"x", overwrite_prompt + "x\n" + overwrite_prompt + "\n", false},
    };
    archive("O.LZH", pack_archive({source("F.TXT", word_text(500, 7))}));
    for (const answer_case& c : cases) {
        write_file(path("F.TXT"), "old");
        run_result r = kavrel({"-x", "O"}, c.keys);
        EXPECT_EQ(r.out, announcement("F.TXT", 500)) << c.keys;
        EXPECT_EQ(r.err, c.err) << c.keys;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(path("F.TXT")), c.overwritten ? word_text(500, 7) : to_bytes("old")) << c.keys;
    }
}

TEST_F(OutputE2e, SecondMemberOfTheSameBareNameAsks)
{
    archive("S.LZH", pack_archive({source("A\\X.TXT", {'a'}), source("B\\X.TXT", {'b'})}));
    run_result r = kavrel({"-x", "S"}, "n");
    EXPECT_EQ(r.err, directories_hint + overwrite_prompt + "n\n");
    EXPECT_EQ(read_file(path("X.TXT")), bytes{'a'});
}

TEST_F(OutputE2e, EmptyMemberIsAnEmptyFile)
{
    archive("E.LZH", pack_archive({source("EMPTY", {}), source("AFTER", {'z'})}));
    run_result r = kavrel({"-x", "E"});
    EXPECT_EQ(r.out, announcement("EMPTY", 0) + announcement("AFTER", 1));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(path("EMPTY")), bytes{});
    EXPECT_EQ(read_file(path("AFTER")), bytes{'z'});
    EXPECT_EQ(kavrel({"-p", "E"}).out, "z");
}

TEST_F(OutputE2e, StoredMethodsAreCopied)
{
    bytes data = random_bytes(300, 9);
    raw_member lh0, lz4, cut;
    lh0.method = "-lh0-";
    lh0.name = "LH0.BIN";
    lh0.data = data;
    lz4.method = "-lz4-";
    lz4.name = "LZ4.BIN";
    lz4.data = data;
    cut.method = "-lh0-";   // cut short by the end of the file: it stops there
    cut.name = "CUT.BIN";
    cut.data = bytes(data.begin(), data.begin() + 100);
    cut.original_size = 300;
    cut.crc = 0x1234;
    bytes content = raw_member_bytes(lh0);
    for (const raw_member& m : {lz4, cut}) {
        bytes one = raw_member_bytes(m);
        content.insert(content.end(), one.begin(), one.end());
    }
    archive("ST.LZH", content);
    run_result r = kavrel({"-x", "ST"});
    EXPECT_EQ(r.out, announcement("LH0.BIN", 300) + announcement("LZ4.BIN", 300) +
                         announcement("CUT.BIN", 300) + "  unexpected end of data -- CUT.BIN\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(path("LH0.BIN")), data);
    EXPECT_EQ(read_file(path("LZ4.BIN")), data);
    EXPECT_EQ(read_file(path("CUT.BIN")), bytes(data.begin(), data.begin() + 100));
}

// Directory entries (-lhd-) are no coding: tests/levels_e2e_test.cpp.
TEST_F(OutputE2e, AnyOtherMethodFieldIsDecoded)
{
    bytes data = word_text(2000, 7);
    raw_member m;
    m.method = "-abc-";
    m.name = "ODD.TXT";
    m.data = lh1_compress(data);
    m.original_size = static_cast<int64_t>(data.size());
    m.crc = crc16_update(0, data.data(), data.size());   // of the original data, not the coded bytes
    archive("M.LZH", raw_archive({m}));
    run_result r = kavrel({"-p", "M"});
    EXPECT_EQ(to_bytes(r.out), data);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// An "-lh1-" member whose compressed data is damaged still yields its full
// size, and the CRC tells; one cut short stops where its data ends.
TEST_F(OutputE2e, DamagedDataIsReportedByItsCrc)
{
    bytes data = word_text(8000, 7);
    bytes member = pack_member(source("DATA.TXT", data));
    ASSERT_EQ(std::string(member.begin() + 2, member.begin() + 7), "-lh1-");
    std::size_t data_at = member[0] + 2u;
    bytes flipped = member;
    flipped[data_at + (member.size() - data_at) / 2] ^= 0x10;
    // Zero bytes behind it, which the walk skips: the damaged data may read
    // on into them without running off the end of the file.
    flipped.resize(flipped.size() + 4000, 0);
    archive("F.LZH", flipped);

    run_result x = kavrel({"-x", "F"});
    EXPECT_EQ(x.out, announcement("DATA.TXT", 8000) + "  CRC error -- DATA.TXT\n");
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(read_file(path("DATA.TXT")).size(), 8000u);   // kept as written

    run_result p = kavrel({"-p", "F"});
    EXPECT_EQ(p.out.size(), 8000u);
    EXPECT_EQ(p.err, "  CRC error -- DATA.TXT\n");
    EXPECT_EQ(p.status, 1);

    bytes truncated(member.begin(), member.begin() + data_at + (member.size() - data_at) / 2);
    archive("F.LZH", truncated);
    run_result t = kavrel({"-p", "F"});
    EXPECT_LT(t.out.size(), 8000u);
    EXPECT_EQ(std::string(t.out.begin(), t.out.begin() + 1000),
              std::string(data.begin(), data.begin() + 1000));
    EXPECT_EQ(t.err, "  unexpected end of data -- DATA.TXT\n");
    EXPECT_EQ(t.status, 1);
}

TEST_F(OutputE2e, DirectMemberOverrides)
{
    bytes first = word_text(1000, 7), second = random_bytes(50, 5);
    bytes one = pack_member(source("FIRST.TXT", first));
    bytes two = pack_member(source("SECOND.BIN", second));
    bytes content = one;
    content.insert(content.end(), two.begin(), two.end());
    content.push_back(0);
    archive("D.LZH", content);
    std::string second_at = std::to_string(one.size());
    std::string second_data_at = std::to_string(one.size() + two[0] + 2);

    // A name: that member only, written under that name as given.
    std::filesystem::create_directories(path("Out"));
    run_result named = kavrel({"-x", "@" + second_at + ",-1,-1,0,OUT\\COPY.BIN", "D"});
    EXPECT_EQ(named.out, announcement("OUT\\COPY.BIN", 50));
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(read_file(path("Out/COPY.BIN")), second);

    // A size: the decoder yields that many bytes, the announcement keeps the
    // stored size, and no CRC is compared.
    run_result sized = kavrel({"-p", "@" + second_at + ",-1,20", "D"});
    EXPECT_EQ(to_bytes(sized.out), bytes(second.begin(), second.begin() + 20));
    EXPECT_EQ(sized.err, "");
    EXPECT_EQ(sized.status, 0);
    run_result sized_x = kavrel({"-x", "@" + second_at + ",-1,20,0,PART.BIN", "D"});
    EXPECT_EQ(sized_x.out, announcement("PART.BIN", 50));
    EXPECT_EQ(read_file(path("PART.BIN")).size(), 20u);

    // A data offset: decoding starts there, whatever the header says. The
    // second header's stored member copies the first member's coded bytes.
    ASSERT_EQ(std::string(two.begin() + 2, two.begin() + 7), "-lh0-");
    bytes first_coded(one.begin() + one[0] + 2, one.end());
    run_result moved = kavrel({"-p",
                               "@" + second_at + "," + std::to_string(one[0] + 2) + "," +
                                   std::to_string(first_coded.size()) + ",0,X",
                               "D"});
    EXPECT_EQ(to_bytes(moved.out), first_coded);
    EXPECT_EQ(moved.err, "");
    EXPECT_EQ(moved.status, 0);
}

// The CRC sits right after the name, inside the S counted bytes. A header cut
// short of it (L > S - 22) carries none, and its member is taken as it
// comes; one that just holds it is checked.
TEST_F(OutputE2e, HeaderTooShortForACrcComparesNone)
{
    struct short_header_case {
        int name_length;
        std::string out;
        int status;
    };
    const short_header_case cases[] = {
        {3, announcement("ABC", 4) + "  CRC error -- ABC\n", 1},   // the CRC is "DE", the name's next bytes
        {4, announcement("ABC", 4), 0},
        {40, announcement("ABC", 4), 0},
    };
    for (const short_header_case& c : cases) {
        raw_member m;
        m.name = "ABCDEFGH";
        m.header_size = 22 + 3;   // the name's first 5 bytes, and no room for more
        m.name_length = c.name_length;
        m.data = to_bytes("data");
        archive("C.LZH", raw_archive({m}));
        std::filesystem::remove(path("ABC"));
        run_result r = kavrel({"-x", "C"});
        EXPECT_EQ(r.out, c.out) << c.name_length;
        EXPECT_EQ(r.status, c.status) << c.name_length;
        EXPECT_EQ(read_file(path("ABC")), to_bytes("data")) << c.name_length;
    }
}

TEST_F(OutputE2e, PackerToolRoundTrip)
{
    std::string src = path("src");
    std::filesystem::create_directories(src + "/sub");
    write_file(src + "/notes.txt", word_text(12000, 7));
    write_file(src + "/sub/noise.bin", random_bytes(4000, 11));
    write_file(src + "/empty", bytes{});
    run_result packed =
        run_program(LZHPACK_BINARY, {"-m", "lh1", "../P.LZH", "notes.txt", "sub/noise.bin", "empty"}, src);
    ASSERT_EQ(packed.status, 0) << packed.err;

    run_result listed = kavrel({"-m", "P"});
    EXPECT_EQ(listed.out, "notes.txt\nsub\\noise.bin\nempty\n");
    run_result x = kavrel({"-x", "P"});
    EXPECT_EQ(x.out, announcement("notes.txt", 12000) + announcement("sub\\noise.bin", 4000) +
                         announcement("empty", 0));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(read_file(path("notes.txt")), read_file(src + "/notes.txt"));
    EXPECT_EQ(read_file(path("noise.bin")), read_file(src + "/sub/noise.bin"));
}

// The archive the README lists: its lines are reviewed here, and every
// member must come out equal to the file it was packed from.
TEST_F(OutputE2e, BundledSample)
{
    std::string samples = std::string(KAVREL_SOURCE_DIR) + "/samples";
    run_result listed = run_kavrel({samples + "/SAMPLE"}, dir);
    EXPECT_EQ(listed.out, "  --rw-     674 /     399   5 Mar 91  14:07:32   READ.ME\n"
                          "  --rw-     710 /     368  17 Nov 90  09:05:04   DOCS\\HEADER.TXT\n"
                          "  --rw-     512 /     512  30 Jun 89  23:59:58   NOISE.BIN\n"
                          "  --rw-    4007 /    1118  14 Feb 90  10:20:30   TITLE.BLD\n"
                          "  --rw-   57550 /   32516   1 Jul 91  16:45:00   MANDEL.PCX\n"
                          "  --rw-   16391 /    1990  24 Dec 88  08:00:10   RINGS.BLD\n");
    EXPECT_EQ(listed.status, 0);

    run_result x = run_kavrel({"-x", samples + "/SAMPLE"}, dir);
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_EQ(read_file(path("READ.ME")), read_file(samples + "/src/READ.ME"));
    EXPECT_EQ(read_file(path("HEADER.TXT")), read_file(samples + "/src/DOCS/HEADER.TXT"));
    EXPECT_EQ(read_file(path("NOISE.BIN")), read_file(samples + "/src/NOISE.BIN"));
    for (const char* picture : {"TITLE.BLD", "MANDEL.PCX", "RINGS.BLD"})
        EXPECT_EQ(read_file(path(picture)), read_file(samples + "/src/" + picture)) << picture;
}

TEST_F(OutputE2e, SixteenOptionLetters)
{
    const std::string no_screen_note =
        "kavrel: no screen to show pictures on; KAVREL_SCREEN=png:DIR writes them as PNG files\n";
    raw_member m;
    m.name = "A.TXT";
    m.data = to_bytes("hi");
    archive("O.LZH", raw_archive({m}));
    struct option_case {
        const char* letters;
        std::string out, err;
        int status;
    };
    const option_case cases[] = {
        {"xX", announcement("A.TXT", 2), "", 0},
        {"vV", "  --rw-       2 /       2   1 Jan 80  00:00:00   A.TXT\n", "", 0},
        {"mM", "A.TXT\n", "", 0},
        {"pPcC", "hi", "", 0},
        // A member that is no picture is passed over; H ends on it with 255.
        // With no display and no terminal there is no screen to show on.
        {"gGsS", "", no_screen_note, 0},
        {"hH", "", no_screen_note, 255},
    };
    run_options options;
    options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "KAVREL_SCREEN="};
    for (const option_case& c : cases) {
        for (const char* letter = c.letters; *letter; ++letter) {
            std::filesystem::remove(path("A.TXT"));
            run_result r = run_program(KAVREL_BINARY, {std::string("-") + *letter, "O"}, dir, options);
            EXPECT_EQ(r.out, c.out) << *letter;
            EXPECT_EQ(r.err, c.err) << *letter;
            EXPECT_EQ(r.status, c.status) << *letter;
            EXPECT_EQ(file_exists(path("A.TXT")), c.letters[0] == 'x') << *letter;
        }
    }
}

// On a terminal the answer is one key, taken without waiting for Enter, and
// the terminal is back in line mode with echo afterwards.
TEST_F(OutputE2e, OverwriteQuestionOnATerminal)
{
    archive("O.LZH", pack_archive({source("F.TXT", to_bytes("new"))}));
    write_file(path("F.TXT"), "old");
    terminal_run run = run_on_terminal(KAVREL_BINARY, {"-x", "O"}, dir, 'y');
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, overwrite_prompt + "y\n");
    EXPECT_TRUE(run.terminal_restored);
    EXPECT_EQ(read_file(path("F.TXT")), to_bytes("new"));
}

// Where the decoder leaves the stream decides what the walk reads next when
// the "@" argument gives a data offset: the walk goes on from one byte before
// that place. A coded member leaves it one byte past its last data byte (the
// walk then finds the next header); a stored member right after its last byte.
TEST_F(OutputE2e, DirectMemberFormsGoOnFromWhereTheDecoderLeftTheStream)
{
    bytes first = word_text(3000, 7), second = random_bytes(40, 21);
    second.insert(second.end(), first.begin(), first.begin() + 400);   // worth coding
    bytes one = pack_member(source("FIRST.TXT", first));
    bytes two = pack_member(source("SECOND.TXT", second));
    ASSERT_EQ(std::string(one.begin() + 2, one.begin() + 7), "-lh1-");
    ASSERT_EQ(std::string(two.begin() + 2, two.begin() + 7), "-lh1-");
    bytes content = one;
    content.insert(content.end(), two.begin(), two.end());
    content.push_back(0);
    archive("D.LZH", content);
    std::string one_data = std::to_string(one[0] + 2);
    std::string two_at = std::to_string(one.size());
    std::string two_data = std::to_string(one.size() + two[0] + 2);

    // A stored member whose data holds a whole member S - 1 bytes in: cut to
    // S bytes with a data offset, the walk goes on at that inner member.
    const std::size_t cut = 25;
    bytes inner_data = to_bytes("inner member");
    raw_member inner;
    inner.name = "INNER.TXT";
    inner.data = inner_data;
    raw_member outer;
    outer.name = "OUTER.BIN";
    outer.data = random_bytes(cut - 1, 22);
    bytes inner_bytes = raw_member_bytes(inner);
    outer.data.insert(outer.data.end(), inner_bytes.begin(), inner_bytes.end());
    archive("S.LZH", raw_archive({outer}));
    std::string outer_data = std::to_string(raw_member_bytes(outer).size() - outer.data.size());

    struct form_case {
        std::string at, archive;
        bytes out;
    } cases[] = {
        {"@0", "D", joined(first, second)},
        {"@0," + one_data, "D", joined(first, second)},
        {"@-1," + one_data, "D", joined(first, second)},
        {"@" + two_at + "," + two_data, "D", second},
        {"@0," + one_data + ",-1,0,NAME", "D", first},
        {"@0,-1,1234", "D", joined(bytes(first.begin(), first.begin() + 1234), second)},
        {"@" + two_at + ",-1,1", "D", bytes(second.begin(), second.begin() + 1)},
        {"@0," + outer_data + "," + std::to_string(cut), "S",
         joined(bytes(outer.data.begin(), outer.data.begin() + cut), inner_data)},
    };
    for (const form_case& c : cases) {
        run_result r = kavrel({"-p", c.at, c.archive});
        EXPECT_EQ(to_bytes(r.out), c.out) << c.at;
        EXPECT_EQ(r.err, "") << c.at;
        EXPECT_EQ(r.status, 0) << c.at;
    }
}

// The window's last 60 bytes are not filled at the start of a coded member:
// a member that copies them (a match of 60 at position 4095 as its first
// symbol, the bits C5 FF FF) shows what the coded member before it left
// there, past a stored member, which does not touch the window.
TEST_F(OutputE2e, WindowTailCarriesFromACodedMemberToTheNext)
{
    raw_member probe;
    probe.method = "-lh1-";
    probe.name = "PROBE";
    probe.data = {0xC5, 0xFF, 0xFF};
    probe.original_size = 60;
    raw_member stored;
    stored.name = "STORED";
    stored.data = to_bytes("stored bytes");

    for (std::size_t size : {std::size_t{4096 * 2 + 30}, std::size_t{45}, std::size_t{7000}}) {
        bytes data = word_text(size + 100, 7);
        data.erase(data.begin(), data.begin() + 100);
        bytes expected(60, 0);   // what the first member of a run finds
        for (std::size_t j = 0; j < 60; ++j) {
            if (size > j)   // window index 4036 + j last took the byte k = j mod 4096
                expected[j] = data[j + 4096 * ((size - 1 - j) / 4096)];
        }
        const bytes zeros(60, 0);
        probe.crc = crc16_update(0, zeros.data(), zeros.size());
        bytes content = raw_member_bytes(probe);
        probe.crc = crc16_update(0, expected.data(), expected.size());
        bytes coded = pack_member(source("CODED.TXT", data));
        ASSERT_EQ(std::string(coded.begin() + 2, coded.begin() + 7), "-lh1-");
        for (const bytes& member : {coded, raw_member_bytes(stored), raw_member_bytes(probe)})
            content.insert(content.end(), member.begin(), member.end());
        content.push_back(0);
        archive("W.LZH", content);

        run_result r = kavrel({"-p", "W"});
        bytes want = zeros;
        want.insert(want.end(), data.begin(), data.end());
        want.insert(want.end(), stored.data.begin(), stored.data.end());
        want.insert(want.end(), expected.begin(), expected.end());
        EXPECT_EQ(to_bytes(r.out), want) << size;
        EXPECT_EQ(r.err, "") << size;
        EXPECT_EQ(r.status, 0) << size;
    }
}

// A member's output is bounded by its input: once its data would need more
// than 8 bytes past the end of the file, it stops, is reported and counted,
// and what was written stays. A run that wrote the claimed size instead would
// not end within the time limit.
TEST_F(OutputE2e, MembersStopWhereTheirDataEnds)
{
    auto bounded = [&](const std::vector<std::string>& args) {
        std::vector<std::string> timed = {"20", KAVREL_BINARY};
        timed.insert(timed.end(), args.begin(), args.end());
        return run_program("/usr/bin/timeout", timed, dir);
    };

    // 26 bytes whose header claims 4 GiB - 1: nothing but the closing 0 byte
    // follows the header.
    raw_member huge;
    huge.method = "-lh1-";
    huge.name = "X";
    huge.original_size = 0xFFFFFFFF;
    huge.crc = 0;
    bytes tiny = raw_archive({huge});
    ASSERT_EQ(tiny.size(), 26u);
    archive("HUGE.LZH", tiny);
    run_result x = bounded({"-x", "HUGE"});
    EXPECT_EQ(x.out, "  X [-1]\n  unexpected end of data -- X\n");   // sizes print signed
    EXPECT_EQ(x.err, "");
    EXPECT_EQ(x.status, 1);
    EXPECT_LT(read_file(path("X")).size(), 9u * 8 * 60);
    run_result p = bounded({"-p", "HUGE"});
    EXPECT_EQ(to_bytes(p.out), read_file(path("X")));
    EXPECT_EQ(p.err, "  unexpected end of data -- X\n");
    EXPECT_EQ(p.status, 1);

    // A damaged size byte: the original size's top byte turned from 0 to
    // 0x80, some 2 GB.
    bytes data = word_text(30000, 7);
    bytes member = pack_member(source("TEXT.TXT", data));
    ASSERT_EQ(std::string(member.begin() + 2, member.begin() + 7), "-lh1-");
    member[2 + 5 + 4 + 3] = 0x80;
    member.push_back(0);
    archive("SIZE.LZH", member);
    run_result d = bounded({"-x", "SIZE"});
    EXPECT_EQ(d.out, "  TEXT.TXT [" + std::to_string(int32_t(0x80000000u + 30000)) +
                         "]\n  unexpected end of data -- TEXT.TXT\n");
    EXPECT_EQ(d.status, 1);
    bytes written = read_file(path("TEXT.TXT"));
    ASSERT_GE(written.size(), data.size());
    EXPECT_LT(written.size(), data.size() + 9 * 8 * 60);
    EXPECT_EQ(bytes(written.begin(), written.begin() + long(data.size())), data);
}
