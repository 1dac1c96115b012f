/*
 * Decodes and encodes UTF-8 one character at a time. The decoder lets the lead byte fix both the
 * length and the range of the second byte, which is enough to shut out overlong forms, surrogates
 * and values above U+10FFFF. valid_utf8 steps through a text with it and stops at the first
 * failure, while append_utf8 encodes whatever code point it is given, unchecked.
 */
#include "names/utf8_reading.h"

#include <cstdint>

// The offset must lie below text.size(), as the lead byte is read before any length is compared.
utf8_character utf8_character_at(std::string_view text, std::size_t offset)
{
    uint8_t lead = static_cast<uint8_t>(text[offset]);
    std::size_t length;
    uint8_t low = 0x80;   // the range of the second byte
    uint8_t high = 0xBF;
    char32_t code_point;
    if (lead < 0x80)
        return {lead, 1, true};
    // C0 and C1 could only begin overlong forms of ASCII, so they end as invalid, like a stray
    // continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;    // overlong below U+0800
        else if (lead == 0xED)
            high = 0x9F;   // the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;    // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F;   // above U+10FFFF
    } else
        return {};
    if (text.size() - offset < length)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        uint8_t byte = static_cast<uint8_t>(text[offset + k]);
        if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
            return {};
        // Each further byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, length, true};
}

bool valid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        utf8_character c = utf8_character_at(text, i);
        if (!c.valid)
            return false;
        i += c.length;
    }
    return true;
}

void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}
