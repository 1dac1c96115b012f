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

// find_first for a name typed in full: when the name part has no "*" or "?",
// has an extension (a "." that is not its last character) and names a
// regular file as typed, that file is found alone and the directory is not
// read. Such a name matches only the names equal to it but for the case of
// their letters, so the scan finds the same file, unless a second file of
// that name in other cases stands beside it (which Linux allows and MS-DOS
// never did): the one typed is then found alone. Every other pattern is
// searched as find_first searches it.
int16_t find_first_named(std::string_view pattern, uint16_t attributes, find_record& record);

// MS-DOS name matching: pattern and name are split at their last "." into
// name and extension; in each part "*" matches the rest of the part, "?" one
// character or the end of the part; letters compare without regard to case.
bool dos_name_matches(std::string_view pattern, std::string_view name);
