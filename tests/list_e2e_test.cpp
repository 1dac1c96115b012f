// The command line, the archive search and the list lines, run through the
// built kavrel on archives written field by field.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

static const char usage_text[] = "\n"
                                 "Usage: kavrel [-xvcgh] arcname [filename ...]\n\n"
                                 "           X => extract files\n"
                                 " (default) V => list archive contents\n"
                                 "           M => narrow list of contents\n"
                                 "           P => display on console\n"
                                 "           G => show PCX or BLOAD image\n"
                                 "           H => show and hold image\n";

class ListE2e : public scratch_dir_test {};

// The two members worked through by hand: a good checksum with the archive
// bit, and a wrong checksum with the read-only bit.
static raw_member readme_member()
{
    raw_member m;
    m.name = "README.TXT";
    m.original_size = 12345;
    m.packed_size = 6789;
    m.date = 0x1665;
    m.time = 0x70F0;
    m.attributes = 0x20;
    m.data = bytes(6789, 'x');
    return m;
}

static raw_member notes_member()
{
    raw_member m;
    m.name = "NOTES.DOC";
    m.data = bytes(100, 'y');
    m.date = 0x2E11;
    m.time = 0x48A2;
    m.attributes = 0x01;
    m.checksum = 0x55;
    return m;
}

static const char readme_line[] = "  --rw-   12345 /    6789   5 Mar 91  14:07:32   README.TXT\n";
static const char notes_line[] = "? --r-a     100 /     100  17 0?? 03  09:05:04   NOTES.DOC\n";

TEST_F(ListE2e, UsageCases)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-x"}, {"@12"}, {"-"}, {"-q"}, {"@,5", "ARC"}, {"@abc", "ARC"}, {"-v", "@1,2"},
    };
    for (const auto& args : cases) {
        run_result r = kavrel(args);
        EXPECT_EQ(r.out, usage_text) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
    }
}

// "--help", "--version" and "--json" are whole arguments in the option's
// place; every other argument that starts with "-" there is read by its
// first letter.
TEST_F(ListE2e, HelpVersionAndJsonAreTheOnlyLongOptions)
{
    archive("ARC.LZH", raw_archive({}));
    struct long_option_case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const std::string version = "kavrel " KAVREL_VERSION "\n";
    const std::string help = kavrel({"--help"}).out;   // what it holds: the test below
    const long_option_case cases[] = {
        {{"--help"}, help, 0},
        {{"--help", "ARC"}, help, 0},
        {{"--version"}, version, 0},
        {{"--version", "--help"}, version, 0},
        {{"--help", "--version"}, help, 0},
        {{"--json", "ARC"}, "", 0},       // the JSON list of an empty archive
        {{"--helpme", "ARC"}, usage_text, 1},
        {{"--jsonl", "ARC"}, usage_text, 1},
        {{"--JSON", "ARC"}, usage_text, 1},
        {{"-json", "ARC"}, usage_text, 1},   // -j
        {{"--HELP", "ARC"}, usage_text, 1},
        {{"--verbose", "ARC"}, usage_text, 1},
        {{"--", "ARC"}, usage_text, 1},
        {{"-?", "ARC"}, usage_text, 1},
        {{"-z", "ARC"}, usage_text, 1},
        {{"-Version", "ARC"}, "", 0},     // -V: the list of an empty archive
        {{"-m--help", "ARC"}, "", 0},     // -m
        {{"ARC", "--help"}, "", 1},       // a pattern that selects nothing: one failure
        {{"-v", "--json"}, "", 255},      // an archive specification
        {{"-v", "--version"}, "", 255},   // an archive specification
    };
    for (const long_option_case& c : cases) {
        run_result r = kavrel(c.args);
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(kavrel({"-v", "--version"}).err,
              "qmt:  ERROR -- could not find any archive files matching '--version'.\n");
    // An answer that cannot be written is a failure.
    for (const char* option : {"--help", "--version"}) {
        run_options full;
        full.stdout_path = "/dev/full";
        run_result r = run_program(KAVREL_BINARY, {option}, dir, full);
        EXPECT_EQ(r.status, 255) << option;
        EXPECT_EQ(r.err, "kavrel: write error: No space left on device\n") << option;
    }
}

// --help starts with the usage text, unchanged, and then tells what that
// leaves out: every option, the "@" argument, the environment, the exit
// statuses and where the manual is.
TEST_F(ListE2e, HelpTellsEverything)
{
    run_result r = kavrel({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, std::strlen(usage_text)), usage_text);
    std::string more = r.out.substr(std::min(r.out.size(), std::strlen(usage_text)));
    const char* const parts[] = {
        "\n  -x  ",      "\n  -v  ", "\n  -m  ",  "\n  -p, -c  ", "\n  -g  ",
        "\n  -s  ",      "\n  -h  ", "--json",    "--help",       "--version",    "@HEADER,DATA,SIZE,NUMBER,NAME",
        "KAVREL_SCREEN", "png:DIR",  "window",    "terminal",     "KAVREL_ADAPTER", "KAVREL_VIEW",
        "vga",           "cga",      "hercules",  "Exit status",  "\n  0 ",
        "\n  1 to 254 ", "\n  255 ", "\n  mode ", "man kavrel",
        "--names=auto|raw|CHARSET", "cp437", "cp850", "cp932", "sjis", "euc-jp", "cp1252", "latin1",
        "macroman", "utf-8",
    };
    for (const char* part : parts)
        EXPECT_NE(more.find(part), std::string::npos) << "--help does not tell \"" << part << "\"";
}

TEST_F(ListE2e, VerboseLinesOfTheWorkedExamples)
{
    archive("ARC.LZH", raw_archive({readme_member(), notes_member()}));
    for (const char* option : {"-v", "-V"}) {
        run_result r = kavrel({option, "ARC"});
        EXPECT_EQ(r.out, std::string(readme_line) + notes_line);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(kavrel({"arc"}).out,
              std::string(readme_line) + notes_line);   // the default is the verbose list
}

TEST_F(ListE2e, VerboseColumnsAtTheirEdges)
{
    struct column_case {
        uint16_t date, time;
        uint8_t attributes;
        const char* line;
    };
    const column_case cases[] = {
        {0x0000, 0x0000, 0x00, "  --rwa       1 /       1   0 0?? 80  00:00:00   F\n"},
        {0x29BF, 0xFFFF, 0x27,
         "  shr--       1 /       1  31 13? 00  31:63:62   F\n"},   // year field 20 is 2000
        {0x27DE, 0x0001, 0x02,
         "  -hrwa       1 /       1  30 14? 99  00:00:02   F\n"},   // year field 19 is 1999
        {0xFFE1, 0x0000, 0x04,
         "  s-rwa       1 /       1   1 15? 07  00:00:00   F\n"},   // year field 127 is 2107
    };
    std::vector<raw_member> members;
    std::string expected;
    for (const column_case& c : cases) {
        raw_member m;
        m.name = "F";
        m.data = {'z'};
        m.date = c.date;
        m.time = c.time;
        m.attributes = c.attributes;
        members.push_back(m);
        expected += c.line;
    }
    archive("EDGE.LZH", raw_archive(members));
    run_result r = kavrel({"EDGE.LZH"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 0);
}

// Sizes print signed; one too wide for its 8 columns widens it, and always
// after a blank, so that it never runs into the attributes or the slash.
TEST_F(ListE2e, SizesPrintSignedAndWidenTheirColumnAfterABlank)
{
    struct size_case {
        int64_t original_size;
        const char* line;
    };
    const size_case cases[] = {
        {9999999, "  --rw- 9999999 /       3   1 Jan 80  00:00:00   A\n"},
        {10000000, "  --rw- 10000000 /       3   1 Jan 80  00:00:00   A\n"},
        {213223500, "  --rw- 213223500 /       3   1 Jan 80  00:00:00   A\n"},
        {2147483648LL, "  --rw- -2147483648 /       3   1 Jan 80  00:00:00   A\n"},   // prints negative
        {4293732729LL, "  --rw- -1234567 /       3   1 Jan 80  00:00:00   A\n"},
        {1234567, "  --rw- 1234567 /       3   1 Jan 80  00:00:00   A\n"},
    };
    std::vector<raw_member> members;
    std::string expected;
    for (const size_case& c : cases) {
        raw_member m;
        m.name = "A";
        m.data = to_bytes("abc");
        m.original_size = c.original_size;
        members.push_back(m);
        expected += c.line;
    }
    raw_member big;
    big.name = "BIG";
    big.packed_size = 123456789;   // nine digits; points past the end: a cut archive
    members.push_back(big);
    expected += "  --rw-       0 / 123456789   1 Jan 80  00:00:00   BIG\n  unexpected eof\n";
    archive("BIG.LZH", raw_archive(members));
    run_result r = kavrel({"BIG"});
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, 1);
}

TEST_F(ListE2e, NarrowListShowsStoredNamesWhole)
{
    raw_member a, b, c;
    a.name = "DIR\\SUB\\FILE.TXT";
    b.name = "dir/other.c";
    c.name = "A.B.C";   // no MS-DOS name, and selected as every member is
    archive("N.LZH", raw_archive({a, b, c}));
    for (const char* option : {"-m", "-M", "-mxyz"}) {
        run_result r = kavrel({option, "N"});
        EXPECT_EQ(r.out, "DIR\\SUB\\FILE.TXT\ndir/other.c\nA.B.C\n");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(ListE2e, PatternsSelectMembers)
{
    std::vector<raw_member> members;
    for (const char* name : {"A.TXT", "B.BAT", "X.DOC", "SUB\\C.TXT", "A.B.C"}) {
        raw_member m;
        m.name = name;
        members.push_back(m);
    }
    archive("P.LZH", raw_archive(members));
    EXPECT_EQ(kavrel({"-m", "P", "*.txt", "*.BAT"}).out, "A.TXT\nB.BAT\nSUB\\C.TXT\n");
    EXPECT_EQ(kavrel({"-m", "P", "*.*.*"}).out, "A.TXT\nB.BAT\nX.DOC\nSUB\\C.TXT\nA.B.C\n");
    EXPECT_EQ(kavrel({"-m", "P", "SUB\\*.TXT"}).out, "");
    EXPECT_EQ(kavrel({"-m", "P", "-x"}).out, "");   // a later "-" argument is a pattern
}

TEST_F(ListE2e, WalkEndings)
{
    raw_member good;
    good.name = "GOOD";
    good.data = {'g'};
    bytes good_bytes = raw_member_bytes(good);
    const char* good_line = "  --rw-       1 /       1   1 Jan 80  00:00:00   GOOD\n";
    const char* invalid = "  invalid file header -- skipping remainder of file\n";

    bytes cut_short = joined(good_bytes, bytes(good_bytes.begin(), good_bytes.begin() + 10));

    struct ending_case {
        const char* what;
        bytes content;
        std::string out;
        int status;
    };
    const ending_case cases[] = {
        {"empty file", {}, "", 0},
        {"single 0 byte", {0}, "", 0},
        {"closing 0 byte", raw_archive({good}), good_line, 0},
        {"end of file without it", good_bytes, good_line, 0},
        {"0 bytes are skipped", joined(bytes(2, 0), good_bytes), good_line, 0},
        {"size byte 20", {20, 0, 0}, invalid, 1},
        {"size byte 99", bytes(200, 99), invalid, 1},
        {"size byte 0x80", {0x80}, invalid, 1},
        {"header cut short", cut_short, std::string(good_line) + "  unexpected eof\n", 1},
        {"invalid after a member", joined(good_bytes, {0xFF}), std::string(good_line) + invalid, 1},
    };
    for (const ending_case& c : cases) {
        archive("E.LZH", c.content);
        run_result r = kavrel({"E"});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

TEST_F(ListE2e, NameLengthsAndHeaderSizes)
{
    raw_member longest;   // S = 98, L = 76
    longest.name = std::string(38, 'N') + "." + std::string(37, 'E');
    raw_member cut;   // L larger than the header allows: cut to S - 22
    cut.name = "ABCDEFGH";
    cut.header_size = 22 + 3;
    cut.name_length = 40;
    raw_member extra;   // L smaller than S - 22: the rest is skipped
    extra.name = "XY";
    extra.extra = {'!', '!', '!'};
    raw_member nul;   // a NUL ends the name
    nul.name = std::string("AB\0CD", 5);
    raw_member shortest;   // S = 21: no room for a name at all
    shortest.name = "";
    shortest.header_size = 21;
    archive("L.LZH", raw_archive({longest, cut, extra, nul, shortest}));
    run_result r = kavrel({"-m", "L", "*.*", ""});
    EXPECT_EQ(r.out, longest.name + "\nABC\nXY\nAB\n\n");
    EXPECT_EQ(r.status, 0);

    run_result v = kavrel({"L", "*.*", ""});
    EXPECT_EQ(v.out.substr(0, v.out.find('\n') + 1),
              "  --rw-       0 /       0   1 Jan 80  00:00:00   " + longest.name + "\n");
}

// A packed size that points the next header at or before the current one
// ends the walk; one that points a single byte past its start is followed.
// The header of LOOP has S = 26, so the next header is at its own start
// plus 28 plus the packed size.
TEST_F(ListE2e, BackwardPackedSizeEndsTheWalk)
{
    const std::string invalid = "  invalid file header -- skipping remainder of file\n";
    struct backward_case {
        int64_t packed_size;
        std::string out;
        int status;
    };
    const backward_case cases[] = {
        {-40, "FIRST\nLOOP\n" + invalid, 1},   // into the member before
        {-29, "FIRST\nLOOP\n" + invalid, 1},   // the last byte before this header
        {-28, "FIRST\nLOOP\n" + invalid, 1},   // this header again, forever
        // Its checksum byte, 21 here, is read as the size byte of a header
        // whose level byte is LOOP's name length, 4: no header of any level.
        {-27, "FIRST\nLOOP\n" + invalid, 1},
        // Far past the end, without wrapping back into the archive.
        {2147483647, "FIRST\nLOOP\n  unexpected eof\n", 1},
    };
    raw_member first;
    first.name = "FIRST";
    first.data = bytes(20, 'f');
    raw_member after;
    after.name = "AFTER";
    for (const backward_case& c : cases) {
        raw_member back;
        back.name = "LOOP";
        back.packed_size = c.packed_size;
        back.checksum = 21;
        archive("B.LZH", raw_archive({first, back, after}));
        // A walk that loops lists LOOP without end; 4 kB of it is plenty to
        // see, and the time limit ends it.
        run_options options;
        options.file_size_limit = 4096;
        run_result r = run_program(KAVREL_BINARY, {"-m", "B"}, dir, options);   // every member
        EXPECT_EQ(r.out, c.out) << c.packed_size;
        EXPECT_EQ(r.status, c.status) << c.packed_size;
    }
}

TEST_F(ListE2e, ArchiveNameResolution)
{
    raw_member m;
    m.name = "M";
    bytes content = raw_archive({m});
    std::filesystem::create_directories(dir + "/Old.Dir");
    archive("Old.Dir/arc.lzh", content);
    archive("PLAIN", content);

    EXPECT_EQ(kavrel({"-m", "OLD.DIR\\ARC"}).out, "M\n");   // a dot in the directory part does not count
    EXPECT_EQ(kavrel({"-m", "C:old.dir/arc"}).out, "M\n");
    EXPECT_EQ(kavrel({"-m", "PLAIN."}).out, "M\n");   // a trailing dot keeps ".lzh" off

    run_result missing = kavrel({"-m", "PLAIN"});   // searches PLAIN.lzh
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "qmt:  ERROR -- could not find any archive files matching 'PLAIN'.\n");
    EXPECT_EQ(missing.status, 255);

    run_result option_as_spec = kavrel({"-x", "-v"});
    EXPECT_EQ(option_as_spec.err, "qmt:  ERROR -- could not find any archive files matching '-v'.\n");
    EXPECT_EQ(option_as_spec.status, 255);
}

// A name typed in full opens its own file; beside it a second file of the
// same name in other cases is walked only when the name is typed in a case
// of neither, as the directory is searched then.
TEST_F(ListE2e, ArchiveNamedInFullBesideItsOtherCase)
{
    raw_member m;
    m.name = "LOWER";
    archive("twin.lzh", raw_archive({m}));
    m.name = "UPPER";
    archive("TWIN.LZH", raw_archive({m}));

    struct twin_case {
        const char* spec;
        const char* out;
    };
    const twin_case cases[] = {
        {"twin", "LOWER\n"},   // ".lzh" added: the file as named
        {"twin.lzh", "LOWER\n"},
        {"TWIN.LZH", "UPPER\n"},
        {"TWIN", "UPPER\nLOWER\n"},   // TWIN.lzh is neither: both, in byte order
        {"Twin.Lzh", "UPPER\nLOWER\n"},
        {"T?IN.LZH", "UPPER\nLOWER\n"},
    };
    for (const twin_case& c : cases) {
        run_result r = kavrel({"-m", c.spec});
        EXPECT_EQ(r.out, c.out) << c.spec;
        EXPECT_EQ(r.status, 0) << c.spec;
    }
}

TEST_F(ListE2e, WildcardWalksEveryArchiveInOrder)
{
    raw_member m;
    m.name = "ONE";
    archive("A.LZH", raw_archive({m}));
    archive("B.LZH", {0x05});   // damaged: one failure
    m.name = "TWO";
    archive("C.LZH", bytes{0xFF});   // damaged: one failure
    archive("D.LZH", raw_archive({m}));
    run_result r = kavrel({"-m", "*.LZH"});
    const char* invalid = "  invalid file header -- skipping remainder of file\n";
    EXPECT_EQ(r.out, std::string("ONE\n") + invalid + invalid + "TWO\n");
    EXPECT_EQ(r.status, 2);

    // A subdirectory that matches is no archive: the search passes over it.
    std::filesystem::create_directories(dir + "/C2.LZH");
    run_result d = kavrel({"-m", "*.LZH"});
    EXPECT_EQ(d.out, r.out);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.status, 2);
}

TEST_F(ListE2e, FailureTotalStopsShortOfTheFatalStatus)
{
    // 253 damaged archives give 253; 256 would wrap to 0 on MS-DOS and give 254 here.
    auto name = [](int i) { return std::string("X") + std::to_string(1000 + i) + ".LZH"; };
    for (int i = 0; i < 256; ++i)
        archive(name(i), {0x01});
    EXPECT_EQ(kavrel({"-m", "X*.LZH"}).status, 254);
    for (int i = 253; i < 256; ++i)
        std::filesystem::remove(dir + "/" + name(i));
    EXPECT_EQ(kavrel({"-m", "X*.LZH"}).status, 253);
}

TEST_F(ListE2e, DirectMemberArguments)
{
    raw_member first, second, third;
    first.name = "FIRST.TXT";
    second.name = "SECOND.TXT";
    third.name = "THIRD.DOC";
    bytes content = raw_archive({first, second, third});
    long second_at = static_cast<long>(raw_member_bytes(first).size());
    archive("D.LZH", content);
    archive("E.LZH", content);

    // "@" alone: direct-member mode with nothing given; the first archive only.
    EXPECT_EQ(kavrel({"-m", "@", "*.LZH"}).out, "FIRST.TXT\nSECOND.TXT\nTHIRD.DOC\n");
    // Only the header offset: the walk starts there and goes on as usual.
    EXPECT_EQ(kavrel({"-m", "@" + std::to_string(second_at), "D"}).out, "SECOND.TXT\nTHIRD.DOC\n");
    // A name: exactly that member, whatever the patterns say; the list shows the stored name.
    EXPECT_EQ(kavrel({"-m", "@" + std::to_string(second_at) + ",-1,-1,7,OTHER.NAM", "D", "*.XYZ"}).out,
              "SECOND.TXT\n");
    // A field that does not convert ends the scan: number and name stay absent.
    EXPECT_EQ(kavrel({"-m", "@" + std::to_string(second_at) + ",-1,-1,x,NAME", "D"}).out,
              "SECOND.TXT\nTHIRD.DOC\n");
    // At or past the end of the archive nothing is read.
    run_result past = kavrel({"-m", "@100000", "D"});
    EXPECT_EQ(past.out, "");
    EXPECT_EQ(past.status, 0);
}

TEST_F(ListE2e, DirectHeaderOffsetWaivesTheTests)
{
    // A size byte of 0 at the offset is taken as a header: one checksum byte
    // follows, and the walk goes on from there under the usual tests.
    raw_member after;
    after.name = "AFTER";
    archive("Z.LZH", joined(bytes(2, 0), raw_archive({after})));
    run_result r = kavrel({"@0", "Z", "*.*", ""});
    EXPECT_EQ(r.out, "  --rwa       0 /       0   0 0?? 80  00:00:00   \n"
                     "  --rw-       0 /       0   1 Jan 80  00:00:00   AFTER\n");
    EXPECT_EQ(r.status, 0);

    // A size byte above 98 counts as 98: 99 bytes are read, and the next
    // header is looked for right behind them.
    raw_member big;
    big.name = "BIG";
    big.header_size = 98;
    bytes b = raw_member_bytes(big);
    b[0] = 0xC8;
    b.push_back(0x00);   // the 99th byte, read as part of the header
    archive("Y.LZH", joined(b, raw_archive({after})));
    run_result y = kavrel({"-m", "@0", "Y"});
    EXPECT_EQ(y.out, "BIG\nAFTER\n");

    // A header cut short by the end of the file is taken as far as it goes,
    // the rest zeros: here an empty name, which "*.*" selects.
    bytes whole = raw_member_bytes(after);
    archive("X.LZH", bytes(whole.begin(), whole.begin() + 10));
    run_result x = kavrel({"-m", "@0", "X"});
    EXPECT_EQ(x.out, "\n");
    EXPECT_EQ(x.status, 0);
}

TEST_F(ListE2e, DirectDataOffsetInListModeBacksUpOneByte)
{
    // After the member the stream goes one byte back from where it is, to the
    // header's last byte (a 0, skipped), and the member's data is then read
    // as the next header.
    raw_member inner;
    inner.name = "INNER";
    raw_member outer;
    outer.name = "OUTER";
    outer.extra = {0x00};
    outer.data = raw_member_bytes(inner);
    archive("O.LZH", raw_archive({outer}));
    EXPECT_EQ(kavrel({"-m", "O"}).out, "OUTER\n");
    EXPECT_EQ(kavrel({"-m", "@0,5", "O"}).out, "OUTER\nINNER\n");
}
