#include "dos/code_page_437.h"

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

// Valid UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
static bool valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        std::size_t length;
        uint8_t low = 0x80;    // the range of the second byte
        uint8_t high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;    // overlong below U+0800
            else if (lead == 0xED)
                high = 0x9F;   // the surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;    // overlong below U+10000
            else if (lead == 0xF4)
                high = 0x8F;   // above U+10FFFF
        } else
            return false;
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            uint8_t byte = static_cast<uint8_t>(text[i + k]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

std::string utf8_text_of(std::string_view bytes)
{
    if (valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        uint8_t code = static_cast<uint8_t>(byte);
        if (code < 0x80)
            text += byte;   // the table's symbols are for the screen; a name keeps its control codes
        else
            append_code_page_437(text, code);
    }
    return text;
}
