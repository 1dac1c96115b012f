#include "settings/selection.h"

#include "platform/dos_path.h"

#include <cstring>
#include <string>
#include <vector>

pattern_node* pattern_list = nullptr;

// The nodes live here for the whole run; a new start replaces them.
static std::vector<pattern_node> pattern_nodes;
static const char default_pattern[] = "*.*";

void pattern_list_start(int count, char* const* patterns)
{
    pattern_nodes.clear();
    pattern_nodes.reserve(count > 0 ? count : 1);
    pattern_list = nullptr;
    if (count <= 0) {
        pattern_nodes.push_back({default_pattern, nullptr});
        pattern_list = &pattern_nodes.back();
        return;
    }
    for (int i = 0; i < count; ++i) {
        pattern_nodes.push_back({patterns[i], pattern_list});
        pattern_list = &pattern_nodes.back();
    }
}

static int16_t wildcard_match(const char* text, const char* pattern);

static int16_t name_matches_pattern(const char* name, const char* pattern)
{
    const char* bare = name + dos_name_offset(name);
    // Version suffixes, lists and blanks end the name: "FILE.TXT;1" is FILE.TXT.
    std::string cut(bare, std::strcspn(bare, ";*, "));
    return wildcard_match(cut.c_str(), pattern);
}

static bool is_match_separator(char c)
{
    return c == '\0' || c == ':' || c == '.' || c == '/' || c == '\\';
}

// Both strings are walked together; the end of a string counts as a
// character of its own. "*" and "?" act alike in text and pattern.
static int16_t wildcard_match(const char* text, const char* pattern)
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
                return 0;   // "?" covers one character, never a separator or the end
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
            return 0;
        if (t == '\0')
            return 1;
        ++text;
        ++pattern;
    }
}

int16_t member_selected(const char* name, const pattern_node* list)
{
    for (const pattern_node* node = list; node; node = node->next) {
        if (name_matches_pattern(name, node->pattern))
            return 1;
    }
    return 0;
}
