// Member selection by the name patterns of the command line.
#pragma once

#include <string>
#include <vector>

// The patterns, in the order of the arguments; never empty.
struct member_selection {
    std::vector<std::string> patterns;
};

// The selection the pattern arguments make: "*.*" alone when there are none.
member_selection selection_of(int count, char* const* patterns);

// True when any pattern matches the member's bare name, cut at the first
// ";", "*", "," or blank.
bool member_selected(const char* name, const member_selection& selection);
