// The installed tree: `cmake --install` puts the programs, the manual pages,
// the live screens' module and the README in the GNU places under the prefix
// (or under DESTDIR), and the installed programs run from there, the
// terminal screen from the installed module. The manual pages render without a
// warning and hold what a reader looks them up for.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

static const char* const installed_files[] = {
    "bin/kavrel",
    "bin/lzhpack",
    KAVREL_INSTALL_LIBDIR "/kavrel/kavrel-screens.so",
    "share/man/man1/kavrel.1",
    "share/man/man1/lzhpack.1",
    "share/doc/kavrel/README.md",
    "share/doc/kavrel/samples/SAMPLE.LZH",
};

// The installed README's pictures and the sample archive it names are where
// its paths say, beside it: every "](docs/...)" link and every path to
// "samples/SAMPLE".
static void expect_readme_paths(const std::string& doc)
{
    bytes content = read_file(doc + "/README.md");
    std::string readme(content.begin(), content.end());
    std::vector<std::string> paths;
    for (const std::string start : {"](docs/", "samples/SAMPLE"}) {
        for (std::size_t at = readme.find(start); at != std::string::npos; at = readme.find(start, at + 1)) {
            std::size_t from = start[0] == ']' ? at + 2 : at;
            paths.push_back(readme.substr(from, readme.find_first_of(")`\" \n", from) - from));
        }
    }
    EXPECT_GE(paths.size(), 5u);
    for (std::string path : paths) {
        if (path == "samples/SAMPLE")
            path += ".LZH";   // as kavrel completes the name
        EXPECT_TRUE(file_exists(doc + "/" + path)) << "the installed README names " << path;
    }
    EXPECT_EQ(read_file(doc + "/samples/SAMPLE.LZH"), read_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH"));
}

static run_result install(const std::vector<std::string>& extra, const std::string& cwd)
{
    std::vector<std::string> args = {"--install", KAVREL_BUILD_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(CMAKE_COMMAND, args, cwd);
}

// The installed programs run on their own and agree with each other.
static void expect_working_programs(const std::string& prefix, const std::string& work)
{
    run_result version = run_program(prefix + "/bin/kavrel", {"--version"}, work);
    EXPECT_EQ(version.out, "kavrel " KAVREL_VERSION "\n");
    EXPECT_EQ(version.status, 0);
    version = run_program(prefix + "/bin/lzhpack", {"--version"}, work);
    EXPECT_EQ(version.out, "lzhpack " KAVREL_VERSION "\n");
    EXPECT_EQ(version.status, 0);

    write_file(work + "/NOTE.TXT", "installed\n");
    ASSERT_EQ(run_program(prefix + "/bin/lzhpack", {"-m", "lh1", "NOTE.LZH", "NOTE.TXT"}, work).status, 0);
    run_result typed = run_program(prefix + "/bin/kavrel", {"-p", "NOTE", "NOTE.TXT"}, work);
    EXPECT_EQ(typed.out, "installed\n");
    EXPECT_EQ(typed.status, 0);

    // The picture printed on a terminal, which only the module can do.
    std::filesystem::copy_file(KAVREL_SOURCE_DIR "/samples/SAMPLE.LZH", work + "/SAMPLE.LZH");
    setenv("KAVREL_SCREEN", "terminal", 1);   // the run inherits it
    run_result shown =
        run_with_terminal_output(prefix + "/bin/kavrel", {"-h", "SAMPLE.LZH", "MANDEL.PCX"}, work);
    unsetenv("KAVREL_SCREEN");
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.status, 18);
    EXPECT_NE(shown.out.find("\033[H\033[2J"), std::string::npos) << "no picture was printed";
    EXPECT_GT(shown.out.size(), 1000u);
}

TEST(Install, IntoAPrefix)
{
    std::string prefix = make_scratch_dir();
    run_result r = install({"--prefix", prefix}, prefix);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* file : installed_files)
        EXPECT_TRUE(file_exists(prefix + "/" + file)) << file;
    EXPECT_EQ(read_file(prefix + "/share/doc/kavrel/README.md"), read_file(KAVREL_SOURCE_DIR "/README.md"));
    expect_readme_paths(prefix + "/share/doc/kavrel");

    std::string work = make_scratch_dir();
    expect_working_programs(prefix, work);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(prefix);
}

TEST(Install, StagedUnderDestdir)
{
    std::string stage = make_scratch_dir();
    setenv("DESTDIR", stage.c_str(), 1);   // the run inherits it
    run_result r = install({"--prefix", "/usr/local/kavrel-staged"}, stage);
    unsetenv("DESTDIR");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(file_exists("/usr/local/kavrel-staged"));
    for (const char* file : installed_files)
        EXPECT_TRUE(file_exists(stage + "/usr/local/kavrel-staged/" + file)) << file;

    std::string work = make_scratch_dir();
    expect_working_programs(stage + "/usr/local/kavrel-staged", work);
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(stage);
}

// groff with every warning on; plain text out, no overstriking.
static run_result render(const std::string& page)
{
    return run_program(GROFF_PROGRAM, {"-man", "-Tutf8", "-ww", "-P-bou", page}, KAVREL_BUILD_DIR);
}

// The rendered text as one line: words hyphenated at a line's end joined
// again, every run of blanks and line ends one blank.
static std::string as_one_line(const std::string& text)
{
    static const std::string hyphen_at_end = "\xE2\x80\x90\n";   // U+2010, then the line end
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, hyphen_at_end.size(), hyphen_at_end) == 0) {
            at = text.find_first_not_of(' ', at + hyphen_at_end.size());
            continue;
        }
        bool blank = text[at] == ' ' || text[at] == '\n';
        if (!blank || joined.empty() || joined.back() != ' ')
            joined += blank ? ' ' : text[at];
        ++at;
    }
    return joined;
}

struct manual_case {
    const char* page;
    std::vector<std::string> holds;
};

TEST(ManualPages, RenderWithoutWarningsAndCoverTheReference)
{
    if (std::string(GROFF_PROGRAM).empty())
        GTEST_SKIP() << "groff is not installed (tools/setup installs groff-base)";
    const manual_case cases[] = {
        {"kavrel.1",
         {"kavrel " KAVREL_VERSION,
          "SYNOPSIS",
          "-v (the default) Verbose list",
          "-m Narrow list",
          "-x Extract",
          "-p, -c Type",
          "-g Show",
          "-s Show",
          "-h Show",
          "--help Print the usage text",
          "--version Print \xE2\x80\x9C"
          "kavrel " KAVREL_VERSION,
          "THE @ ARGUMENT",
          "header The byte offset",
          "data The byte offset",
          "size The number of bytes",
          "number Read and kept",
          "name The member is taken",
          "PATTERNS",
          "NAMES",
          "--names=auto|raw|charset",
          "ARCHIVE NAMES",
          "LIST LINES",
          "file exists; overwrite (y/n)?",
          "KAVREL_SCREEN",
          "KAVREL_ADAPTER",
          "EXIT STATUS",
          "DIFFERENCES FROM MS-DOS",
          "EXAMPLES",
          "keep the prefixes that the original printed",
          "qmt: ERROR -- could not find any archive files matching",
          "qmw: ERROR -- could not open archive file",
          "ends the run by SIGPIPE, which a shell reports as status 141",
          "kavrel: write error: Broken pipe\xE2\x80\x9D and status 255",
          "the video mode the picture asked for",
          "also when the card lacks that mode",
          "lzhpack(1)"}},
        {"lzhpack.1",
         {"lzhpack " KAVREL_VERSION, "SYNOPSIS", "-v Print one line per member", "--help", "--version",
          "76 bytes of name", "EXIT STATUS", "EXAMPLES", "kavrel(1)"}},
    };
    for (const manual_case& c : cases) {
        run_result r = render(std::string(KAVREL_BUILD_DIR "/man/") + c.page);
        EXPECT_EQ(r.status, 0) << c.page;
        EXPECT_EQ(r.err, "") << c.page;
        std::string text = as_one_line(r.out);
        EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos) << c.page;
        for (const std::string& part : c.holds)
            EXPECT_NE(text.find(part), std::string::npos) << c.page << " lacks \"" << part << "\"";
    }
}
