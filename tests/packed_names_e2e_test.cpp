// lzhpack's names end to end: files with Japanese, Latin-1 and code page
// 437 names packed at each level and in each set --names= chooses, their
// header bytes (the names, the system id, and extensions 0x44, 0x45 and
// 0x46 only beyond ASCII), the names refused, and kavrel extracting the
// members under the bytes they are stored as.
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

uint32_t le(const bytes& data, std::size_t at, std::size_t width)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint32_t{data.at(at + i)} << (8 * i);
    return value;
}

// What the first header of an archive says of its member's name, read
// from its bytes.
struct header_names {
    int level = -1;
    std::string path;                      // the directory (FFh as "\") and the name
    std::optional<char> system_id;         // none at level 0
    std::map<uint8_t, std::string> named;  // extensions 0x44, 0x45 and 0x46
};

header_names first_header_names(const bytes& archive)
{
    header_names found;
    found.level = archive.at(20);
    std::size_t chain = 0;   // where the first extension's size is
    std::string file;
    if (found.level == 0) {
        found.path.assign(archive.begin() + 22, archive.begin() + 22 + archive.at(21));
        return found;
    }
    if (found.level == 1) {
        const std::size_t n = archive.at(21);
        file.assign(archive.begin() + 22, archive.begin() + 22 + static_cast<std::ptrdiff_t>(n));
        found.system_id = static_cast<char>(archive.at(22 + n + 2));
        chain = 22 + n + 3;
    } else {
        found.system_id = static_cast<char>(archive.at(23));
        chain = 24;
    }
    std::string directory;
    std::size_t place = chain + 2;
    for (std::size_t size = le(archive, chain, 2); size != 0; size = le(archive, place - 2, 2)) {
        std::string data(archive.begin() + static_cast<std::ptrdiff_t>(place + 1),
                         archive.begin() + static_cast<std::ptrdiff_t>(place + size - 2));
        uint8_t type = archive.at(place);
        if (type == 0x01)
            file = data;
        else if (type == 0x02)
            directory = data;
        else if (type == 0x44 || type == 0x45 || type == 0x46)
            found.named[type] = data;
        place += size;
    }
    std::replace(directory.begin(), directory.end(), '\xFF', '\\');
    found.path = directory + file;
    return found;
}

std::string le_text(uint32_t value, std::size_t width)
{
    std::string text;
    for (std::size_t i = 0; i < width; ++i)
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

const std::string japanese = "\u8CC7\u6599/\u30C6\u30B9\u30C8.txt";   // 資料/テスト.txt
const std::string latin = "caf\u00E9.TXT";
const std::string box = "\u2591\u2592\u2593.TXT";
const std::string not_utf8 = "bad\xE9.txt";

const std::string utf16_japanese_file = std::string("\xC6\x30\xB9\x30\xC8\x30.\0t\0x\0t\0", 14);
const std::string utf16_japanese_directory = "\xC7\x8C\x99\x65\xFF\xFF";
const std::string utf16_latin = std::string("c\0a\0f\0\xE9\0.\0T\0X\0T\0", 16);
const std::string utf16_box = std::string("\x91\x25\x92\x25\x93\x25.\0T\0X\0T\0", 14);

struct packed_case {
    const char* label;
    std::string input;
    std::vector<std::string> options;
    // The stored path's bytes, the system id and the three extensions; or
    // the message of the refusal.
    std::string stored;
    std::optional<char> system_id;
    std::map<uint8_t, std::string> named;
    std::string refusal = {};
};

std::map<uint8_t, std::string> spelled(const std::string& utf16_file, const std::string& utf16_directory,
                                       uint32_t code_page)
{
    std::map<uint8_t, std::string> named = {{0x44, utf16_file}, {0x46, le_text(code_page, 4)}};
    if (!utf16_directory.empty())
        named[0x45] = utf16_directory;
    return named;
}

const std::string sjis_path = "\x8E\x91\x97\xBF\\\x83\x65\x83\x58\x83\x67.txt";
const std::string utf8_path = "\u8CC7\u6599\\\u30C6\u30B9\u30C8.txt";

const packed_case packed_cases[] = {
    {"japanese_level_2", japanese, {}, utf8_path, 'U', spelled(utf16_japanese_file, utf16_japanese_directory, 65001)},
    {"japanese_level_1", japanese, {"-l", "1"}, utf8_path, 'U',
     spelled(utf16_japanese_file, utf16_japanese_directory, 65001)},
    {"japanese_cp932_level_2", japanese, {"--names=cp932"}, sjis_path, 'M',
     spelled(utf16_japanese_file, utf16_japanese_directory, 932)},
    {"japanese_sjis_level_1", japanese, {"--names=sjis", "-l", "1"}, sjis_path, 'M',
     spelled(utf16_japanese_file, utf16_japanese_directory, 932)},
    {"japanese_cp932_level_0", japanese, {"--names=cp932", "-m", "lh1"}, sjis_path, std::nullopt, {}},
    {"japanese_utf8_level_0", japanese, {"--names=utf-8", "-l", "0"}, utf8_path, std::nullopt, {}},
    {"japanese_default_level_0", japanese, {"-l", "0"}, "", std::nullopt, {},
     "lzhpack: " + japanese + ": \"\u8CC7\" (U+8CC7) cannot be written in cp437 (--names=CHARSET chooses the set)\n"},
    {"japanese_latin1", japanese, {"--names=latin1"}, "", std::nullopt, {},
     "lzhpack: " + japanese + ": \"\u8CC7\" (U+8CC7) cannot be written in latin1 (--names=CHARSET chooses the set)\n"},
    {"latin_level_2", latin, {}, latin, 'U', spelled(utf16_latin, "", 65001)},
    {"latin_latin1_level_1", latin, {"--names=latin1", "-l", "1"}, "caf\xE9.TXT", 'M', spelled(utf16_latin, "", 28591)},
    {"latin_cp1252_level_2", latin, {"--names=cp1252"}, "caf\xE9.TXT", 'M', spelled(utf16_latin, "", 1252)},
    {"latin_cp850_level_2", latin, {"--names=cp850"}, "caf\x82.TXT", 'M', spelled(utf16_latin, "", 850)},
    {"latin_macroman_level_1", latin, {"--names=macroman", "-l", "1"}, "caf\x8E.TXT", 'M',
     spelled(utf16_latin, "", 10000)},
    {"latin_default_level_0", latin, {"-m", "lh0"}, "caf\x82.TXT", std::nullopt, {}},
    {"latin_cp1252_level_0", latin, {"--names=cp1252", "-l", "0"}, "caf\xE9.TXT", std::nullopt, {}},
    {"latin_cp932", latin, {"--names=cp932"}, "", std::nullopt, {},
     "lzhpack: " + latin + ": \"\u00E9\" (U+00E9) cannot be written in cp932 (--names=CHARSET chooses the set)\n"},
    {"box_default_level_0", box, {"-l", "0"}, "\xB0\xB1\xB2.TXT", std::nullopt, {}},
    {"box_cp437_level_2", box, {"--names=cp437"}, "\xB0\xB1\xB2.TXT", 'M', spelled(utf16_box, "", 437)},
    {"box_cp437_level_1", box, {"--names=cp437", "-l", "1"}, "\xB0\xB1\xB2.TXT", 'M', spelled(utf16_box, "", 437)},
    {"box_utf8_level_1", box, {"-l", "1"}, box, 'U', spelled(utf16_box, "", 65001)},
    {"box_cp1252", box, {"--names=cp1252", "-l", "1"}, "", std::nullopt, {},
     "lzhpack: " + box + ": \"\u2591\" (U+2591) cannot be written in cp1252 (--names=CHARSET chooses the set)\n"},
    {"ascii_level_2", "README.TXT", {}, "README.TXT", 'U', {}},
    {"ascii_cp932_level_1", "README.TXT", {"--names=cp932", "-l", "1"}, "README.TXT", 'M', {}},
    {"ascii_auto_level_2", "README.TXT", {"--names=auto"}, "README.TXT", 'U', {}},
    // A Linux name that is no UTF-8 keeps its bytes, and names no set.
    {"not_utf8_level_2", not_utf8, {}, not_utf8, 'U', {}},
    {"not_utf8_level_0", not_utf8, {"-l", "0"}, not_utf8, std::nullopt, {}},
    {"not_utf8_cp437", not_utf8, {"--names=cp437"}, "", std::nullopt, {},
     "lzhpack: " + not_utf8 + ": the name is not valid UTF-8, so it has no form in cp437\n"},
    {"backslash", "a\\b.txt", {}, "", std::nullopt, {},
     "lzhpack: a\\b.txt: a backslash in a name would read as a directory separator\n"},
};

class PackedNamesEndToEnd : public scratch_dir_test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(path("src").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(path("src/\u8CC7\u6599").c_str(), 0755), 0);
        for (const std::string& name : {japanese, latin, box, not_utf8, std::string("README.TXT"),
                                        std::string("a\\b.txt")})
            write_file(path("src/" + name), "the file " + name + "\n");
    }
};

}   // namespace

TEST_F(PackedNamesEndToEnd, EachSetAndLevelStoresTheNameOrRefusesIt)
{
    for (const packed_case& c : packed_cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("../OUT.LZH");
        arguments.push_back(c.input);
        std::remove(path("OUT.LZH").c_str());
        run_result packed = run_program(LZHPACK_BINARY, arguments, path("src"));
        if (!c.refusal.empty()) {
            EXPECT_EQ(packed.status, 1);
            EXPECT_EQ(packed.err, c.refusal);
            EXPECT_FALSE(file_exists(path("OUT.LZH")));
            continue;
        }
        ASSERT_EQ(packed.status, 0) << packed.err;
        EXPECT_EQ(packed.err, "");
        const bytes archive = read_file(path("OUT.LZH"));
        header_names names = first_header_names(archive);
        EXPECT_EQ(names.path, c.stored);
        EXPECT_EQ(names.system_id, c.system_id);
        EXPECT_EQ(names.named, c.named);

        // kavrel names the file as lzhpack found it: by the UTF-16 name, or
        // by the byte name read in the set the archive's names decide. A
        // level-0 header cannot say it was written in 1252, and a Linux name
        // that is no UTF-8 is read in its system's Western code page.
        const std::string out = path(std::string("out-") + c.label);
        run_result extracted = kavrel({"--tree", "--directory=" + out, "-x", "OUT.LZH"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        const std::map<std::string, std::string> read_otherwise = {
            {"latin_cp1252_level_0", "caf\u0398.TXT"},
            {"not_utf8_level_2", "bad\u00E9.txt"},
            {"not_utf8_level_0", "bad\u0398.txt"},
        };
        auto other = read_otherwise.find(c.label);
        const std::string on_disk = other != read_otherwise.end() ? other->second : c.input;
        EXPECT_EQ(read_file(out + "/" + on_disk), to_bytes("the file " + c.input + "\n"));
    }
}

// ソ is 83 5C in Shift_JIS: its second byte is the one of "\\", but within
// the name it separates nothing. The member extracts under its bare name,
// flat or as a tree, with no word of directories.
TEST_F(PackedNamesEndToEnd, AShiftJisSecondByteOf5CIsNoDirectory)
{
    const std::string so = "\u30BD.txt";
    write_file(path("src/" + so), "so\n");
    for (const char* level : {"0", "2"}) {
        SCOPED_TRACE(std::string("level ") + level);
        std::remove(path("OUT.LZH").c_str());
        run_result packed =
            run_program(LZHPACK_BINARY, {"--names=cp932", "-m", "lh0", "-l", level, "../OUT.LZH", so}, path("src"));
        ASSERT_EQ(packed.status, 0) << packed.err;
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--tree"}}) {
            const std::string out = path(std::string("so-") + level + (options.empty() ? "-flat" : "-tree"));
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {"--directory=" + out, "-x", "OUT.LZH"});
            run_result extracted = kavrel(arguments);
            EXPECT_EQ(extracted.status, 0);
            EXPECT_EQ(extracted.err, "");
            EXPECT_EQ(read_file(out + "/" + so), to_bytes("so\n"));
        }
    }
}

TEST_F(PackedNamesEndToEnd, AnUnknownOrReaderOnlySetIsAUsageError)
{
    for (const char* option : {"--names=klingon", "--names=raw", "--names=utf-16le", "--names=", "--names"}) {
        run_result r = run_program(LZHPACK_BINARY, {option, "../OUT.LZH", "README.TXT"}, path("src"));
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err.rfind("usage: lzhpack ", 0), 0u) << option << ": " << r.err;
        EXPECT_FALSE(file_exists(path("OUT.LZH"))) << option;
    }
}

// -v pads a name to 40 terminal columns: a Japanese character takes two,
// so the sizes after it stay in their columns.
TEST_F(PackedNamesEndToEnd, VerboseLinesCountTerminalColumns)
{
    run_result r = run_program(LZHPACK_BINARY, {"-v", "-m", "lh0", "-l", "2", "../OUT.LZH", japanese, latin, "README.TXT"},
                               path("src"));
    ASSERT_EQ(r.status, 0) << r.err;
    auto line = [](const std::string& shown, std::size_t columns, std::size_t size) {
        std::string sizes = std::to_string(size);
        return shown + std::string(40 - columns, ' ') + " " + std::string(10 - sizes.size(), ' ') + sizes + " " +
               std::string(10 - sizes.size(), ' ') + sizes + " 100.0% -lh0-\n";
    };
    const std::string expected = line(utf8_path, 15, 9 + japanese.size() + 1) +
                                 line(latin, 8, 9 + latin.size() + 1) + line("README.TXT", 10, 20);
    EXPECT_EQ(r.out, expected);
}
