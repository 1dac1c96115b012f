// Directory search in the manner of MS-DOS find-first / find-next: the
// directory named by the pattern's directory part is listed, and every entry
// whose name matches the pattern's name part by MS-DOS wildcard rules is
// yielded, in byte order of the names so that runs are repeatable.
#pragma once

#include "dos/dos_attributes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The search mask is made of the attribute bits: a hidden entry or a
// directory is found only when its bit is in the mask.

struct find_record {
    std::vector<std::string> names;   // every match, sorted
    std::size_t next = 0;             // index of the entry find_next yields
    std::string name;                 // the entry found last
};

// 0 and the first entry in record.name, or -1 when nothing matches.
int16_t find_first(std::string_view pattern, uint16_t attributes, find_record& record);

// 0 and the next entry in record.name, or -1 when the search is exhausted.
int16_t find_next(find_record& record);

// MS-DOS name matching: pattern and name are split at their last "." into
// name and extension; in each part "*" matches the rest of the part, "?" one
// character or the end of the part; letters compare without regard to case.
bool dos_name_matches(std::string_view pattern, std::string_view name);
