#include "names/name_text.h"

#include "names/utf8_reading.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {

// One iconv conversion, opened for one use and closed with it.
struct iconv_handle {
    iconv_t cd;
    iconv_handle(std::string_view from, std::string_view to)
        : cd(iconv_open(std::string(to).c_str(), std::string(from).c_str()))
    {
    }
    ~iconv_handle()
    {
        if (is_open())
            iconv_close(cd);
    }
    iconv_handle(const iconv_handle&) = delete;
    iconv_handle& operator=(const iconv_handle&) = delete;
    bool is_open() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

bool control_character(char32_t code_point)
{
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

uint16_t utf16_unit_at(std::string_view bytes, std::size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset])
                                 | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// The code points of UTF-16LE, up to a U+0000; none for an odd length or a
// surrogate without its pair.
std::optional<std::u32string> code_points_of_utf16le(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u32string code_points;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t unit = utf16_unit_at(bytes, i);
        if (unit == 0)
            break;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return std::nullopt;   // a low surrogate first
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 4 > bytes.size())
                return std::nullopt;
            char32_t low = utf16_unit_at(bytes, i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        code_points += unit;
    }
    return code_points;
}

// Where a conversion stopped: after how many bytes, and whether every one
// of them converted to the character it is.
struct conversion_end {
    std::size_t converted = 0;
    bool whole = false;
};

// Converts the bytes through the handle, appending to `out`, up to the
// first byte sequence without a character.
conversion_end convert_into(const iconv_handle& handle, std::string_view bytes, std::string& out)
{
    char* in = const_cast<char*>(bytes.data());   // iconv's signature; it does not write there
    std::size_t in_left = bytes.size();
    std::size_t written = out.size();
    out.resize(written + bytes.size() * 2 + 16);   // grown when a set needs more
    for (;;) {
        char* at = out.data() + written;
        std::size_t out_left = out.size() - written;
        // After the input, a flush for the sets that keep a state.
        bool flushing = in_left == 0;
        std::size_t result = flushing ? iconv(handle.cd, nullptr, nullptr, &at, &out_left)
                                      : iconv(handle.cd, &in, &in_left, &at, &out_left);
        written = out.size() - out_left;
        if (result == static_cast<std::size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        out.resize(written);
        std::size_t converted = bytes.size() - in_left;
        if (result == static_cast<std::size_t>(-1))
            return {converted, false};   // a byte sequence without a character, or cut at the end
        if (result != 0)
            return {converted, false};   // a character replaced by another is not the name
        if (flushing)
            return {converted, true};
    }
}

// The Western code page, every byte a character: 1252 leaves 81h, 8Dh, 8Fh,
// 90h and 9Dh undefined, and Windows reads them as U+0081 and so on.
std::string western_text_of(std::string_view bytes, charset set)
{
    iconv_handle handle(iconv_name_of(set), "UTF-8");
    std::string text;
    while (handle.is_open()) {
        conversion_end end = convert_into(handle, bytes, text);
        if (end.whole || end.converted >= bytes.size())
            return text;
        append_utf8(text, static_cast<uint8_t>(bytes[end.converted]));
        bytes.remove_prefix(end.converted + 1);
        iconv(handle.cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
    }
    for (char byte : bytes)
        append_utf8(text, static_cast<uint8_t>(byte));   // without glibc's converters: ISO-8859-1
    return text;
}

}   // namespace

std::optional<std::string> converted_whole(std::string_view bytes, std::string_view from_iconv,
                                           std::string_view to_iconv)
{
    iconv_handle handle(from_iconv, to_iconv);
    if (!handle.is_open())
        return std::nullopt;
    std::string out;
    if (!convert_into(handle, bytes, out).whole)
        return std::nullopt;
    return out;
}

// Eight bytes at a time: a byte from 80h up sets the top bit of its byte
// of the word. The last word is the eight bytes that end the name, which
// may overlap the one before; a name shorter than eight is taken as two
// loads of half its width or less, overlapping in the same way.
bool beyond_ascii(std::string_view bytes)
{
    constexpr uint64_t top_bits = 0x8080808080808080u;
    const char* at = bytes.data();
    const std::size_t size = bytes.size();
    auto load = [](const char* from, std::size_t width) {
        uint64_t word = 0;
        std::memcpy(&word, from, width);
        return word;
    };
    if (size >= 8) {
        for (std::size_t offset = 0; offset + 8 < size; offset += 8)
            if (load(at + offset, 8) & top_bits)
                return true;
        return (load(at + size - 8, 8) & top_bits) != 0;
    }
    if (size >= 4)
        return ((load(at, 4) | load(at + size - 4, 4)) & top_bits) != 0;
    if (size >= 2)
        return ((load(at, 2) | load(at + size - 2, 2)) & top_bits) != 0;
    return size == 1 && static_cast<uint8_t>(at[0]) >= 0x80;
}

name_text name_text_of(std::string_view bytes, charset set, std::optional<char> system_id)
{
    if (set != charset::utf16le)
        if (std::optional<std::string> text = converted_whole(bytes, iconv_name_of(set), "UTF-8"))
            return {std::move(*text), set};
    charset western = western_charset_of(system_id);
    return {western_text_of(bytes, western), western};
}

std::optional<std::string> utf8_of_utf16le(std::string_view bytes)
{
    std::optional<std::u32string> code_points = code_points_of_utf16le(bytes);
    if (!code_points)
        return std::nullopt;
    std::string text;
    for (char32_t code_point : *code_points)
        append_utf8(text, code_point);
    return text;
}

std::optional<std::vector<std::string>> utf8_directory_of_utf16le(std::string_view bytes)
{
    std::optional<std::u32string> code_points = code_points_of_utf16le(bytes);
    if (!code_points)
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    for (char32_t code_point : *code_points) {
        if (code_point != 0xFFFF) {
            append_utf8(part, code_point);
            continue;
        }
        if (!part.empty())
            parts.push_back(std::move(part));
        part.clear();
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

std::string disk_name_of(std::string_view utf8, std::string_view locale_iconv)
{
    if (locale_iconv == "UTF-8")
        return std::string(utf8);   // the name as it is, valid or not, without a conversion
    if (std::optional<std::string> name = converted_whole(utf8, "UTF-8", locale_iconv))
        return *name;
    return std::string(utf8);
}

std::string terminal_text_of(std::string_view utf8, std::string_view terminal_iconv)
{
    bool terminal_utf8 = terminal_iconv == "UTF-8";
    std::string text;
    for (std::size_t i = 0; i < utf8.size();) {
        utf8_character c = utf8_character_at(utf8, i);
        std::string_view character = utf8.substr(i, c.length);
        i += c.length;
        if (!c.valid || control_character(c.code_point)) {
            text += '?';
            continue;
        }
        if (terminal_utf8) {
            text += character;
            continue;
        }
        std::optional<std::string> shown = converted_whole(character, "UTF-8", terminal_iconv);
        text += shown ? *shown : std::string("?");
    }
    return text;
}

std::optional<std::string> pattern_name_of(std::string_view bytes, charset set, std::optional<char> system_id,
                                           std::string_view locale_iconv)
{
    return converted_whole(name_text_of(bytes, set, system_id).utf8, "UTF-8", locale_iconv);
}
