// Member selection by the name patterns of the command line.
#pragma once

#include <cstdint>

struct pattern_node {
    const char* pattern;   // the argument text itself, never changed
    pattern_node* next;
};

// Built by pattern_list_start, never empty.
extern pattern_node* pattern_list;

// Builds pattern_list from the pattern arguments: "*.*" alone when there are
// none, otherwise one node each, the last argument at the head.
void pattern_list_start(int count, char* const* patterns);

// 1 when any pattern of the list matches the member's bare name, cut at the
// first ";", "*", "," or blank.
int16_t member_selected(const char* name, const pattern_node* list);
