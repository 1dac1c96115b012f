// A collection given back as it was: every member by default, patterns that
// select nothing said and counted, wildcard runs past an archive that cannot
// be opened, the stored directory tree under --tree and --directory (never
// outside the target, never through a link), --overwrite, -t, Unix modes,
// and the summary of a run over several archives.
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string usage_text = "\n"
                               "Usage: kavrel [-xvcgh] arcname [filename ...]\n\n"
                               "           X => extract files\n"
                               " (default) V => list archive contents\n"
                               "           M => narrow list of contents\n"
                               "           P => display on console\n"
                               "           G => show PCX or BLOAD image\n"
                               "           H => show and hold image\n";

pack_source source(const std::string& name, const std::string& text)
{
    pack_source s;
    s.name = name;
    s.data = to_bytes(text);
    return s;
}

// A level-2 member of stored data; `directory` goes into extension 0x02
// with its parts separated by 0xFF, and `mode` (when not 0) into 0x50.
raw_member level2(const std::string& directory, const std::string& name, const std::string& text,
                  uint16_t mode = 0)
{
    raw_member m;
    m.level = 2;
    m.os_id = 'U';
    m.name = name;
    m.data = to_bytes(text);
    m.unix_time = 1000000000;
    if (!directory.empty()) {
        bytes parts = to_bytes(directory);
        for (uint8_t& b : parts)
            if (b == '\\')
                b = 0xFF;
        m.extensions.push_back({0x02, parts, std::nullopt});
    }
    if (mode != 0)
        m.extensions.push_back({0x50, bytes_of({mode & 0xFF, mode >> 8}), std::nullopt});
    return m;
}

raw_member directory_entry(const std::string& directory, uint32_t unix_time)
{
    raw_member m = level2(directory, "", "");
    m.method = "-lhd-";
    m.unix_time = unix_time;
    return m;
}

raw_member level0(const std::string& name, const std::string& text)
{
    raw_member m;
    m.name = name;
    m.data = to_bytes(text);
    return m;
}

std::string text_at(const std::string& path)
{
    bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

long long modification_time(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mtime;
}

unsigned permission_bits(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A MacBinary I stream: the 128-byte header of a TEXT file of creator ttxt,
// the data fork and the resource fork, each padded with zeros to 128 bytes.
bytes mac_binary_stream(const std::string& data, const std::string& resource)
{
    bytes stream(128, 0);
    const std::string name = "Read Me";
    stream[1] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), stream.begin() + 2);
    const std::string type_creator = "TEXTttxt";
    std::copy(type_creator.begin(), type_creator.end(), stream.begin() + 65);
    for (int i = 0; i < 4; ++i) {
        stream[83 + i] = static_cast<uint8_t>(data.size() >> (8 * (3 - i)));
        stream[87 + i] = static_cast<uint8_t>(resource.size() >> (8 * (3 - i)));
    }
    for (const std::string* fork : {&data, &resource}) {
        stream.insert(stream.end(), fork->begin(), fork->end());
        stream.resize((stream.size() + 127) / 128 * 128, 0);
    }
    return stream;
}

raw_member mac_member(const std::string& name, const bytes& stream)
{
    raw_member m = level2("", name, "");
    m.os_id = 'm';
    m.data = stream;
    return m;
}

uint32_t big_endian(const bytes& b, std::size_t at)
{
    return static_cast<uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

// The entry `id` of an AppleDouble file, found through its entry table;
// empty when the file has no such entry or is not one.
bytes apple_double_entry(const bytes& file, uint32_t id)
{
    if (file.size() < 26 || big_endian(file, 0) != 0x00051607 || big_endian(file, 4) != 0x00020000)
        return {};
    std::size_t entries = static_cast<std::size_t>(file[24] << 8 | file[25]);
    for (std::size_t e = 0; e < entries && 26 + 12 * e + 12 <= file.size(); ++e) {
        std::size_t at = 26 + 12 * e;
        uint32_t offset = big_endian(file, at + 4), length = big_endian(file, at + 8);
        if (big_endian(file, at) == id && offset + length <= file.size())
            return bytes(file.begin() + offset, file.begin() + offset + length);
    }
    return {};
}

class CollectionE2e : public scratch_dir_test {};

// A Mac member whose MacBinary header holds gives its data fork; a
// non-empty resource fork goes into "._NAME" beside it. A header that does
// not hold, or a member not written on a Mac, is extracted as stored.
TEST_F(CollectionE2e, MacMembersGiveTheirDataFork)
{
    const std::string data = "hello from the data fork\n";
    const std::string resource = "RSRC\x01\x02 resource bytes";
    bytes broken = mac_binary_stream(data, "");
    broken[74] = 1;
    raw_member level_0;
    level_0.name = "LEVEL0";
    level_0.data = mac_binary_stream(data, resource);
    archive("MAC.LZH", raw_archive({mac_member("README", mac_binary_stream(data, resource)),
                                    mac_member("NOFORK", mac_binary_stream(data, "")),
                                    mac_member("BROKEN", broken), level_0}));
    run_result x = kavrel({"-x", "MAC"});
    EXPECT_EQ(x.out, announcement("README", 384) + announcement("NOFORK", 256) + announcement("BROKEN", 256) +
                         announcement("LEVEL0", 384));
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(text_at(path("README")), data);
    EXPECT_EQ(text_at(path("NOFORK")), data);
    EXPECT_EQ(read_file(path("BROKEN")), broken);
    EXPECT_EQ(read_file(path("LEVEL0")), mac_binary_stream(data, resource));
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"._README", "BROKEN", "LEVEL0", "MAC.LZH",
                                                                "NOFORK", "README"}));
    const bytes apple_double = read_file(path("._README"));
    bytes finder = apple_double_entry(apple_double, 9);
    ASSERT_EQ(finder.size(), 32u);
    EXPECT_EQ(std::string(finder.begin(), finder.begin() + 8), "TEXTttxt");
    EXPECT_EQ(apple_double_entry(apple_double, 2), to_bytes(resource));

    run_result p = kavrel({"-p", "MAC", "README", "BROKEN"});
    bytes typed = joined(to_bytes(data), broken);
    EXPECT_EQ(p.out, std::string(typed.begin(), typed.end()));
    EXPECT_EQ(p.status, 0);
}



// The JSON list gives a Mac member's fork sizes and its type and creator
// codes, from the MacBinary header at the start of its data, stored or
// coded; a member whose header does not hold, one not written on a Mac and
// one too short for a header have null. The walk goes on right after a
// member whose start it decoded.
TEST_F(CollectionE2e, MacMembersInTheJsonList)
{
    const std::string data = "hello from the data fork\n";
    const std::string resource = "RSRC\x01\x02 resource bytes";
    bytes broken = mac_binary_stream(data, "");
    broken[82] = 7;
    raw_member level_0;
    level_0.name = "LEVEL0";
    level_0.data = mac_binary_stream(data, resource);
    bytes big_stream = mac_binary_stream(std::string(20000, 'd') + data, std::string(3000, 'r'));
    raw_member coded = coded_member("CODED", "-lh1-", lh1_compress(big_stream), big_stream);
    coded.level = 2;
    coded.os_id = 'm';
    raw_member short_member = mac_member("SHORT", to_bytes("only a few bytes"));
    archive("MAC.LZH", raw_archive({mac_member("README", mac_binary_stream(data, resource)),
                                    mac_member("NOFORK", mac_binary_stream(data, "")), mac_member("BROKEN", broken),
                                    level_0, coded, short_member, level2("", "AFTER", "after\n")}));
    run_result listed = kavrel({"--json", "MAC"});
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.status, 0);
    std::vector<nlohmann::json> lines;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 7u);
    auto mac = [](const char* type, const char* creator, std::size_t data_size, std::size_t resource_size) {
        return nlohmann::json{{"type", type},
                              {"creator", creator},
                              {"data_fork_size", data_size},
                              {"resource_fork_size", resource_size}};
    };
    EXPECT_EQ(lines[0]["mac"], mac("TEXT", "ttxt", data.size(), resource.size()));
    EXPECT_EQ(lines[1]["mac"], mac("TEXT", "ttxt", data.size(), 0));
    EXPECT_EQ(lines[2]["mac"], nullptr);
    EXPECT_EQ(lines[3]["mac"], nullptr);
    EXPECT_EQ(lines[4]["mac"], mac("TEXT", "ttxt", 20000 + data.size(), 3000));
    EXPECT_EQ(lines[5]["mac"], nullptr);
    EXPECT_EQ(lines[6]["path"], "AFTER");
    EXPECT_EQ(lines[6]["mac"], nullptr);
    EXPECT_EQ(kavrel({"-p", "MAC", "AFTER"}).out, "after\n");
}

// Names no MS-DOS file could have are every member's too, and the
// shell's rule takes them: "*.txt" selects notes.v2.txt.
TEST_F(CollectionE2e, TwoDotAndColonNamesAreSelected)
{
    pack_options level_2;
    level_2.level = 2;
    bytes packed =
        pack_archive({source("notes.v2.txt", "notes\n"), source("backup.tar.gz", "tar\n")}, level_2);
    packed.pop_back();   // the closing 0 byte: a hand-built member follows
    archive("N.LZH", joined(packed, raw_archive({level2("", "c:Startup", "startup\n")})));

    EXPECT_EQ(kavrel({"-m", "N"}).out, "notes.v2.txt\nbackup.tar.gz\nc:Startup\n");
    run_result json = kavrel({"--json", "N"});
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3);
    EXPECT_EQ(json.status, 0);

    run_result x = kavrel({"-x", "N"});
    EXPECT_EQ(x.out, announcement("notes.v2.txt", 6) + announcement("backup.tar.gz", 4) +
                         announcement("c:Startup", 8));
    EXPECT_EQ(x.err, "");
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(text_at(path("notes.v2.txt")), "notes\n");
    EXPECT_EQ(text_at(path("backup.tar.gz")), "tar\n");
    EXPECT_EQ(text_at(path("Startup")), "startup\n");   // the drive names no place

    struct pattern_case {
        const char* pattern;
        const char* listed;
    };
    const pattern_case cases[] = {
        {"*.txt", "notes.v2.txt\n"},
        {"*.TAR.*", "backup.tar.gz\n"},
        {"c:*", "c:Startup\n"},
        {"*", "notes.v2.txt\nbackup.tar.gz\nc:Startup\n"},
    };
    for (const pattern_case& c : cases) {
        run_result r = kavrel({"-m", "N", c.pattern});
        EXPECT_EQ(r.out, c.listed) << c.pattern;
        EXPECT_EQ(r.status, 0) << c.pattern;
    }
}

// A pattern that selects no member in any archive of the run is named and
// counts one failure; one that selects in any archive is no failure.
TEST_F(CollectionE2e, PatternThatSelectsNothingIsAFailure)
{
    archive("A.LZH", pack_archive({source("ONE.TXT", "1")}));
    archive("B.LZH", pack_archive({source("TWO.TXT", "2")}));
    struct nothing_case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const nothing_case cases[] = {
        {{"-m", "A", "NOPE"}, "", "kavrel: no member matches 'NOPE'\n", 1},
        {{"-m", "A", "NOPE", "*.TXT", "NADA"},
         "ONE.TXT\n",
         "kavrel: no member matches 'NOPE'\nkavrel: no member matches 'NADA'\n",
         2},
        {{"-m", "*.LZH", "TWO.TXT"}, "TWO.TXT\n", "", 0},   // selected in the second archive
        // An unquoted shell glob: the second archive is read as a pattern.
        {{"-x", "A.LZH", "B.LZH"}, "", "kavrel: no member matches 'B.LZH'\n", 1},
        {{"--json", "A", "NOPE"}, "", "kavrel: no member matches 'NOPE'\n", 1},
    };
    for (const nothing_case& c : cases) {
        run_result r = kavrel(c.args);
        EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
    }
}

// The archives after one that cannot be opened are still walked; the run
// ends with 255 all the same.
TEST_F(CollectionE2e, WildcardRunGoesPastADanglingArchive)
{
    archive("A.LZH", pack_archive({source("ONE.TXT", "1")}));
    std::filesystem::create_symlink("GONE.LZH", path("B.LZH"));
    archive("C.LZH", pack_archive({source("THREE.TXT", "3")}));
    run_result r = kavrel({"-x", "*.LZH"});
    EXPECT_EQ(r.out, announcement("ONE.TXT", 1) + announcement("THREE.TXT", 1));
    EXPECT_EQ(r.err, "qmw:  ERROR -- could not open archive file 'B.LZH'.\n"
                     "kavrel: 2 members, 0 failed, in 2 archives\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(text_at(path("THREE.TXT")), "3");
}

// -x and -t over several archives end with a summary on standard error;
// standard output keeps its lines.
TEST_F(CollectionE2e, SummaryOfSeveralArchives)
{
    archive("A.LZH", pack_archive({source("ONE.TXT", "1"), source("TWO.TXT", "22")}));
    raw_member damaged = level0("BAD.TXT", "bad");
    damaged.crc = 0x1234;
    archive("B.LZH", raw_archive({damaged}));
    run_result t = kavrel({"-t", "*.LZH"});
    EXPECT_EQ(t.out, announcement("ONE.TXT", 1) + announcement("TWO.TXT", 2) + announcement("BAD.TXT", 3) +
                         "  CRC error -- BAD.TXT\n");
    EXPECT_EQ(t.err, "kavrel: B.LZH: 1 failed\nkavrel: 3 members, 1 failed, in 2 archives\n");
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(kavrel({"-x", "A"}).err, "");   // one archive: no summary
}

// Where messages go to standard error (-p, the picture options, --json), a
// run of several archives names the archive in each; one archive keeps the
// original's lines.
TEST_F(CollectionE2e, MessagesOnStandardErrorNameTheirArchive)
{
    archive("A.LZH", pack_archive({source("ONE.TXT", "1")}));
    raw_member damaged = level0("BAD.TXT", "bad");
    damaged.crc = 0x1234;
    bytes whole = raw_archive({damaged, level0("NEXT.TXT", "next")});
    archive("B.LZH", bytes(whole.begin(), whole.end() - 3));   // NEXT.TXT cut after "ne"
    run_result several = kavrel({"-p", "*.LZH"});
    EXPECT_EQ(several.out, "1badne");
    EXPECT_EQ(several.err, "kavrel: B.LZH: CRC error -- BAD.TXT\n"
                           "kavrel: B.LZH: unexpected end of data -- NEXT.TXT\n");
    EXPECT_EQ(several.status, 2);
    run_result one = kavrel({"-p", "B"});
    EXPECT_EQ(one.err, "  CRC error -- BAD.TXT\n  unexpected end of data -- NEXT.TXT\n");
    bytes invalid = pack_archive({source("TWO.TXT", "2")});
    invalid.back() = 5;   // a size byte no header has, in place of the closing 0
    invalid.insert(invalid.end(), 30, 0);
    archive("B.LZH", invalid);
    run_result json = kavrel({"--json", "*.LZH"});
    EXPECT_EQ(json.err, "kavrel: B.LZH: invalid file header -- skipping remainder of file\n");
    EXPECT_EQ(json.status, 1);
}

// -t decodes each selected member and checks its CRC, writes nothing, and
// reports as -x does; the status is the failure count.
TEST_F(CollectionE2e, TestWritesNothing)
{
    const bytes text = word_text(5000, 3);
    pack_source big;
    big.name = "DOCS\\BIG.TXT";
    big.data = text;
    bytes sound = pack_archive({big, source("SMALL.TXT", "small")});
    archive("S.LZH", sound);
    bytes cut = pack_archive({big});
    cut.resize(cut.size() / 2);
    archive("D.LZH", cut);
    raw_member wrong = level0("CRC.TXT", "data");
    wrong.crc = 1;
    archive("W.LZH", raw_archive({wrong, level0("FINE.TXT", "fine")}));

    run_result s = kavrel({"-t", "S"});
    EXPECT_EQ(s.out, announcement("DOCS\\BIG.TXT", 5000) + announcement("SMALL.TXT", 5));
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(s.status, 0);
    run_result d = kavrel({"-t", "D"});
    EXPECT_EQ(d.out, announcement("DOCS\\BIG.TXT", 5000) + "  unexpected end of data -- DOCS\\BIG.TXT\n");
    EXPECT_EQ(d.status, 1);
    run_result w = kavrel({"-T", "W"});
    EXPECT_EQ(w.out, announcement("CRC.TXT", 4) + "  CRC error -- CRC.TXT\n" + announcement("FINE.TXT", 4));
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"D.LZH", "S.LZH", "W.LZH"}));
}

// --tree recreates the stored directories under --directory: an empty one
// from its -lhd- entry, colliding bare names apart, ".." parts, a leading
// separator and a drive dropped; directories take their stored times
// after their contents are written.
TEST_F(CollectionE2e, TreeUnderTheTarget)
{
    archive("T.LZH", raw_archive({
                         directory_entry("EMPTY", 1000000000),
                         directory_entry("EAS", 1100000000),
                         level2("EAS", "hello.txt", "eas\n"),
                         level0("hello.txt", "top\n"),
                         level0("..\\..\\UP.TXT", "up\n"),
                         level0("\\ABS\\.\\ROOT.TXT", "root\n"),
                         level0("C:\\DRIVE.TXT", "drive\n"),
                         level0("A\\\\B\\DEEP.TXT", "deep\n"),
                     }));
    run_result r = kavrel({"--tree", "--directory=out/here", "-x", "T"});
    EXPECT_EQ(r.out, announcement("EMPTY\\", 0) + announcement("EAS\\", 0) +
                         announcement("EAS\\hello.txt", 4) + announcement("hello.txt", 4) +
                         announcement("..\\..\\UP.TXT", 3) + announcement("\\ABS\\.\\ROOT.TXT", 5) +
                         announcement("C:\\DRIVE.TXT", 6) + announcement("A\\\\B\\DEEP.TXT", 5));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string out = path("out/here");
    EXPECT_EQ(directory_entries(out),
              (std::vector<std::string>{"A", "ABS", "DRIVE.TXT", "EAS", "EMPTY", "UP.TXT", "hello.txt"}));
    EXPECT_EQ(text_at(out + "/EAS/hello.txt"), "eas\n");
    EXPECT_EQ(text_at(out + "/hello.txt"), "top\n");
    EXPECT_EQ(text_at(out + "/UP.TXT"), "up\n");
    EXPECT_EQ(text_at(out + "/ABS/ROOT.TXT"), "root\n");
    EXPECT_EQ(text_at(out + "/A/B/DEEP.TXT"), "deep\n");
    EXPECT_TRUE(directory_entries(out + "/EMPTY").empty());
    EXPECT_EQ(modification_time(out + "/EMPTY"), 1000000000);
    EXPECT_EQ(modification_time(out + "/EAS"), 1100000000);
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"T.LZH", "out"}));

    // Without --tree the bare names collide, and the run says once why.
    run_result flat = kavrel({"--directory=flat", "-x", "T", "hello.txt"});
    EXPECT_EQ(flat.out, announcement("EAS\\hello.txt", 4) + announcement("hello.txt", 4));
    EXPECT_EQ(flat.err, directories_hint + overwrite_prompt + "\n");
    EXPECT_EQ(flat.status, 0);
    EXPECT_EQ(directory_entries(path("flat")), std::vector<std::string>{"hello.txt"});
}

// A link planted in the target is never gone through, and a file where a
// directory is needed (or the reverse) fails that member alone.
TEST_F(CollectionE2e, TreeNeverGoesThroughLinksOrFiles)
{
    std::filesystem::create_directories(path("out/DIRX"));
    std::filesystem::create_directory(path("outside"));
    std::filesystem::create_directory_symlink("../outside", path("out/LINKED"));
    write_file(path("out/FILE"), "in the way");
    archive("L.LZH", raw_archive({
                         level0("LINKED\\F.TXT", "f"),
                         level0("FILE\\G.TXT", "g"),
                         level0("DIRX", "x"),
                         level0("OK\\H.TXT", "h"),
                         level0("NAMELESS\\", "n"),
                         level0("UP\\..", "u"),
                     }));
    run_result r = kavrel({"--tree", "--directory", "out", "-x", "L"});
    EXPECT_EQ(r.out, announcement("LINKED\\F.TXT", 1) +
                         "could not create directory 'LINKED' for 'LINKED/F.TXT': a link is in the way\n" +
                         announcement("FILE\\G.TXT", 1) +
                         "could not create directory 'FILE' for 'FILE/G.TXT': a file is in the way\n" +
                         announcement("DIRX", 1) +
                         "could not create file 'DIRX': a directory is in the way\n" +
                         announcement("OK\\H.TXT", 1) + announcement("NAMELESS\\", 1) +
                         "could not create file 'NAMELESS'\n" + announcement("UP\\..", 1) +
                         "could not create file 'UP'\n");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(directory_entries(path("out")),
              (std::vector<std::string>{"DIRX", "FILE", "LINKED", "OK"}));
    EXPECT_TRUE(directory_entries(path("outside")).empty());
    EXPECT_EQ(text_at(path("out/FILE")), "in the way");
    EXPECT_TRUE(directory_entries(path("out/DIRX")).empty());
    EXPECT_EQ(text_at(path("out/OK/H.TXT")), "h");
}

// On a terminal the message names both the directory in the way and the
// member, each once: the two names are not one shared buffer shown twice.
TEST_F(CollectionE2e, ABlockedDirectoryOnATerminalNamesBothPaths)
{
    std::filesystem::create_directory(path("out"));
    write_file(path("out/FILE"), "in the way");
    archive("B.LZH", raw_archive({level0("FILE\\G.TXT", "g")}));
    run_result r = run_with_terminal_output(KAVREL_BINARY, {"--tree", "--directory", "out", "-x", "B"}, dir);
    EXPECT_NE(r.out.find("could not create directory 'FILE' for 'FILE/G.TXT': a file is in the way\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 1);
}

// --overwrite=always replaces without asking, still only with a member that
// came out whole; --overwrite=never keeps the file and says so.
TEST_F(CollectionE2e, OverwriteBothWays)
{
    raw_member damaged = level0("DATA.TXT", "new data");
    damaged.crc = 1;
    archive("D.LZH", raw_archive({damaged}));
    archive("S.LZH", raw_archive({level0("DATA.TXT", "new data")}));
    struct overwrite_case {
        const char* option;
        const char* archive;
        std::string out;
        int status;
        std::string left;
    };
    const overwrite_case cases[] = {
        {"--overwrite=always", "D", "  CRC error -- DATA.TXT (the existing file is kept)\n", 1, "old"},
        {"--overwrite=never", "D", "  file exists -- DATA.TXT (kept)\n", 0, "old"},
        {"--overwrite=always", "S", "", 0, "new data"},
        {"--overwrite=never", "S", "  file exists -- DATA.TXT (kept)\n", 0, "old"},
    };
    for (const overwrite_case& c : cases) {
        write_file(path("DATA.TXT"), "old");
        run_result r = kavrel({c.option, "-x", c.archive}, "y");
        EXPECT_EQ(r.out, announcement("DATA.TXT", 8) + c.out) << c.option << c.archive;
        EXPECT_EQ(r.err, "") << "no question: " << c.option;
        EXPECT_EQ(r.status, c.status) << c.option << c.archive;
        EXPECT_EQ(text_at(path("DATA.TXT")), c.left) << c.option << c.archive;
    }
}

// A member's Unix mode gives the file its permission bits less the umask,
// never set-user-id; a member without one is made as before.
TEST_F(CollectionE2e, UnixModesLessTheUmask)
{
    archive("M.LZH",
            raw_archive({level2("", "RUN", "#!/bin/sh\n", 0100755), level2("", "SETUID", "s", 0104755),
                         level2("", "SECRET", "p", 0100600), level2("", "PLAIN", "n")}));
    struct umask_case {
        const char* umask;
        unsigned run, setuid, secret, plain;
    };
    const umask_case cases[] = {
        {"022", 0755, 0755, 0600, 0644},
        {"077", 0700, 0700, 0600, 0600},
    };
    for (const umask_case& c : cases) {
        const std::string work = path(std::string("u") + c.umask);
        std::filesystem::create_directory(work);
        run_result r = run_program(
            "/bin/sh", {"-c", std::string("umask ") + c.umask + " && exec \"$0\" -x ../M", KAVREL_BINARY},
            work);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(permission_bits(work + "/RUN"), c.run) << c.umask;
        EXPECT_EQ(permission_bits(work + "/SETUID"), c.setuid) << c.umask;
        EXPECT_EQ(permission_bits(work + "/SECRET"), c.secret) << c.umask;
        EXPECT_EQ(permission_bits(work + "/PLAIN"), c.plain) << c.umask;
    }
}

// The long options come before the option letter; an unknown one, or one
// without its value, gives the usage text.
TEST_F(CollectionE2e, LongOptionsAndFrictions)
{
    archive("A.LZH", pack_archive({source("ONE.TXT", "1")}));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus", "A"},
                                               {"--overwrite=maybe", "-x", "A"},
                                               {"--directory=", "-x", "A"},
                                               {"--tree"},
                                               {"--directory"}}) {
        run_result r = kavrel(args);
        EXPECT_EQ(r.out, usage_text) << ::testing::PrintToString(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
    }
    // --names= takes "auto", "raw" and the character sets, as one argument
    // or two; any other value is named before the usage text.
    const run_result plain = kavrel({"-m", "A"});
    ASSERT_EQ(plain.out, "ONE.TXT\n");
    for (const std::vector<std::string>& names :
         std::vector<std::vector<std::string>>{{"--names=auto"},  {"--names=raw"},      {"--names=cp437"},
                                               {"--names=cp850"}, {"--names=cp932"},    {"--names=sjis"},
                                               {"--names=euc-jp"}, {"--names=cp1252"},  {"--names=latin1"},
                                               {"--names=macroman"}, {"--names=utf-8"}, {"--names", "cp932"}}) {
        std::vector<std::string> args = names;
        args.insert(args.end(), {"-m", "A"});
        run_result r = kavrel(args);
        EXPECT_EQ(r.out, plain.out) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "") << ::testing::PrintToString(args);
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
    }
    // An ASCII name reads the same either way; only the charset field tells
    // that --names=raw read none.
    std::string decided = kavrel({"--json", "A"}).out;
    const std::string read_as = "\"charset\":\"cp437\"";
    ASSERT_NE(decided.find(read_as), std::string::npos) << decided;
    EXPECT_EQ(kavrel({"--names=raw", "--json", "A"}).out,
              decided.replace(decided.find(read_as), read_as.size(), "\"charset\":null"));
    for (std::string value : {"", "bogus", "CP932", "utf-16le", "utf8x", "auto,raw"}) {
        run_result r = kavrel({"--names=" + value, "A"});
        EXPECT_EQ(r.out, usage_text) << value;
        EXPECT_EQ(r.err, "kavrel: unknown --names value '" + value +
                             "' (use auto, raw, cp437, cp850, cp932, sjis, euc-jp, cp1252, latin1, macroman or "
                             "utf-8)\n")
            << value;
        EXPECT_EQ(r.status, 1) << value;
    }
    EXPECT_EQ(kavrel({"--names"}).out, usage_text);   // no value
    run_result x = kavrel({"x", "A"});
    EXPECT_EQ(x.err, "qmt:  ERROR -- could not find any archive files matching 'x'.\n"
                     "kavrel: options begin with \"-\": kavrel -x ...\n");
    EXPECT_EQ(x.status, 255);
    // A system id of 0 names no system.
    raw_member no_system = level2("", "NOSYS.TXT", "n");
    no_system.os_id = 0;
    raw_member unix_system = level2("", "UNIX.TXT", "u");
    archive("O.LZH", raw_archive({no_system, unix_system}));
    run_result json = kavrel({"--json", "O"});
    std::size_t second_line = json.out.find('\n') + 1;
    EXPECT_LT(json.out.find("\"os\":null"), second_line) << json.out;
    EXPECT_GT(json.out.find("\"os\":\"U\""), second_line) << json.out;
    write_file(path("blocked"), "a file");
    run_result blocked = kavrel({"--directory=blocked/sub", "-x", "A"});
    EXPECT_EQ(blocked.err, "kavrel: cannot make directory 'blocked/sub': Not a directory\n");
    EXPECT_EQ(blocked.status, 255);
}

}   // namespace
