// The width of names in terminal columns, so that the columns after a name
// stay aligned: East Asian wide characters take two, combining marks none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The columns one character takes: 2 for the wide and full-width ones, 0
// for combining marks and the other characters of no width, 1 for the rest
// (a control character shows as "?").
int columns_of_character(char32_t code_point);

// The columns of a UTF-8 name as terminal_text_of shows it: a byte that is
// no UTF-8 shows as one "?".
std::size_t terminal_columns_of(std::string_view utf8);

// The name followed by the blanks that make it `columns` wide; a wider name
// is kept whole.
std::string padded_to_columns(std::string_view utf8, std::size_t columns);
