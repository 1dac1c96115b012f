#include "settings/selection.h"

#include "dos/dos_path.h"

#include <optional>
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

// How the matchers step through a name and a pattern: a byte at a time
// (the stored bytes, as the original did) or a whole UTF-8 character at a
// time (the converted name).
enum class stepping { bytes, characters };

static bool wildcard_match(std::string_view text, std::string_view pattern, stepping how);
static bool shell_match(std::string_view text, std::string_view pattern, stepping how);

// The bytes of the UTF-8 character that starts at `at`: its lead byte and
// as many of the continuation bytes it asks for as follow. A byte that
// begins no character (a stray continuation, F8h to FFh) stands alone.
static std::size_t character_length(std::string_view text, std::size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    std::size_t wanted = 1;
    if (lead >= 0xC0 && lead <= 0xDF)
        wanted = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        wanted = 3;
    else if (lead >= 0xF0 && lead <= 0xF7)
        wanted = 4;
    std::size_t length = 1;
    while (length < wanted && at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

// The length of the character at `at`; 0 at the end.
static std::size_t step_at(std::string_view text, std::size_t at, stepping how)
{
    if (at >= text.size())
        return 0;
    return how == stepping::bytes ? 1 : character_length(text, at);
}

// The byte at `at`, or 0 at the end, which counts as a character of its own.
static char byte_at(std::string_view text, std::size_t at)
{
    return at < text.size() ? text[at] : '\0';
}

// One character of the text against one of the pattern (either empty at
// its end): a to z equal A to Z, every other character only itself.
static bool same_character(std::string_view text_character, std::string_view pattern_character)
{
    if (text_character.size() == 1 && pattern_character.size() == 1)
        return dos_upper(text_character[0]) == dos_upper(pattern_character[0]);
    return text_character == pattern_character;
}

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

static bool name_matches_pattern(std::string_view name, std::string_view pattern, stepping how)
{
    std::string_view bare = name.substr(dos_name_offset(name));
    // Version suffixes, lists and blanks end the name: "FILE.TXT;1" is FILE.TXT.
    std::string_view cut = bare.substr(0, bare.find_first_of(";*, "));
    if (wildcard_match(cut, pattern, how))
        return true;
    return !dos_shaped(bare) && shell_match(bare, pattern, how);
}

// The shell's rule: "*" covers any run of characters, dots and colons
// included, "?" any one character, and letters a to z equal A to Z.
static bool shell_match(std::string_view text, std::string_view pattern, stepping how)
{
    std::size_t t = 0;
    std::size_t p = 0;
    std::optional<std::size_t> star;   // the pattern just after the last "*"
    std::size_t star_text = 0;         // where that "*" stopped covering
    while (t < text.size()) {
        std::size_t text_length = step_at(text, t, how);
        std::size_t pattern_length = step_at(pattern, p, how);
        if (byte_at(pattern, p) == '*') {
            star = ++p;
            star_text = t;
        } else if (pattern_length != 0 &&
                   (pattern[p] == '?' ||
                    same_character(text.substr(t, text_length), pattern.substr(p, pattern_length)))) {
            p += pattern_length;
            t += text_length;
        } else if (star) {
            p = *star;   // the last "*" covers one character more
            star_text += step_at(text, star_text, how);
            t = star_text;
        } else {
            return false;
        }
    }
    while (byte_at(pattern, p) == '*')
        ++p;
    return p >= pattern.size();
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
static bool wildcard_match(std::string_view text, std::string_view pattern, stepping how)
{
    std::size_t t = 0;
    std::size_t p = 0;
    for (;;) {
        char tc = byte_at(text, t);
        char pc = byte_at(pattern, p);
        if (tc == '*' || pc == '*') {
            // "*" covers a run up to the next separator and never crosses it;
            // whatever the pattern holds up to its own separator is skipped.
            while (!is_match_separator(byte_at(text, t)))
                t += step_at(text, t, how);
            while (!is_match_separator(byte_at(pattern, p)))
                p += step_at(pattern, p, how);
            continue;
        }
        std::size_t text_length = step_at(text, t, how);
        std::size_t pattern_length = step_at(pattern, p, how);
        if (tc == '?' || pc == '?') {
            if (is_match_separator(tc == '?' ? pc : tc))
                return false;   // "?" covers one character, never a separator or the end
            t += text_length;
            p += pattern_length;
            continue;
        }
        if (tc == '\0' && pc == '.') {
            ++p;   // "NAME." selects NAME
            continue;
        }
        if (pc == '\0' && tc == '.') {
            ++t;   // NAME selects "NAME."
            continue;
        }
        if (!same_character(text.substr(t, text_length), pattern.substr(p, pattern_length)))
            return false;
        if (text_length == 0)
            return true;
        t += text_length;
        p += pattern_length;
    }
}

bool member_selected(const char* name, const member_selection& selection)
{
    if (selection.patterns.empty())
        return true;
    for (const std::string& pattern : selection.patterns) {
        if (name_matches_pattern(name, pattern, stepping::bytes))
            return true;
    }
    return false;
}

void mark_matching_patterns(const char* name, const member_selection& selection, std::vector<bool>& matched)
{
    matched.resize(selection.patterns.size(), false);
    for (std::size_t i = 0; i < selection.patterns.size(); ++i) {
        if (!matched[i] && name_matches_pattern(name, selection.patterns[i], stepping::bytes))
            matched[i] = true;
    }
}

// The stored bytes, or the converted name as if the archive had stored it
// in UTF-8.
static bool names_match_pattern(const char* name, std::optional<std::string_view> converted,
                                std::string_view pattern)
{
    return name_matches_pattern(name, pattern, stepping::bytes) ||
           (converted && name_matches_pattern(*converted, pattern, stepping::characters));
}

bool member_selected(const char* name, std::optional<std::string_view> converted,
                     const member_selection& selection)
{
    if (selection.patterns.empty())
        return true;
    for (const std::string& pattern : selection.patterns) {
        if (names_match_pattern(name, converted, pattern))
            return true;
    }
    return false;
}

void mark_matching_patterns(const char* name, std::optional<std::string_view> converted,
                            const member_selection& selection, std::vector<bool>& matched)
{
    matched.resize(selection.patterns.size(), false);
    for (std::size_t i = 0; i < selection.patterns.size(); ++i) {
        if (!matched[i] && names_match_pattern(name, converted, selection.patterns[i]))
            matched[i] = true;
    }
}
