/*
 * Turns UTF-8 names into stored form along two paths. The byte path checks the UTF-8, converts the
 * whole name through iconv and converts it back, and any failure becomes a refusal with a reason
 * and no bytes. Directory parts take that same path and then one more test. The UTF-16LE path
 * needs no iconv: it decodes one character at a time and appends code units low byte first, giving
 * none at the first invalid sequence.
 */
#include "names/stored_names.h"

#include "names/name_text.h"
#include "names/utf8_reading.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string code_point_name(char32_t code_point)
{
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
    return number;
}

// The first character of the name that the set has no code for, for the
// message; every character of a name that does not convert whole is tried.
std::string first_unwritable(std::string_view utf8, charset set)
{
    for (std::size_t i = 0; i < utf8.size();) {
        utf8_character c = utf8_character_at(utf8, i);
        std::string_view character = utf8.substr(i, c.length);
        i += c.length;
        // Each character is converted alone, so the first failure is the one to report; the caller
        // has already checked that the name is valid UTF-8.
        if (!converted_whole(character, "UTF-8", iconv_name_of(set)))
            return "\"" + std::string(character) + "\" (" + code_point_name(c.code_point) + ")";
    }
    return "a character";
}

stored_bytes refused(std::string reason)
{
    return {"", std::move(reason)};
}

void append_utf16le_unit(std::string& out, uint16_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

void append_utf16le(std::string& out, char32_t code_point)
{
    if (code_point < 0x10000) {
        append_utf16le_unit(out, static_cast<uint16_t>(code_point));
        return;
    }
    // Above U+FFFF a surrogate pair is needed: U+1F600 leaves F600h, whose top bits 3Dh give D83Dh
    // and low ten bits 200h give DE00h.
    code_point -= 0x10000;
    append_utf16le_unit(out, static_cast<uint16_t>(0xD800 + (code_point >> 10)));
    append_utf16le_unit(out, static_cast<uint16_t>(0xDC00 + (code_point & 0x3FF)));
}

bool append_utf16le_text(std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        utf8_character c = utf8_character_at(utf8, i);
        if (!c.valid)
            return false;
        append_utf16le(out, c.code_point);
        i += c.length;
    }
    return true;
}

}   // namespace

stored_bytes stored_bytes_of(std::string_view utf8, charset set)
{
    std::string set_name(option_name_of(set));
    if (!valid_utf8(utf8))
        return refused("the name is not valid UTF-8");
    // iconv could do this conversion, so the set has to be turned away before it is tried.
    if (set == charset::utf16le)
        return refused("no byte name is written in " + set_name);
    std::optional<std::string> bytes = converted_whole(utf8, "UTF-8", iconv_name_of(set));
    if (!bytes)
        return refused(first_unwritable(utf8, set) + " cannot be written in " + set_name);
    std::optional<std::string> read_back = converted_whole(*bytes, iconv_name_of(set), "UTF-8");
    // A failed conversion back holds no value, which also compares unequal and is refused.
    if (read_back != utf8)
        return refused("the name would read back from " + set_name + " as \"" + read_back.value_or("") + "\"");
    return {std::move(*bytes), ""};
}

stored_bytes stored_directory_part_of(std::string_view utf8, charset set)
{
    stored_bytes stored = stored_bytes_of(utf8, set);
    // For example, U+00FF is the byte FFh in CP1252 and would split the part in two when read.
    if (stored.refusal.empty() && stored.bytes.find('\xFF') != std::string::npos)
        return refused("a character of the directory is the byte FFh in " + std::string(option_name_of(set))
                       + ", which separates directories");
    return stored;
}

std::optional<std::string> utf16le_of(std::string_view utf8)
{
    std::string out;
    if (!append_utf16le_text(out, utf8))
        return std::nullopt;
    return out;
}

std::optional<std::string> utf16le_directory_of(std::span<const std::string> parts)
{
    std::string out;
    for (const std::string& part : parts) {
        if (!append_utf16le_text(out, part))
            return std::nullopt;
        // The last part gets its separator too, while an empty list gives an empty string, not
        // none.
        append_utf16le_unit(out, 0xFFFF);
    }
    return out;
}
