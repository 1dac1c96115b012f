// The JSON list end to end: every line of `kavrel --json` parsed on its own
// and held against what the archive's own bytes, the fixtures' MANIFEST and
// the packed files say, and each member typed back through the offsets that
// its line gives.
#include "archive/crc16.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch_test.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

const std::string fixtures = KAVREL_SOURCE_DIR "/tests/fixtures/lzh/";

const std::vector<std::string> field_order = {
    "archive",   "index",       "header_offset", "data_offset",    "header_level",
    "method",    "packed_size", "original_size", "crc16",          "path",
    "name",      "path_hex",    "charset",       "time",           "dos_attributes",
    "os",        "header_ok",   "directory",     "mac",
};

// Each line of standard output as its own JSON object with every field in
// order. A line that does not parse throws, which fails the test. A raw
// control byte would let a name break its line, so none may appear.
std::vector<json> json_lines(const std::string& out)
{
    std::vector<json> lines;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        EXPECT_NE(end, std::string::npos) << "the last line ends with a newline";
        end = std::min(end, out.size());
        const std::string text = out.substr(at, end - at);
        for (char c : text)
            EXPECT_GE(static_cast<uint8_t>(c), 0x20) << text;
        json line = json::parse(text);
        std::vector<std::string> keys;
        for (const auto& item : line.items())
            keys.push_back(item.key());
        if (keys != field_order)
            throw std::runtime_error("fields missing or out of order: " + text);
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::string hex_of(const std::string& text)
{
    std::string hex;
    char two[3];
    for (char c : text) {
        std::snprintf(two, sizeof two, "%02x", static_cast<uint8_t>(c));
        hex += two;
    }
    return hex;
}

uint64_t le_at(const bytes& file, std::size_t at, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | file.at(at + static_cast<std::size_t>(i));
    return value;
}

// The length of the header at `at`, from its own size fields: level 0 its
// size byte, level 1 the base header and then each extension's size in
// turn, levels 2 and 3 their total.
std::size_t header_length(const bytes& file, std::size_t at)
{
    switch (file.at(at + 20)) {
    case 0: return file.at(at) + 2u;
    case 1: {
        std::size_t length = file.at(at) + 2u;
        for (uint64_t next = le_at(file, at + length - 2, 2); next != 0;
             next = le_at(file, at + length - 2, 2))
            length += next;
        return length;
    }
    case 2: return le_at(file, at, 2);
    default: return le_at(file, at + 24, 4);
    }
}

// The stamp of the header at `at` in ISO 8601, worked out from its bytes:
// at levels 0 and 1 the MS-DOS time and date words at 15 and 17 (the
// fixtures have no extension 0x54), at levels 2 and 3 the Unix time at 15.
std::string stamp_at(const bytes& file, std::size_t at)
{
    char text[32];
    if (file.at(at + 20) >= 2) {
        std::time_t when = static_cast<std::time_t>(le_at(file, at + 15, 4));
        std::tm utc{};
        gmtime_r(&when, &utc);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }
    const uint64_t time = le_at(file, at + 15, 2), date = le_at(file, at + 17, 2);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(1980 + (date >> 9)),
                  static_cast<int>(date >> 5 & 15), static_cast<int>(date & 31), static_cast<int>(time >> 11),
                  static_cast<int>(time >> 5 & 63), static_cast<int>((time & 31) * 2));
    return text;
}

std::string text_at(const bytes& file, std::size_t at, std::size_t length)
{
    return std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + length));
}

// What every line says of where its member lies: the method and level bytes
// at its header offset, its header's length to its data, and the headers
// following one another, the last before the closing 0 byte.
void expect_places_hold(const std::vector<json>& lines, const bytes& file)
{
    uint64_t next = 0;
    for (const json& line : lines) {
        SCOPED_TRACE(line.dump());
        const uint64_t at = line["header_offset"];
        ASSERT_LT(at + 21, file.size());
        EXPECT_EQ(at, next);
        EXPECT_EQ(line["method"], text_at(file, at + 2, 5));
        EXPECT_EQ(line["header_level"], file[at + 20]);
        EXPECT_EQ(line["data_offset"], at + header_length(file, at));
        next = line["data_offset"].get<uint64_t>() + line["packed_size"].get<uint64_t>();
    }
    EXPECT_EQ(next + 1, file.size()) << "the closing 0 byte follows the last member";
}

}   // namespace

class JsonList : public scratch_dir_test {
protected:
    run_result run(const std::vector<std::string>& args, const run_options& base = {}) const
    {
        run_options options = base;
        options.environment = {"TZ=UTC"};
        run_result r = run_program(KAVREL_BINARY, args, dir, options);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    // The lines of `kavrel --json ARCHIVE` on an archive it lists without a
    // message or a failure, each member's place held against the file.
    std::vector<json> clean_lines(const std::string& archive) const
    {
        run_result listed = run({"--json", archive});
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.status, 0);
        std::vector<json> lines = json_lines(listed.out);
        expect_places_hold(lines, read_file(path(archive)));
        return lines;
    }
    // The member typed by the offsets and size its line gives, under its name.
    void expect_typed_by_line(const std::string& archive, const json& line, const bytes& plain) const
    {
        const std::string at = "@" + std::to_string(line["header_offset"].get<uint64_t>()) + "," +
                               std::to_string(line["data_offset"].get<uint64_t>()) + "," +
                               std::to_string(line["original_size"].get<int64_t>()) + ",0," +
                               line["name"].get<std::string>();
        run_result typed = run({"-p", at, archive});
        EXPECT_TRUE(typed.out == std::string(plain.begin(), plain.end())) << at << " in " << archive;
        EXPECT_EQ(typed.err, "") << at;
        EXPECT_EQ(typed.status, 0) << at;
    }
};

// Every fixture, against the MANIFEST (level, method, size, CRC-16, path)
// and its header bytes; each member typed by its line gives its plain file.
TEST_F(JsonList, FixturesListEveryFieldAndTypeByTheirOffsets)
{
    std::ifstream manifest(fixtures + "MANIFEST");
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    for (std::string text; std::getline(manifest, text);) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        std::vector<std::string> row(6);
        for (std::string& field : row)
            fields >> field;
        rows[row[0]].push_back(row);
    }
    ASSERT_EQ(rows.size(), 28u);
    for (const auto& [archive, members] : rows) {
        SCOPED_TRACE(archive);
        std::filesystem::copy_file(fixtures + archive, path(archive));
        const bytes file = read_file(path(archive));
        const std::vector<json> lines = clean_lines(archive);
        ASSERT_EQ(lines.size(), members.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const json& line = lines[i];
            const std::vector<std::string>& row = members[i];
            const int level = std::stoi(row[2]);
            const uint64_t at = line["header_offset"];
            const std::string bare = row[1].substr(row[1].find_last_of('\\') + 1);
            EXPECT_EQ(line["archive"], archive);
            EXPECT_EQ(line["index"], i);
            EXPECT_EQ(line["header_level"], level);
            EXPECT_EQ(line["method"], row[3]);
            EXPECT_EQ(line["original_size"], std::stoll(row[4]));
            EXPECT_EQ(line["crc16"], std::stoi(row[5], nullptr, 16));
            EXPECT_EQ(line["path"], row[1]);
            EXPECT_EQ(line["name"], bare);
            EXPECT_EQ(line["path_hex"], hex_of(row[1]));
            EXPECT_EQ(line["time"], stamp_at(file, at));
            EXPECT_EQ(line["dos_attributes"], file[at + 19]);
            // The system id: after the name and its CRC at level 1, at 23 in levels 2 and 3.
            const std::size_t os_at = at + (level == 1 ? 24 + file[at + 21] : 23);
            EXPECT_EQ(line["os"],
                      level == 0 ? json(nullptr) : json(std::string(1, static_cast<char>(file[os_at]))));
            EXPECT_EQ(line["header_ok"], true);
            EXPECT_EQ(line["directory"], false);
            expect_typed_by_line(archive, line,
                                 read_file(fixtures + (bare == "TEXT.TXT" ? "TEXT.TXT" : "BIN/BINARY.BIN")));
        }
    }
}

struct packed_file {
    std::string path;
    bytes data;
    bool read_only = false;
};

// Archives of the packer at each level: the sizes and CRCs of the files
// packed, their stamp, the attributes, and "U" as the system of levels 1
// and 2, whose names are UTF-8 by default and whose times are Unix times
// (extension 0x54 at level 1). A file the method would not make smaller is
// stored as -lh0-.
TEST_F(JsonList, PackedArchivesOfEveryLevelListTheirFiles)
{
    const std::vector<packed_file> files = {
        {"A.TXT", word_text(9000, 3)},
        {"sub/B.BIN", random_bytes(3000, 5), true},
        {"EMPTY", {}},
        {"sub/deeper/C.DAT", bytes(40000, 'z')},
    };
    // 3 Feb 2001 04:05:06 UTC; the packer and kavrel run on UTC.
    const struct timespec stamp[2] = {{981173106, 0}, {981173106, 0}};
    std::vector<std::string> names;
    for (const packed_file& f : files) {
        std::filesystem::create_directories(std::filesystem::path(path("src/" + f.path)).parent_path());
        write_file(path("src/" + f.path), f.data);
        ASSERT_EQ(utimensat(AT_FDCWD, path("src/" + f.path).c_str(), stamp, 0), 0);
        if (f.read_only) {
            ASSERT_EQ(chmod(path("src/" + f.path).c_str(), 0444), 0);
        }
        names.push_back(f.path);
    }
    const std::pair<const char*, int> runs[] = {{"lh0", 0}, {"lh1", 1}, {"lh5", 2}, {"lh6", 0}, {"lh7", 1}};
    for (const auto& [method, level] : runs) {
        SCOPED_TRACE(std::string(method) + " level " + std::to_string(level));
        const std::string archive = std::string(method) + "-" + std::to_string(level) + ".LZH";
        std::vector<std::string> args = {"-m", method, "-l", std::to_string(level), "../" + archive};
        args.insert(args.end(), names.begin(), names.end());
        run_options utc;
        utc.environment = {"TZ=UTC"};
        run_result packed = run_program(LZHPACK_BINARY, args, path("src"), utc);
        ASSERT_EQ(packed.status, 0) << packed.err;
        const std::vector<json> lines = clean_lines(archive);
        ASSERT_EQ(lines.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            const json& line = lines[i];
            const packed_file& f = files[i];
            std::string stored = f.path;
            std::replace(stored.begin(), stored.end(), '/', '\\');
            EXPECT_EQ(line["archive"], archive);
            EXPECT_EQ(line["index"], i);
            EXPECT_EQ(line["header_level"], level);
            EXPECT_TRUE(line["method"] == "-" + std::string(method) + "-" || line["method"] == "-lh0-")
                << line;
            EXPECT_EQ(line["original_size"], f.data.size());
            EXPECT_EQ(line["crc16"], crc16_update(0, f.data.data(), f.data.size()));
            EXPECT_EQ(line["path"], stored);
            EXPECT_EQ(line["name"], f.path.substr(f.path.rfind('/') + 1));
            EXPECT_EQ(line["path_hex"], hex_of(stored));
            EXPECT_EQ(line["time"], level != 0 ? "2001-02-03T04:05:06Z" : "2001-02-03T04:05:06");
            EXPECT_EQ(line["dos_attributes"], f.read_only ? 0x21 : 0x20);
            EXPECT_EQ(line["os"], level == 0 ? json(nullptr) : json("U"));
            EXPECT_EQ(line["header_ok"], true);
            EXPECT_EQ(line["directory"], false);
            expect_typed_by_line(archive, line, f.data);
        }
    }
}

namespace {

// A hand-built member and the fields of its line that it is about.
struct built_case {
    const char* what;
    raw_member member;
    json expected;
};

raw_member member_at(uint8_t level, const std::string& name)
{
    raw_member m;
    m.level = level;
    m.name = name;
    m.data = to_bytes("plain data");
    return m;
}

std::vector<built_case> built_cases()
{
    std::vector<built_case> cases;
    auto add = [&](const char* what, raw_member m, json expected) {
        cases.push_back({what, std::move(m), std::move(expected)});
    };
    for (uint8_t level : {0, 1, 2, 3}) {
        // 0x82 and 0xFF are no UTF-8: every byte of the name through code page 437.
        add("code page 437 name", member_at(level, "\x82T\xFF.TXT"),
            {{"path", "\u00E9T\u00A0.TXT"}, {"name", "\u00E9T\u00A0.TXT"}, {"path_hex", "8254ff2e545854"}});
        add("UTF-8 name", member_at(level, "caf\xC3\xA9 \xF0\x9F\x98\x80.txt"),
            {{"path", "caf\u00E9 \U0001F600.txt"}, {"path_hex", "636166c3a920f09f98802e747874"}});
        add("control bytes and quotes", member_at(level, "a\"b\x01\x1f\x7f'.T"),
            {{"path", "a\"b\x01\x1f\x7f'.T"}, {"path_hex", "612262011f7f272e54"}});
    }
    add("backslashes at level 0", member_at(0, "D\\E\\F.TXT"), {{"path", "D\\E\\F.TXT"}, {"name", "F.TXT"}});
    raw_member directory = member_at(2, "NOTE.TXT");
    directory.extensions = {{0x02, to_bytes("DOCS\xFFOLD\xFF"), std::nullopt}};
    add("directory extension", directory,
        {{"path", "DOCS\\OLD\\NOTE.TXT"}, {"name", "NOTE.TXT"}, {"path_hex", hex_of("DOCS\\OLD\\NOTE.TXT")}});
    raw_member entry = member_at(2, "");
    entry.method = "-lhd-";
    entry.data.clear();
    entry.extensions = {{0x02, to_bytes("EMPTY\xFF"), std::nullopt}};
    add("directory entry", entry, {{"method", "-lhd-"}, {"original_size", 0}, {"directory", true}});
    raw_member attributes = member_at(2, "RO.TXT");
    attributes.extensions = {{0x40, bytes_of({0x23, 0x00}), std::nullopt}};
    add("attributes of extension 0x40", attributes, {{"dos_attributes", 0x23}});
    raw_member bad_sum = member_at(0, "SUM.TXT");
    bad_sum.checksum = 0x00;
    add("bad level-0 checksum", bad_sum, {{"header_ok", false}, {"name", "SUM.TXT"}});
    raw_member bad_level1_crc = member_at(1, "CRC1.TXT");
    bad_level1_crc.header_crc = 0x1234;
    add("bad level-1 header CRC", bad_level1_crc, {{"header_ok", false}});
    raw_member bad_crc = member_at(2, "CRC.TXT");
    bad_crc.header_crc = 0x1234;
    add("bad level-2 header CRC", bad_crc, {{"header_ok", false}, {"name", "CRC.TXT"}});
    // MS-DOS stamps that name no moment; the words are put together by
    // hand, so that month 13 or hour 24 stays what it is.
    const std::pair<uint16_t, uint16_t> impossible[] = {
        {dos_date_word(1991, 13, 5), 0},
        {dos_date_word(1991, 0, 5), 0},
        {dos_date_word(1991, 4, 31), 0},
        {dos_date_word(1991, 3, 0), 0},
        {dos_date_word(2100, 2, 29), 0},
        {dos_date_word(1991, 2, 29), 0},
        {dos_date_word(1991, 3, 5), dos_time_word(24, 0, 0)},
        {dos_date_word(1991, 3, 5), dos_time_word(12, 60, 0)},
        {dos_date_word(1991, 3, 5), dos_time_word(12, 0, 60)},
    };
    for (const auto& [date, time] : impossible) {
        for (uint8_t level : {0, 1}) {
            raw_member m = member_at(level, "DATE.TXT");
            m.date = date;
            m.time = time;
            add("impossible MS-DOS stamp", m, {{"time", nullptr}});
        }
    }
    raw_member leap = member_at(0, "LEAP.TXT");
    leap.date = dos_date_word(2000, 2, 29);
    leap.time = dos_time_word(23, 59, 58);
    add("leap day", leap, {{"time", "2000-02-29T23:59:58"}});
    leap.level = 1;
    leap.date = dos_date_word(2024, 2, 29);
    leap.time = dos_time_word(0, 0, 0);
    add("leap day at level 1", leap, {{"time", "2024-02-29T00:00:00"}});
    // 951825598 is 29 Feb 2000 11:59:58 UTC.
    raw_member unix1 = member_at(1, "UNIX.TXT");
    unix1.extensions = {{0x54, bytes_of({0xBE, 0xB4, 0xBB, 0x38}), std::nullopt}};
    add("level 1 with a Unix time", unix1, {{"time", "2000-02-29T11:59:58Z"}});
    raw_member unix2 = member_at(2, "UNIX.TXT");
    unix2.unix_time = 951825598;
    unix2.os_id = 'U';
    add("level 2 Unix time and system", unix2, {{"time", "2000-02-29T11:59:58Z"}, {"os", "U"}});
    raw_member unix3 = member_at(3, "UNIX.TXT");
    unix3.unix_time = 0;
    add("level 3 Unix time 0", unix3, {{"time", "1970-01-01T00:00:00Z"}, {"os", "M"}});
    const raw_member plain = member_at(0, "OS.TXT");
    add("level 0 has no system", plain,
        {{"os", nullptr}, {"crc16", crc16_update(0, plain.data.data(), plain.data.size())}});
    // A level-0 header two bytes short of its CRC; the name is cut to
    // S - 22 bytes, as the list shows it, and path_hex holds those alone.
    raw_member no_crc = member_at(0, "NOCRC");
    no_crc.header_size = 20 + 5;
    add("level-0 header without its CRC", no_crc,
        {{"crc16", nullptr}, {"path", "NOC"}, {"path_hex", "4e4f43"}});
    raw_member huge = member_at(0, "HUGE");
    huge.original_size = 0x80000000;
    add("level-0 sizes are signed", huge, {{"original_size", -2147483648LL}, {"packed_size", 10}});
    return cases;
}

}   // namespace

// Each hand-built member, followed by a plain one: its line gives the fields
// the case is about, its data lies at its data offset, and the next header
// follows its data.
TEST_F(JsonList, HandBuiltHeadersGiveTheirFields)
{
    raw_member after = member_at(0, "NEXT");
    for (const built_case& c : built_cases()) {
        SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(c.member.level));
        const bytes file = raw_archive({c.member, after});
        archive("B.LZH", file);
        const std::vector<json> lines = clean_lines("B.LZH");
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& [field, value] : c.expected.items())
            EXPECT_EQ(lines[0][field], value) << field << " in " << lines[0];
        EXPECT_EQ(lines[0]["header_level"], c.member.level);
        const uint64_t data_at = lines[0]["data_offset"];
        EXPECT_TRUE(text_at(file, data_at, c.member.data.size()) ==
                    std::string(c.member.data.begin(), c.member.data.end()));
        EXPECT_EQ(lines[1]["index"], 1);
        EXPECT_EQ(lines[1]["name"], "NEXT");
    }
}

// A damaged header after good ones: their lines, and the message on standard
// error alone, with the status that -v gives the same archive.
TEST_F(JsonList, DamageKeepsTheGoodLinesAndTellsOnStandardError)
{
    const bytes good = raw_archive({member_at(0, "ONE"), member_at(2, "TWO")});
    const bytes header = raw_member_bytes(member_at(0, "CUT.TXT"));
    const std::pair<bytes, std::string> damages[] = {
        {bytes_of({0x05, 0x00, 0x2D, 0x6C, 0x68, 0x30, 0x2D}),
         "  invalid file header -- skipping remainder of file\n"},
        {bytes(header.begin(), header.begin() + 12), "  unexpected eof\n"},
    };
    for (const auto& [damage, message] : damages) {
        SCOPED_TRACE(message);
        // The good members, then the damage in place of the closing 0 byte.
        archive("D.LZH", joined(bytes(good.begin(), good.end() - 1), damage));
        run_result listed = run({"--json", "D.LZH"});
        const std::vector<json> lines = json_lines(listed.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]["name"], "ONE");
        EXPECT_EQ(lines[1]["name"], "TWO");
        EXPECT_EQ(lines[1]["data_offset"].get<uint64_t>() + lines[1]["packed_size"].get<uint64_t>(),
                  good.size() - 1);
        EXPECT_EQ(listed.err, message);
        run_result verbose = run({"-v", "D.LZH"});   // which tells it in its list
        EXPECT_TRUE(verbose.out.ends_with(message)) << verbose.out;
        EXPECT_NE(verbose.status, 0);
        EXPECT_EQ(listed.status, verbose.status);
    }
}

// Patterns select as for -v (whose names -m lists), and the index still
// counts every header the walk read.
TEST_F(JsonList, PatternsSelectWhileTheIndexCountsEveryHeader)
{
    const std::vector<std::string> names = {"A.TXT", "sub\\B.BIN", "C.TXT", "sub\\D.TXT", "E"};
    std::vector<raw_member> members;
    for (std::size_t i = 0; i < names.size(); ++i)
        members.push_back(member_at(static_cast<uint8_t>(i % 3), names[i]));
    archive("P.LZH", raw_archive(members));
    const std::vector<std::vector<std::string>> patterns = {
        {"*.TXT"}, {"B.BIN"}, {"E", "A.TXT"}, {"NONE"}, {}};
    for (const std::vector<std::string>& pattern : patterns) {
        std::vector<std::string> args = {"--json", "P"};
        args.insert(args.end(), pattern.begin(), pattern.end());
        const std::vector<json> lines = json_lines(run(args).out);
        args[0] = "-m";
        std::istringstream narrow(run(args).out);
        std::vector<std::string> selected;
        for (std::string name; std::getline(narrow, name);)
            selected.push_back(name);
        ASSERT_EQ(lines.size(), selected.size()) << args.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]["path"], selected[i]);
            const auto at = std::find(names.begin(), names.end(), selected[i]);
            EXPECT_EQ(lines[i]["index"], at - names.begin()) << selected[i];
        }
        EXPECT_EQ(selected.empty(), pattern == std::vector<std::string>{"NONE"});
    }
}

// After an "@" header offset the walk starts there, and so does the count;
// the lines are those of the whole list from that header on.
TEST_F(JsonList, AnAtHeaderOffsetStartsTheCount)
{
    archive("S.LZH", raw_archive({member_at(0, "ONE"), member_at(1, "TWO"), member_at(2, "THREE")}));
    const std::vector<json> all = json_lines(run({"--json", "S"}).out);
    ASSERT_EQ(all.size(), 3u);
    const std::string at = "@" + std::to_string(all[1]["header_offset"].get<uint64_t>()) + ",-1,-1,0";
    run_result listed = run({"--json", at, "S"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::vector<json> lines = json_lines(listed.out);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json expected = all[i + 1];
        expected["index"] = i;
        EXPECT_EQ(lines[i], expected);
    }
}

// Each archive a wildcard finds has its own path, as typed with the name
// found, and its own count from 0.
TEST_F(JsonList, ArchivesOfOneWildcardCountApart)
{
    std::filesystem::create_directory(path("in"));
    archive("in/a1.lzh", raw_archive({member_at(0, "X1"), member_at(1, "Y1")}));
    archive("in/a2.lzh", raw_archive({member_at(2, "X2")}));
    run_result listed = run({"--json", "in/a?.lzh"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::vector<std::string>> seen;
    for (const json& line : json_lines(listed.out)) {
        std::vector<std::string>& names = seen[line["archive"]];
        EXPECT_EQ(line["index"], names.size()) << line;
        names.push_back(line["name"]);
    }
    const std::map<std::string, std::vector<std::string>> expected = {{"in/a1.lzh", {"X1", "Y1"}},
                                                                      {"in/a2.lzh", {"X2"}}};
    EXPECT_EQ(seen, expected);
}

TEST_F(JsonList, FailedStandardOutputGivesStatus255)
{
    archive("F.LZH", raw_archive({member_at(0, "ONE")}));
    run_options full;
    full.stdout_path = "/dev/full";
    EXPECT_EQ(run({"--json", "F.LZH"}, full).status, 255);
}
