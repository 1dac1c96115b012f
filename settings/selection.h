// Member selection by the name patterns of the command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The patterns, in the order of the arguments; none selects every member.
struct member_selection {
    std::vector<std::string> patterns;
};

// The selection the pattern arguments make.
member_selection selection_of(int count, char* const* patterns);

// True when the selection takes the member: there are no patterns, or one
// matches its bare name. A name that an MS-DOS file could have is matched
// by the rules of MS-DOS, cut at the first ";", "*", "," or blank; any
// other name (more than one dot, longer than 8.3, a colon) by those rules
// or by the shell's, whichever takes it.
bool member_selected(const char* name, const member_selection& selection);

// Sets `matched[i]` for each pattern i that matches the member's name;
// `matched` grows to one entry per pattern.
void mark_matching_patterns(const char* name, const member_selection& selection, std::vector<bool>& matched);

// The same for a member that also has a converted name (its UTF-8 name, or
// its text in the shell's character set; none under --names=raw): a
// pattern selects it when it matches the stored bytes as above, or the
// converted name by the same rules, as if the archive had stored that name
// in UTF-8: its UTF-8 bytes say whether an MS-DOS file could have it, "?"
// and "*" step by whole UTF-8 characters, and only a to z fold. An ASCII
// name is matched alike both ways.
bool member_selected(const char* name, std::optional<std::string_view> converted,
                     const member_selection& selection);

void mark_matching_patterns(const char* name, std::optional<std::string_view> converted,
                            const member_selection& selection, std::vector<bool>& matched);
