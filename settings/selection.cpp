#include "settings/selection.h"

#include "dos/dos_path.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

member_selection selection_of(int count, char* const* patterns)
{
    member_selection selection;
    for (int i = 0; i < count; ++i)
        selection.patterns.emplace_back(patterns[i]);
    return selection;
}

static bool wildcard_match(const char* text, const char* pattern);
static bool shell_match(const char* text, const char* pattern);

// A name of at most 8 characters, then at most one dot and 3 more, and no
// colon: the shape of every name an MS-DOS directory could hold. Names
// written on other systems ("notes.v2.txt", "backup.tar.gz", an Amiga's
// "c:Startup") fall outside it.
static bool dos_shaped(std::string_view bare)
{
    if (bare.find(':') != std::string_view::npos)
        return false;
    std::size_t dot = bare.find('.');
    if (dot == std::string_view::npos)
        return bare.size() <= 8;
    std::string_view extension = bare.substr(dot + 1);
    return dot <= 8 && extension.size() <= 3 && extension.find('.') == std::string_view::npos;
}

static bool name_matches_pattern(const char* name, const char* pattern)
{
    const char* bare = name + dos_name_offset(name);
    // Version suffixes, lists and blanks end the name: "FILE.TXT;1" is FILE.TXT.
    std::string cut(bare, std::strcspn(bare, ";*, "));
    if (wildcard_match(cut.c_str(), pattern))
        return true;
    return !dos_shaped(bare) && shell_match(bare, pattern);
}

// The shell's rule: "*" covers any run of characters, dots and colons
// included, "?" any one character, and letters a to z equal A to Z.
static bool shell_match(const char* text, const char* pattern)
{
    const char* star = nullptr;        // the pattern just after the last "*"
    const char* star_text = nullptr;   // where that "*" stopped covering
    while (*text) {
        if (*pattern == '*') {
            star = ++pattern;
            star_text = text;
        } else if (*pattern == '?' || (*pattern && dos_upper(*pattern) == dos_upper(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star;   // the last "*" covers one character more
            text = ++star_text;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

static bool is_match_separator(char c)
{
    return c == '\0' || c == ':' || c == '.' || c == '/' || c == '\\';
}

// Both strings are walked together; the end of a string counts as a
// character of its own. "*" and "?" act alike in text and pattern.
// This is the program's own matcher, for member names, and it is not the
// one of the archive search (dos/dos_search.cpp): that one is the
// directory search of MS-DOS, which splits name and extension at the last
// dot and lets "?" match the end of a part, while this one never lets "?"
// cover a separator or the end, stops "*" at every dot, and takes "NAME."
// for NAME. Real patterns select different members under the two, so the
// two stay apart.
static bool wildcard_match(const char* text, const char* pattern)
{
    for (;;) {
        char t = *text;
        char p = *pattern;
        if (t == '*' || p == '*') {
            // "*" covers a run up to the next separator and never crosses it;
            // whatever the pattern holds up to its own separator is skipped.
            while (!is_match_separator(*text))
                ++text;
            while (!is_match_separator(*pattern))
                ++pattern;
            continue;
        }
        if (t == '?' || p == '?') {
            if (is_match_separator(t == '?' ? p : t))
                return false;   // "?" covers one character, never a separator or the end
            ++text;
            ++pattern;
            continue;
        }
        if (t == '\0' && p == '.') {
            ++pattern;   // "NAME." selects NAME
            continue;
        }
        if (p == '\0' && t == '.') {
            ++text;   // NAME selects "NAME."
            continue;
        }
        if (dos_upper(t) != dos_upper(p))
            return false;
        if (t == '\0')
            return true;
        ++text;
        ++pattern;
    }
}

bool member_selected(const char* name, const member_selection& selection)
{
    if (selection.patterns.empty())
        return true;
    for (const std::string& pattern : selection.patterns) {
        if (name_matches_pattern(name, pattern.c_str()))
            return true;
    }
    return false;
}

void mark_matching_patterns(const char* name, const member_selection& selection, std::vector<bool>& matched)
{
    matched.resize(selection.patterns.size(), false);
    for (std::size_t i = 0; i < selection.patterns.size(); ++i) {
        if (!matched[i] && name_matches_pattern(name, selection.patterns[i].c_str()))
            matched[i] = true;
    }
}
