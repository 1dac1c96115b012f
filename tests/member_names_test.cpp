// A member's names as text: its UTF-16 names or its byte names under the
// archive's decision, and that decision from a pass over the headers alone.
#include "archive/archive_reader.h"
#include "archive/header_levels.h"
#include "archive/member_names.h"
#include "tests/support/raw_member.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

raw_member member_named(uint8_t level, const std::string& name, char os_id = 'M')
{
    raw_member m;
    m.level = level;
    m.name = name;
    m.os_id = static_cast<uint8_t>(os_id);
    m.data = to_bytes("data");
    return m;
}

member_header header_of(const raw_member& m)
{
    return parse_header(raw_member_bytes(m));
}

const names_setting automatic{};

names_setting fixed(charset set)
{
    return {names_setting::kind::fixed, set};
}

// The decision the pass makes over the archive, which leaves the reader
// where it stood.
names_decision decided(const std::vector<raw_member>& members, const names_setting& setting = automatic)
{
    bytes archive = raw_archive(members);
    archive_reader reader;
    archive_reader_open_memory(reader, archive);
    names_decision decision = archive_names_decision(reader, setting);
    EXPECT_EQ(archive_reader_position(reader), 0u);
    return decision;
}

const std::string sjis_test = "\x83\x65\x83\x58\x83\x67.txt";   // テスト.txt
const std::string te_su_to = "\u30c6\u30b9\u30c8.txt";

}   // namespace

// Which names a member's text is made of, and the set it reports.
TEST(MemberNames, TextFromUnicodeAndByteNames)
{
    const names_decision japanese{automatic, name_script::shift_jis};
    const names_decision western{automatic, name_script::western};
    const bytes utf16_name = utf16le_units({0x30C6, 0x30B9, 0x30C8, '.', 't', 'x', 't'});
    const bytes utf16_dir = utf16le_units({0x65E5, 0xFFFF});   // 日
    const std::string cafe = "caf\u00e9.txt";
    struct text_case {
        const char* what;
        uint8_t level;
        std::vector<raw_extension> extensions;
        std::string byte_name;
        names_decision decision;
        std::string path;
        std::string bare;
        charset set;
    };
    const std::vector<text_case> cases = {
        {"bytes alone", 1, {{0x02, to_bytes("\x93\xfa"), {}}}, sjis_test, japanese, "\u65e5\\" + te_su_to, te_su_to,
         charset::cp932},
        {"a UTF-16 name beside byte names", 2, {{0x44, utf16_name, {}}, {0x02, to_bytes("\x93\xfa"), {}}},
         "OTHER.TXT", japanese, "\u65e5\\" + te_su_to, te_su_to, charset::utf16le},
        {"UTF-16 names without byte names", 2, {{0x44, utf16_name, {}}, {0x45, utf16_dir, {}}}, "", western,
         "\u65e5\\" + te_su_to, te_su_to, charset::utf16le},
        {"a UTF-16 directory and a byte name", 1, {{0x45, utf16_dir, {}}, {0x02, to_bytes("X"), {}}}, sjis_test,
         japanese, "\u65e5\\" + te_su_to, te_su_to, charset::cp932},
        {"an odd UTF-16 name leaves the bytes", 2, {{0x44, bytes_of({0x30, 0xC6, 0x30}), {}}}, sjis_test, japanese,
         te_su_to, te_su_to, charset::cp932},
        {"code page 1252 over the decision", 2, {{0x46, bytes_of({0xE4, 0x04, 0, 0}), {}}}, "caf\xe9.txt", japanese,
         cafe, cafe, charset::cp1252},
        {"code page 65001", 1, {{0x46, bytes_of({0xE9, 0xFD, 0, 0}), {}}}, "caf\xc3\xa9.txt", western, cafe, cafe,
         charset::utf8},
        {"code page 932", 2, {{0x46, bytes_of({0xA4, 0x03, 0, 0}), {}}}, sjis_test, western, te_su_to, te_su_to,
         charset::cp932},
        {"ASCII bytes", 1, {{0x02, to_bytes("DIR"), {}}}, "A.TXT", western, "DIR\\A.TXT", "A.TXT",
         charset::cp1252},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        raw_member m = member_named(c.level, c.byte_name, 'W');
        m.extensions = c.extensions;
        std::optional<member_text> text = member_text_of(header_of(m), c.decision);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->path, c.path);
        EXPECT_EQ(bare_text_of(*text), c.bare);
        EXPECT_EQ(text->set, c.set);
    }
    // The walk makes each member's text in the room the one before had:
    // nothing of an earlier text stays, in either order of the cases.
    for (bool reversed : {false, true}) {
        member_text room{"a text that was here before", charset::macroman};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const text_case& c = cases[reversed ? cases.size() - 1 - i : i];
            SCOPED_TRACE(c.what);
            raw_member m = member_named(c.level, c.byte_name, 'W');
            m.extensions = c.extensions;
            ASSERT_TRUE(member_text_into(header_of(m), c.decision, room));
            EXPECT_EQ(room.path, c.path);
            EXPECT_EQ(room.set, c.set);
        }
    }
}

// --names=raw reads no name at all, UTF-16 ones included; a fixed set reads
// the byte names and leaves the UTF-16 names standing.
TEST(MemberNames, TheSettingOverTheNames)
{
    raw_member m = member_named(2, sjis_test, 'M');
    member_header bytes_only = header_of(m);
    m.extensions = {{0x44, utf16le_units({'u', '.', 'x'}), {}}};
    member_header with_utf16 = header_of(m);

    EXPECT_FALSE(member_text_of(bytes_only, names_decision{{names_setting::kind::raw}}));
    EXPECT_FALSE(member_text_of(with_utf16, names_decision{{names_setting::kind::raw}}));

    std::optional<member_text> as_437 = member_text_of(bytes_only, names_decision{fixed(charset::cp437)});
    ASSERT_TRUE(as_437);
    EXPECT_EQ(as_437->path, "\u00e2e\u00e2X\u00e2g.txt");
    EXPECT_EQ(as_437->set, charset::cp437);
    std::optional<member_text> fixed_utf16 = member_text_of(with_utf16, names_decision{fixed(charset::cp437)});
    ASSERT_TRUE(fixed_utf16);
    EXPECT_EQ(fixed_utf16->path, "u.x");
    EXPECT_EQ(fixed_utf16->set, charset::utf16le);

    // A fixed set a name does not convert in falls back to its system's
    // Western code page, whole.
    std::optional<member_text> not_utf8 = member_text_of(bytes_only, names_decision{fixed(charset::utf8)});
    ASSERT_TRUE(not_utf8);
    EXPECT_EQ(not_utf8->path, "\u00e2e\u00e2X\u00e2g.txt");
    EXPECT_EQ(not_utf8->set, charset::cp437);
}

// The archive decides as a whole: a name ambiguous by itself is read as its
// archive's other names show.
TEST(MemberNames, TheArchiveDecidesAsAWhole)
{
    const std::string etude_1252 = "\xe9tude.txt";   // also a valid Shift_JIS pair, E9h 74h
    const std::string cafe_1252 = "caf\xe9.txt";     // no Shift_JIS
    struct decision_case {
        const char* what;
        std::vector<raw_member> members;
        names_setting setting;
        name_script script;
    };
    const std::vector<decision_case> cases = {
        {"ASCII only", {member_named(0, "A.TXT"), member_named(2, "B.TXT", 'U')}, automatic, name_script::western},
        {"one Shift_JIS name among ASCII ones",
         {member_named(0, "A.TXT"), member_named(0, sjis_test), member_named(1, "C.TXT")},
         automatic,
         name_script::shift_jis},
        {"a 1252 name that is valid Shift_JIS alone", {member_named(1, etude_1252, 'W')}, automatic,
         name_script::shift_jis},
        {"the same beside one that is not",
         {member_named(1, etude_1252, 'W'), member_named(1, cafe_1252, 'W')},
         automatic,
         name_script::western},
        {"UTF-8 names", {member_named(2, "caf\xc3\xa9", 'U'), member_named(2, "\xe3\x83\x86", 'U')}, automatic,
         name_script::utf8},
        {"the last member counts", {member_named(0, "A.TXT"), member_named(0, "B.TXT"), member_named(2, cafe_1252)},
         automatic,
         name_script::western},
        {"the last member decides for the first",
         {member_named(0, "A.TXT"), member_named(0, "B.TXT"), member_named(2, sjis_test)},
         automatic,
         name_script::shift_jis},
    };
    for (const decision_case& c : cases) {
        SCOPED_TRACE(c.what);
        names_decision decision = decided(c.members, c.setting);
        EXPECT_EQ(decision.script, c.script);
    }

    // What the decision does with the ambiguous name.
    raw_member etude = member_named(1, etude_1252, 'W');
    names_decision alone = decided({etude});
    names_decision together = decided({etude, member_named(1, cafe_1252, 'W')});
    EXPECT_EQ(member_text_of(header_of(etude), alone)->set, charset::cp932);
    EXPECT_EQ(member_text_of(header_of(etude), together)->path, "\u00e9tude.txt");
    EXPECT_EQ(member_text_of(header_of(etude), together)->set, charset::cp1252);
    // --names= overrides the archive's names.
    names_decision set = decided({etude}, fixed(charset::cp1252));
    EXPECT_EQ(member_text_of(header_of(etude), set)->path, "\u00e9tude.txt");
}

// The pass reads headers only: it steps over each member's data by its
// packed size, and stops where the walk would.
TEST(MemberNames, ThePassStepsOverTheData)
{
    raw_member holds_a_name = member_named(0, "A.TXT");
    holds_a_name.data = to_bytes("\x83\x65\x83\x58 inside the data, not a name");
    EXPECT_EQ(decided({holds_a_name}).script, name_script::western);

    bytes archive = raw_archive({member_named(0, "A.TXT"), member_named(0, sjis_test)});
    bytes damaged = raw_archive({member_named(0, "A.TXT")});
    damaged.pop_back();                               // the closing 0 byte
    damaged.insert(damaged.end(), {0x01, 0x02});      // no header
    bytes after = raw_member_bytes(member_named(0, sjis_test));
    damaged.insert(damaged.end(), after.begin(), after.end());
    for (const auto& [what, input, script] : std::vector<std::tuple<const char*, bytes, name_script>>{
             {"whole", archive, name_script::shift_jis}, {"after damage", damaged, name_script::western}}) {
        SCOPED_TRACE(what);
        archive_reader reader;
        archive_reader_open_memory(reader, input);
        EXPECT_EQ(archive_names_decision(reader, automatic).script, script);
    }
}

// The locale's set is read only for a name beyond ASCII, once, and an ASCII
// name comes out the same either way.
TEST(MemberNames, TheLocaleIsReadForANameBeyondAsciiOnly)
{
    run_settings options;
    options.locale_charset.read = [] { return std::string("ISO-8859-1"); };
    EXPECT_EQ(locale_charset_for(options, "DIR/A.TXT"), "UTF-8");
    EXPECT_FALSE(options.locale_charset.known);
    EXPECT_EQ(locale_charset_for(options, te_su_to), "ISO-8859-1");
    options.locale_charset.read = nullptr;   // read once: the first answer stays
    EXPECT_EQ(locale_charset_for(options, "\xc3\xa9.txt"), "ISO-8859-1");

    member_text ascii{"DIR/A.TXT", charset::cp437};
    member_text accented{"\xc3\xa9.txt", charset::cp437};
    EXPECT_EQ(pattern_text_of(ascii, locale_charset_for(options, ascii.path)), "DIR/A.TXT");
    EXPECT_EQ(pattern_text_of(accented, locale_charset_for(options, accented.path)), "\xe9.txt");

    run_settings unread;   // no reader given: the "C" locale's set
    EXPECT_EQ(locale_charset_for(unread, te_su_to), "ANSI_X3.4-1968");
}
