#include "settings/selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pattern_case {
    const char* name;      // as read from the archive
    const char* pattern;   // as typed
    bool selected;
};

// Each row is one member name against one pattern; the comment says why.
static const pattern_case pattern_cases[] = {
    {"README", "*.*", true},   // the pattern's '.' meets the end of the name
    {"README.TXT", "*.*", true},
    {"A.B.C", "*.*", true},    // no MS-DOS name: the shell's "*" crosses the dots
    {"A.B.C", "*.C", true},
    {"A.B.C", "A.*.*", true},
    {"A.B.C", "*.D", false},
    {"A.B.C", "*.*.*", true},
    {"A.B..", "*.*", true},   // trailing dots are passed over
    {"C:A", "*.*", false},     // no dot for the shell's "*.*", and the MS-DOS "*" stops at the ':'
    {"notes.v2.txt", "*.TXT", true},
    {"backup.tar.gz", "*.tar.*", true},
    {"c:Startup", "C:*", true},
    {"c:Startup", "?:s*", true},
    {"LONGNAME1.TXT", "*1.TXT", true},   // longer than 8.3
    {"LONGNAME.TEXT", "*E.T?XT", true},
    {"LONGNAME.TEXT", "*.TXT", false},
    {"README", "*", true},
    {"README.", "*", true},
    {"README.TXT", "*", false},         // '*' stops at the '.'
    {"LONGNAME.DOC", "LONG*", false},   // '*' does not cross the '.'
    {"abc.txt", "A*.TXT", true},        // letters compare without regard to case
    {"ABC.TXT", "a*.txt", true},
    {"BBB.TXT", "A*.TXT", false},
    {"AXX.TXT", "A*B.TXT", true},   // the 'B' after the '*' is skipped unread
    {"FILE.CFG", "*.C*", true},
    {"FILE.CFG", "*.C", false},
    {"A", "?", true},
    {"A", "??", false},   // the second '?' meets the end
    {"AB", "???", false},
    {"FIL.TXT", "????.???", false},   // the fourth '?' meets the '.'
    {"A.B", "A?B", false},            // '?' never covers a '.'
    {"NAME", "NAME.", true},
    {"NAME", "NAME.*", true},
    {"NAME.", "NAME", true},
    {"NAME..", "NAME", true},
    {"NAME.TXT", "NAME", false},
    {"ABC.TXT", "ABC.TXT.", true},
    {"DIR\\SUB\\FILE.TXT", "FILE.TXT", true},   // the name loses its directory part
    {"dir/sub/file.txt", "FILE.TXT", true},
    {"ONE/TWO\\FILE.TXT", "FILE.TXT", true},   // the later separator counts
    {"DIR\\FILE.TXT", "DIR\\*.TXT", false},    // the pattern keeps its own
    {"C:FILE.TXT", "*.*", true},               // no MS-DOS name: the shell's rule takes it
    {"C:FILE.TXT", "*:*.*", true},
    {"FILE.TXT;1", "FILE.TXT", true},   // the name is cut at ';'
    {"MY FILE.TXT", "MY", true},        // ... at the blank
    {"MY FILE.TXT", "*.TXT", false},
    {"A,B.TXT", "A", true},         // ... at ','
    {"A*B.TXT", "A", true},         // ... at '*'
    {"A?C.TXT", "ABC.TXT", true},   // a '?' in the name covers one character
    {"DIR\\", "*.*", true},         // the empty bare name matches "*.*"
    {"DIR\\", "", true},            // an empty pattern matches only an empty name
    {"A", "", false},
    {"\xE4.TXT", "\xC4.TXT", false},   // only a to z fold
};

// 1 when the one pattern selects the name.
static int16_t selected_by(const char* name, const char* pattern)
{
    return member_selected(name, member_selection{{pattern}}) ? 1 : 0;
}

TEST(NameMatchesPattern, Table)
{
    for (const pattern_case& c : pattern_cases)
        EXPECT_EQ(selected_by(c.name, c.pattern), c.selected ? 1 : 0)
            << "name '" << c.name << "' pattern '" << c.pattern << "'";
}

// A "?" in the name acts as one in the pattern; a "*" never reaches the
// match, as the name is cut there.
TEST(WildcardMatch, QuestionMarkInTheNameActsAsWildcard)
{
    EXPECT_EQ(selected_by("A?C", "ABC"), 1);
    EXPECT_EQ(selected_by("A?", "A"), 0);   // the pattern's end is a separator
    EXPECT_EQ(selected_by("AB*CD", "AB"), 1);
    EXPECT_EQ(selected_by("AB*CD", "ABC"), 0);
}

static std::vector<char*> arguments(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    return out;
}

// No pattern selects every member: "*.*" was meant as "all", and names
// that MS-DOS never had fall outside it.
TEST(PatternList, NoPatternSelectsEveryMember)
{
    member_selection selection = selection_of(0, nullptr);
    EXPECT_TRUE(selection.patterns.empty());
    for (const char* name : {"README.TXT", "A.B.C", "C:A", "DIR\\", "notes.v2.txt", ""})
        EXPECT_TRUE(member_selected(name, selection)) << name;
}

// Each pattern is marked by the members it matches, so that one that
// matches none can be named.
TEST(PatternList, MarksThePatternsThatMatch)
{
    std::vector<std::string> texts{"*.TXT", "NONE", "*.v2.*"};
    std::vector<char*> arguments;
    for (std::string& t : texts)
        arguments.push_back(t.data());
    member_selection selection = selection_of(3, arguments.data());
    std::vector<bool> matched;
    mark_matching_patterns("DIR\\READ.TXT", selection, matched);
    EXPECT_EQ(matched, (std::vector<bool>{true, false, false}));
    mark_matching_patterns("notes.v2.txt", selection, matched);
    EXPECT_EQ(matched, (std::vector<bool>{true, false, true}));
}

TEST(PatternList, AnyPatternSelects)
{
    std::vector<std::string> texts = {"*.TXT", "*.BAT"};
    std::vector<char*> args = arguments(texts);
    member_selection selection = selection_of(2, args.data());
    // The selection holds copies of the arguments, in their order.
    EXPECT_EQ(selection.patterns, texts);
    texts[0] = "*.DOC";
    EXPECT_TRUE(member_selected("A.TXT", selection));
    EXPECT_TRUE(member_selected("DIR\\B.BAT", selection));
    EXPECT_FALSE(member_selected("X.DOC", selection));
}

TEST(PatternList, EachSelectionStandsAlone)
{
    std::vector<std::string> texts = {"*.DOC"};
    std::vector<char*> args = arguments(texts);
    member_selection documents = selection_of(1, args.data());
    member_selection everything = selection_of(0, nullptr);
    EXPECT_FALSE(member_selected("A.TXT", documents));
    EXPECT_TRUE(member_selected("A.TXT", everything));
}

// A member's stored bytes, its converted name (none under --names=raw) and
// one pattern, as typed in a UTF-8 shell.
struct converted_case {
    const char* stored;
    const char* converted;   // null: none
    const char* pattern;
    bool selected;
};

// テスト.txt in Shift_JIS and in UTF-8; café.txt in ISO-8859-1 and UTF-8.
#define SJIS_TESUTO "\x83\x65\x83\x58\x83\x67"
#define UTF8_TESUTO "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"
#define UTF8_TE "\xE3\x83\x86"
#define UTF8_SU "\xE3\x82\xB9"
#define UTF8_TO "\xE3\x83\x88"

static const converted_case converted_cases[] = {
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_TE "?" UTF8_TO "*",
     true},                                                               // "?" covers one whole character
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_TESUTO "*", true},      // nine bytes: the shell's "*" too
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_TESUTO ".TXT", true},   // a to z fold
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "???.txt", true},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "??.txt", false},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "????.txt", false},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_TE "?.txt", false},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "*" UTF8_TO ".txt", true},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_SU "*", false},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", UTF8_TESUTO, false},
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "*.txt", true},
    {SJIS_TESUTO ".txt", nullptr, UTF8_TE "?" UTF8_TO "*", false},   // --names=raw: the bytes only
    {SJIS_TESUTO ".txt", nullptr, "\x83\x65*.*", true},              // the bytes still select
    {SJIS_TESUTO ".txt", UTF8_TESUTO ".txt", "\x83\x65*.*", true},
    {"DIR\\" SJIS_TESUTO ".txt", "DIR\\" UTF8_TESUTO ".txt", UTF8_TESUTO ".txt", true},   // the bare name
    {"DIR\\" SJIS_TESUTO ".txt", "DIR/" UTF8_TESUTO ".txt", "DIR*", false},
    {UTF8_TE ".txt", UTF8_TE ".txt", UTF8_TE "*",
     false},   // six bytes, an MS-DOS shape: "*" stops at the dot
    {UTF8_TE ".txt", UTF8_TE ".txt", UTF8_TE "*.*", true},
    {UTF8_TE ".txt", UTF8_TE ".txt", "?.txt", true},   // stored in UTF-8: one character all the same
    {UTF8_TE ".txt", nullptr, "?.txt", false},         // the bytes alone are three
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "caf\xC3\xA9.txt", true},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "CAF\xC3\xA9.TXT", true},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "CAF\xC3\x89.TXT", false},   // only a to z fold
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "caf?.txt", true},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "ca?.txt", false},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "c*", false},   // five bytes: an MS-DOS shape, as cafe.txt
    {"cafe.txt", "cafe.txt", "c*", false},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "c*.*", true},
    {"caf\xE9.txt", nullptr, "caf\xC3\xA9.txt", false},
    {"caf\xE9.txt", "caf\xC3\xA9.txt", "caf\xE9.txt", true},   // the stored bytes typed as they are
    {"README.TXT", "README.TXT", "*", false},                  // the same in both: the rules of MS-DOS alone
    {"README.TXT", "README.TXT", "readme.*", true},
    {"README", "README", "*.*", true},
    {"notes.v2.txt", "notes.v2.txt", "*.TXT", true},
    {"LONGNAME.DOC", "LONGNAME.DOC", "LONG*", false},
    {"FILE.TXT;1", "FILE.TXT;1", "FILE.TXT", true},
    {"A.TXT", "\xFF\x80.TXT", "??.TXT", true},   // bytes that begin no character stand alone
    {"AB.TXT", "\xE3.TXT", "?.TXT", true},       // ... as does a lead byte without its continuation
    {"A.TXT", "\x80\x80.TXT", "??.TXT", true},   // ... and a continuation without its lead
};

TEST(ConvertedNameMatchesPattern, Table)
{
    for (const converted_case& c : converted_cases) {
        std::optional<std::string_view> converted;
        if (c.converted)
            converted = c.converted;
        member_selection selection{{c.pattern}};
        EXPECT_EQ(member_selected(c.stored, converted, selection), c.selected)
            << "name '" << c.stored << "' pattern '" << c.pattern << "'";
        std::vector<bool> matched;
        mark_matching_patterns(c.stored, converted, selection, matched);
        EXPECT_EQ(matched, std::vector<bool>{c.selected})
            << "name '" << c.stored << "' pattern '" << c.pattern << "'";
    }
}

// Each pattern is marked by whichever name it matches.
TEST(ConvertedNameMatchesPattern, MarksByEitherName)
{
    member_selection selection{{UTF8_TESUTO "*", "\x83\x65*.*", "NONE*"}};
    std::vector<bool> matched;
    mark_matching_patterns(SJIS_TESUTO ".txt", std::string_view(UTF8_TESUTO ".txt"), selection, matched);
    EXPECT_EQ(matched, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(member_selected("ANY.TXT", std::nullopt, member_selection{}));
}
