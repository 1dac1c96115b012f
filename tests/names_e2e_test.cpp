// Names in their own script, end to end: hand-built headers with names in
// each character set at each level, listed on a terminal and into a pipe,
// listed as JSON, extracted and selected by UTF-8 patterns.
#include "tests/support/raw_member.h"
#include "tests/support/scratch_test.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

const std::vector<std::string> utf8_locale = {"LC_ALL=C.UTF-8"};
const std::vector<std::string> c_locale = {"LC_ALL=C"};

raw_member member_named(uint8_t level, const std::string& name, char os_id, const std::string& data = "data\n")
{
    raw_member m;
    m.level = level;
    m.name = name;
    m.os_id = static_cast<uint8_t>(os_id);
    m.data = to_bytes(data);
    return m;
}

std::string hex_of(const std::string& text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (char c : text) {
        hex += digits[static_cast<uint8_t>(c) >> 4];
        hex += digits[static_cast<uint8_t>(c) & 0x0F];
    }
    return hex;
}

std::vector<json> json_lines(const std::string& out)
{
    std::vector<json> lines;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        lines.push_back(json::parse(out.substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string sjis_te_su_to = "\x83\x65\x83\x58\x83\x67.txt";   // テスト.txt
const std::string sjis_nihon = "\x93\xfa\x96\x7b";                  // 日本
const std::string te_su_to = "\u30c6\u30b9\u30c8.txt";
const std::string nihon = "\u65e5\u672c";

// One member whose names the archive holds in one way, beside an ASCII one.
struct named_case {
    const char* what;
    raw_member member;
    std::string stored;     // the stored path: the list into a pipe, path_hex
    std::string path;       // the converted path, joined with "\"
    std::string shown;      // the path a terminal shows
    std::string charset;    // the JSON field
};

std::vector<named_case> named_cases()
{
    std::vector<named_case> cases;
    auto with = [](raw_member m, std::vector<raw_extension> extensions) {
        m.extensions = std::move(extensions);
        return m;
    };
    const std::string stored_sjis_path = sjis_nihon + "\\" + sjis_te_su_to;
    const std::string sjis_path = nihon + "\\" + te_su_to;
    cases.push_back({"Shift_JIS at level 0", member_named(0, sjis_nihon + "\\" + sjis_te_su_to, 'M'),
                     stored_sjis_path, sjis_path, sjis_path, "cp932"});
    cases.push_back({"Shift_JIS at level 1",
                     with(member_named(1, sjis_te_su_to, 'M'), {{0x02, to_bytes(sjis_nihon + "\xff"), {}}}),
                     stored_sjis_path, sjis_path, sjis_path, "cp932"});
    cases.push_back({"Shift_JIS at level 2",
                     with(member_named(2, sjis_te_su_to, 'W'), {{0x02, to_bytes(sjis_nihon), {}}}),
                     stored_sjis_path, sjis_path, sjis_path, "cp932"});
    cases.push_back({"UTF-8 at level 2", member_named(2, "caf\xc3\xa9.txt", 'U'), "caf\xc3\xa9.txt",
                     "caf\u00e9.txt", "caf\u00e9.txt", "utf-8"});
    cases.push_back({"UTF-8 at level 1", member_named(1, "\xe3\x83\x86.txt", 'U'), "\xe3\x83\x86.txt",
                     "\u30c6.txt", "\u30c6.txt", "utf-8"});
    cases.push_back({"code page 437 at level 0", member_named(0, "caf\x82.txt", 'M'), "caf\x82.txt",
                     "caf\u00e9.txt", "caf\u00e9.txt", "cp437"});
    cases.push_back({"code page 1252 at level 1", member_named(1, "caf\xe9.txt", 'W'), "caf\xe9.txt",
                     "caf\u00e9.txt", "caf\u00e9.txt", "cp1252"});
    cases.push_back({"ISO-8859-1 at level 2", member_named(2, "voil\xe0.txt", 'U'), "voil\xe0.txt",
                     "voil\u00e0.txt", "voil\u00e0.txt", "latin1"});
    cases.push_back({"Mac Roman at level 1", member_named(1, "caf\x8e.txt", 'm'), "caf\x8e.txt",
                     "caf\u00e9.txt", "caf\u00e9.txt", "macroman"});
    cases.push_back({"UTF-16 names without byte names",
                     with(member_named(2, "", 'W'),
                          {{0x44, utf16le_units({0x30C6, 0x30B9, 0x30C8, '.', 't', 'x', 't'}), {}},
                           {0x45, utf16le_units({0x65E5, 0x672C, 0xFFFF}), {}}}),
                     "", sjis_path, sjis_path, "utf-16le"});
    cases.push_back({"a UTF-16 surrogate pair beside a byte name",
                     with(member_named(2, "SMILE.TXT", 'W'), {{0x44, utf16le_units({0xD83D, 0xDE00, '.', 't'}), {}}}),
                     "SMILE.TXT", "\U0001F600.t", "\U0001F600.t", "utf-16le"});
    cases.push_back({"a UTF-16 name of odd length leaves the byte name",
                     with(member_named(1, sjis_te_su_to, 'W'), {{0x44, bytes_of({0xC6, 0x30, 0xB9}), {}}}),
                     sjis_te_su_to, te_su_to, te_su_to, "cp932"});
    cases.push_back({"code page 932 on half-width kana",
                     with(member_named(2, "\xb1\xb2.txt", 'W'), {{0x46, bytes_of({0xA4, 0x03, 0, 0}), {}}}),
                     "\xb1\xb2.txt", "\uff71\uff72.txt", "\uff71\uff72.txt", "cp932"});
    cases.push_back({"code page 1252 on valid Shift_JIS",
                     with(member_named(2, "\x83\x65\x83\x58.txt", 'W'), {{0x46, bytes_of({0xE4, 0x04, 0, 0}), {}}}),
                     "\x83\x65\x83\x58.txt", "\u0192e\u0192X.txt", "\u0192e\u0192X.txt", "cp1252"});
    cases.push_back({"code page 65001",
                     with(member_named(1, "caf\xc3\xa9.txt", 'M'), {{0x46, bytes_of({0xE9, 0xFD, 0, 0}), {}}}),
                     "caf\xc3\xa9.txt", "caf\u00e9.txt", "caf\u00e9.txt", "utf-8"});
    cases.push_back({"control bytes", member_named(2, "a\x01" "b\xc3\xa9\x7f.txt", 'U'),
                     "a\x01" "b\xc3\xa9\x7f.txt", "a\x01" "b\u00e9\x7f.txt", "a?b\u00e9?.txt", "utf-8"});
    return cases;
}

class NamesE2e : public scratch_dir_test {
protected:
    run_result kavrel_in(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         const std::string& input = "") const
    {
        run_options options;
        options.input = input;
        options.environment = environment;
        return run_program(KAVREL_BINARY, args, dir, options);
    }
    run_result kavrel_on_terminal(const std::vector<std::string>& args,
                                  const std::vector<std::string>& environment = utf8_locale) const
    {
        return run_with_terminal_output(KAVREL_BINARY, args, dir, {}, environment);
    }
};

std::string bare_of(const std::string& path)
{
    std::size_t separator = path.find_last_of('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string host_of(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}   // namespace

// Each way of naming: the list into a pipe keeps the bytes, on a terminal
// it shows the converted name; the JSON list gives the converted name and
// the set; -x writes the file under that name, with and without --tree,
// and a UTF-8 pattern selects it.
TEST_F(NamesE2e, EachCharacterSetAtEachLevel)
{
    for (const named_case& c : named_cases()) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        archive("A.LZH", raw_archive({member_named(0, "PLAIN.TXT", 'M', "plain\n"), c.member}));

        run_result pipe = kavrel_in({"-m", "A"}, utf8_locale);
        EXPECT_EQ(pipe.out, "PLAIN.TXT\n" + c.stored + "\n");
        run_result terminal = kavrel_on_terminal({"-m", "A"});
        EXPECT_EQ(terminal.out, "PLAIN.TXT\n" + c.shown + "\n");
        EXPECT_EQ(terminal.status, 0);
        // The verbose line differs from the pipe's in the name alone.
        std::string verbose_pipe = kavrel_in({"-v", "A"}, utf8_locale).out;
        std::string verbose_terminal = kavrel_on_terminal({"-v", "A"}).out;
        std::size_t at = verbose_pipe.rfind(c.stored + "\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(verbose_terminal, verbose_pipe.substr(0, at) + c.shown + "\n");

        run_result listed = kavrel_in({"--json", "A"}, utf8_locale);
        std::vector<json> lines = json_lines(listed.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1]["path"], c.path);
        EXPECT_EQ(lines[1]["name"], bare_of(c.path));
        EXPECT_EQ(lines[1]["path_hex"], hex_of(c.stored));
        EXPECT_EQ(lines[1]["charset"], c.charset);
        EXPECT_EQ(lines[0]["name"], "PLAIN.TXT");

        std::filesystem::create_directory(path("flat"));
        run_result flat = kavrel_in({"--directory=flat", "-x", "A"}, utf8_locale);
        EXPECT_EQ(flat.status, 0) << flat.out << flat.err;
        std::string json_name = lines[1]["name"];
        EXPECT_EQ(directory_entries(path("flat")), (std::vector<std::string>{"PLAIN.TXT", json_name}));
        EXPECT_EQ(file_text(path("flat/" + json_name)), "data\n");

        run_result tree = kavrel_in({"--tree", "--directory=tree", "-x", "A"}, utf8_locale);
        EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
        EXPECT_EQ(file_text(path("tree/" + host_of(lines[1]["path"]))), "data\n");

        std::filesystem::create_directory(path("picked"));
        std::string pattern = bare_of(c.path).substr(0, bare_of(c.path).size() - 1) + "*";
        run_result picked = kavrel_in({"--directory=picked", "-x", "A", pattern}, utf8_locale);
        EXPECT_EQ(picked.status, 0) << pattern << picked.out << picked.err;
        EXPECT_EQ(directory_entries(path("picked")), std::vector<std::string>{json_name}) << pattern;
    }
}

// The announcement of -x on a terminal names the file as the disk does, and
// so the question that follows it does; into a pipe it keeps the bytes.
TEST_F(NamesE2e, TheOverwriteQuestionNamesTheConvertedName)
{
    archive("J.LZH", raw_archive({member_named(0, sjis_te_su_to, 'M', "new\n")}));
    write_file(path(te_su_to), to_bytes("old\n"));
    run_result asked = kavrel_in({"-x", "J"}, utf8_locale, "n");
    EXPECT_EQ(asked.out, announcement(sjis_te_su_to, 4));
    EXPECT_EQ(asked.err, overwrite_prompt + "n\n");
    EXPECT_EQ(file_text(path(te_su_to)), "old\n");
    run_result kept = kavrel_in({"--overwrite=never", "-x", "J"}, utf8_locale);
    EXPECT_EQ(kept.out, announcement(sjis_te_su_to, 4) + "  file exists -- " + te_su_to + " (kept)\n");
    run_result shown = kavrel_on_terminal({"--overwrite=never", "-x", "J"});
    EXPECT_EQ(shown.out, announcement(te_su_to, 4) + "  file exists -- " + te_su_to + " (kept)\n");
    // -t announces as -x does.
    EXPECT_EQ(kavrel_on_terminal({"-t", "J"}).out, announcement(te_su_to, 4));
    EXPECT_EQ(kavrel_in({"-t", "J"}, utf8_locale).out, announcement(sjis_te_su_to, 4));
}

// One name ambiguous by itself decides as its archive's others show;
// --names= overrides the decision, and raw keeps today's bytes everywhere.
TEST_F(NamesE2e, TheArchiveDecidesAsAWholeAndTheSettingOverrides)
{
    const std::string etude = "\xe9tude.txt";   // 1252, and a valid Shift_JIS pair E9h 74h
    archive("ALONE.LZH", raw_archive({member_named(1, etude, 'W')}));
    archive("BOTH.LZH", raw_archive({member_named(1, etude, 'W'), member_named(1, "caf\xe9.txt", 'W')}));
    archive("SJIS.LZH", raw_archive({member_named(0, "A.TXT", 'M'), member_named(0, sjis_te_su_to, 'M')}));
    struct setting_case {
        std::vector<std::string> args;
        std::vector<std::string> names;
        std::vector<std::string> charsets;
    };
    const std::vector<setting_case> cases = {
        {{"ALONE"}, {"\u9a01ude.txt"}, {"cp932"}},
        {{"BOTH"}, {"\u00e9tude.txt", "caf\u00e9.txt"}, {"cp1252", "cp1252"}},
        {{"--names=cp1252", "ALONE"}, {"\u00e9tude.txt"}, {"cp1252"}},
        {{"--names=latin1", "SJIS"}, {"A.TXT", "\u0083e\u0083X\u0083g.txt"}, {"latin1", "latin1"}},
        {{"--names=sjis", "BOTH"}, {"\u9a01ude.txt", "caf\u00e9.txt"}, {"cp932", "cp1252"}},
        {{"--names=utf-8", "SJIS"}, {"A.TXT", "\u00e2e\u00e2X\u00e2g.txt"}, {"utf-8", "cp437"}},
        {{"--names=euc-jp", "BOTH"}, {"\u00e9tude.txt", "caf\u00e9.txt"}, {"cp1252", "cp1252"}},
        {{"--names=raw", "SJIS"}, {"A.TXT", "\u00e2e\u00e2X\u00e2g.txt"}, {"", ""}},
    };
    for (const setting_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<json> lines = json_lines(kavrel_in(args, utf8_locale).out);
        ASSERT_EQ(lines.size(), c.names.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]["name"], c.names[i]);
            if (c.charsets[i].empty())
                EXPECT_TRUE(lines[i]["charset"].is_null());
            else
                EXPECT_EQ(lines[i]["charset"], c.charsets[i]);
        }
    }
    // Under raw -x writes the stored bytes, as before, and the list on a
    // terminal shows them as they are.
    std::filesystem::create_directory(path("raw"));
    EXPECT_EQ(kavrel_in({"--names=raw", "--directory=raw", "-x", "SJIS"}, utf8_locale).status, 0);
    EXPECT_EQ(directory_entries(path("raw")), (std::vector<std::string>{"A.TXT", sjis_te_su_to}));
    EXPECT_EQ(kavrel_on_terminal({"--names=raw", "-m", "SJIS"}).out, "A.TXT\n" + sjis_te_su_to + "\n");
}

// Extraction makes the decision only at the first name beyond ASCII, but
// from every name of the archive: a later name still decides how an earlier
// one reads, and the members after the pass keep their own data.
TEST_F(NamesE2e, ExtractionDecidesFromEveryNameWhereverTheFirstBeyondAsciiStands)
{
    const std::string etude = "\xe9tude.txt";   // 1252, and a valid Shift_JIS pair E9h 74h
    archive("ALONE.LZH",
            raw_archive({member_named(1, "A.TXT", 'W', "first\n"), member_named(1, etude, 'W', "second\n"),
                         member_named(1, "B.TXT", 'W', "third\n")}));
    archive("LATER.LZH",
            raw_archive({member_named(1, "A.TXT", 'W', "first\n"), member_named(1, etude, 'W', "second\n"),
                         member_named(1, "B.TXT", 'W', "third\n"),
                         member_named(1, "caf\xe9.txt", 'W', "fourth\n")}));
    struct extraction_case {
        const char* archive;
        std::vector<std::pair<std::string, std::string>> files;   // name and content, in name order
    };
    const extraction_case cases[] = {
        {"ALONE", {{"A.TXT", "first\n"}, {"B.TXT", "third\n"}, {"\u9a01ude.txt", "second\n"}}},
        {"LATER",
         {{"A.TXT", "first\n"},
          {"B.TXT", "third\n"},
          {"caf\u00e9.txt", "fourth\n"},
          {"\u00e9tude.txt", "second\n"}}},
    };
    for (const extraction_case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string out = path(std::string("out-") + c.archive);
        std::filesystem::create_directory(out);
        EXPECT_EQ(kavrel_in({"--directory=" + out, "-x", c.archive}, utf8_locale).status, 0);
        std::vector<std::string> names;
        for (const auto& [name, content] : c.files) {
            names.push_back(name);
            EXPECT_EQ(file_text(out + "/" + name), content) << name;
        }
        EXPECT_EQ(directory_entries(out), names);
    }
}

// Without a locale (the "C" one holds ASCII alone) the terminal shows what
// it cannot as "?", and the disk still gets the UTF-8 name.
TEST_F(NamesE2e, TheCLocale)
{
    archive("J.LZH", raw_archive({member_named(2, sjis_te_su_to, 'W')}));
    EXPECT_EQ(kavrel_on_terminal({"-m", "J"}, c_locale).out, "???.txt\n");
    EXPECT_EQ(kavrel_in({"-x", "J"}, c_locale).status, 0);
    EXPECT_TRUE(std::filesystem::exists(path(te_su_to)));
    std::vector<json> lines = json_lines(kavrel_in({"--json", "J"}, c_locale).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], te_su_to);
}

// The fixtures' names are ASCII: every way of listing them gives the same
// names as the stored bytes.
TEST_F(NamesE2e, TheFixturesNamesUnchanged)
{
    const std::string fixtures = KAVREL_SOURCE_DIR "/tests/fixtures/lzh/";
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        std::string fixture = entry.path().string();
        SCOPED_TRACE(fixture);
        run_result raw = kavrel_in({"--names=raw", "-m", fixture}, utf8_locale);
        EXPECT_EQ(kavrel_on_terminal({"-m", fixture}).out, raw.out);
        std::vector<json> decided = json_lines(kavrel_in({"--json", fixture}, utf8_locale).out);
        std::vector<json> kept = json_lines(kavrel_in({"--names=raw", "--json", fixture}, utf8_locale).out);
        ASSERT_EQ(decided.size(), kept.size());
        for (std::size_t i = 0; i < decided.size(); ++i) {
            EXPECT_EQ(decided[i]["path"], kept[i]["path"]);
            EXPECT_EQ(decided[i]["name"], kept[i]["name"]);
        }
    }
}

namespace {

// The README's Japanese archive: a level-0 name, a level-1 name in its
// directory and a level-2 member with UTF-16 names, all from a Japanese
// MS-DOS or Windows.
bytes readme_japanese_archive()
{
    raw_member read_me = member_named(0, "\x93\xc7\x82\xf1\x82\xc5\x82\xcb.txt", 'M', "Hajimemashite.\n");
    read_me.date = dos_date_word(1994, 4, 1);
    read_me.time = dos_time_word(9, 30, 0);
    raw_member test = member_named(1, sjis_te_su_to, 'M', "tesuto\n");
    test.extensions = {{0x02, to_bytes("\x93\xfa\x96\x7b\x8c\xea\xff"), {}}};
    test.date = dos_date_word(1994, 4, 2);
    test.time = dos_time_word(18, 5, 12);
    raw_member diary = member_named(2, "\x93\xfa\x8b\x4c.txt", 'W', "nikki\n");
    diary.unix_time = 799372800;   // 1995-05-01 00:00:00 UTC
    diary.extensions = {{0x02, to_bytes("\x93\xfa\x96\x7b\x8c\xea"), {}},
                        {0x44, utf16le_units({0x65E5, 0x8A18, '.', 't', 'x', 't'}), {}},
                        {0x45, utf16le_units({0x65E5, 0x672C, 0x8A9E, 0xFFFF}), {}}};
    return raw_archive({read_me, test, diary});
}

// The block of the README that shows it: each "$ " line and what follows
// it up to the next.
std::vector<std::pair<std::string, std::string>> readme_session()
{
    std::string readme = file_text(KAVREL_SOURCE_DIR "/README.md");
    std::size_t start = readme.find("```\n$ kavrel JAPAN");
    EXPECT_NE(start, std::string::npos) << "the README shows the Japanese archive";
    if (start == std::string::npos)
        return {};
    start += 4;
    std::string block = readme.substr(start, readme.find("```", start) - start);
    std::vector<std::pair<std::string, std::string>> session;
    for (std::size_t at = 0; at < block.size();) {
        std::size_t end = block.find('\n', at);
        std::string line = block.substr(at, end - at);
        if (line.starts_with("$ "))
            session.push_back({line.substr(2), ""});
        else if (!session.empty())
            session.back().second += line + "\n";
        at = end + 1;
    }
    return session;
}

}   // namespace

// The README's Japanese archive listed and extracted on a UTF-8 terminal
// gives what the README shows, command by command.
TEST_F(NamesE2e, TheReadmeShowsAJapaneseArchive)
{
    archive("JAPAN.LZH", readme_japanese_archive());
    std::vector<std::pair<std::string, std::string>> session = readme_session();
    ASSERT_GE(session.size(), 3u);
    const std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "TZ=UTC"};
    for (const auto& [command, shown] : session) {
        SCOPED_TRACE(command);
        run_result r;
        if (command.starts_with("kavrel ") && command.find('|') == std::string::npos) {
            std::vector<std::string> args;
            for (std::size_t at = 7; at < command.size();) {
                std::size_t end = std::min(command.find(' ', at), command.size());
                args.push_back(command.substr(at, end - at));
                at = end + 1;
            }
            r = run_with_terminal_output(KAVREL_BINARY, args, dir, {}, environment);
        } else {
            run_options options;
            options.environment = environment;
            std::string binary = KAVREL_BINARY;
            options.environment.push_back("PATH=" + binary.substr(0, binary.rfind('/')) + ":/usr/bin:/bin");
            r = run_program("/bin/sh", {"-c", command}, dir, options);
        }
        EXPECT_EQ(r.out, shown);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// A directory entry of a Japanese archive makes its directory under the
// UTF-8 name, as the files in it are.
TEST_F(NamesE2e, ADirectoryEntryIsMadeUnderItsConvertedName)
{
    raw_member entry = member_named(2, "", 'W', "");
    entry.method = "-lhd-";
    entry.extensions = {{0x02, to_bytes(sjis_nihon + "\xff"), {}}};
    raw_member file = member_named(2, sjis_te_su_to, 'W');
    file.extensions = {{0x02, to_bytes(sjis_nihon + "\xff"), {}}};
    archive("D.LZH", raw_archive({entry, file}));
    run_result r = kavrel_in({"--tree", "-x", "D"}, utf8_locale);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "  " + sjis_nihon + "\\ [0]\n" + announcement(sjis_nihon + "\\" + sjis_te_su_to, 5));
    EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"D.LZH", nihon}));
    EXPECT_EQ(file_text(path(nihon + "/" + te_su_to)), "data\n");
}
