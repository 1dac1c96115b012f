// Member selection by the name patterns of the command line.
#pragma once

#include <cstddef>
#include <string>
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
