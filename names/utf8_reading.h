// Reading and writing UTF-8 one character at a time, for the names module's
// own files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character read from the front of UTF-8 text: its code point and its
// length in bytes, or `valid` false and a length of 1 for a byte that does
// not begin a well-formed character (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct utf8_character {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

utf8_character utf8_character_at(std::string_view text, std::size_t offset);

bool valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);
