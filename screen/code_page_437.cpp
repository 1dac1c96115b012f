#include "screen/code_page_437.h"

#include <cstdint>

// Every character of the code page lies in the Basic Multilingual Plane, so
// its UTF-8 form has one to three bytes.
static_assert([] {
    for (char32_t code_point : code_page_437)
        if (code_point > 0xFFFF)
            return false;
    return true;
}());

void append_code_page_437(std::string& out, uint8_t character)
{
    char32_t code_point = code_page_437[character];
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}
