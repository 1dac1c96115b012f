#include "names/archive_charset.h"

#include "names/name_text.h"
#include "names/utf8_reading.h"

#include <cstdint>

namespace {

// How a name's bytes from 80h up read as Shift_JIS: as pairs (lead 81h to
// 9Fh or E0h to FCh, trail 40h to 7Eh or 80h to FCh) and single half-width
// kana (A1h to DFh), or not at all.
struct shift_jis_reading {
    bool valid = true;
    bool has_pair = false;
};

bool shift_jis_lead(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool shift_jis_trail(uint8_t byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

shift_jis_reading shift_jis_reading_of(std::string_view bytes)
{
    shift_jis_reading reading;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF))
            continue;
        if (!shift_jis_lead(byte) || i + 1 == bytes.size()
            || !shift_jis_trail(static_cast<uint8_t>(bytes[i + 1])))
            return {false, false};
        reading.has_pair = true;
        ++i;
    }
    return reading;
}

// The set a member's code-page extension names, when it names one of the
// byte sets (1200, UTF-16, is no set of bytes).
std::optional<charset> code_page_set(const stored_name& name)
{
    if (!name.code_page)
        return std::nullopt;
    std::optional<charset> set = charset_of_code_page(*name.code_page);
    if (set == charset::utf16le)
        return std::nullopt;
    return set;
}

}   // namespace

names_decision names_decision_of(const names_setting& setting, std::span<const stored_name> names)
{
    bool any = false;
    bool all_utf8 = true;
    bool all_shift_jis = true;
    bool any_pair = false;
    for (const stored_name& name : names) {
        if (code_page_set(name) || !beyond_ascii(name.bytes))
            continue;
        any = true;
        all_utf8 = all_utf8 && valid_utf8(name.bytes);
        shift_jis_reading reading = shift_jis_reading_of(name.bytes);
        all_shift_jis = all_shift_jis && reading.valid;
        any_pair = any_pair || reading.has_pair;
    }
    names_decision decision{setting, name_script::western};
    if (any && all_utf8)
        decision.script = name_script::utf8;
    else if (any && all_shift_jis && any_pair)
        decision.script = name_script::shift_jis;
    return decision;
}

std::optional<charset> charset_of(const names_decision& decision, const stored_name& name)
{
    switch (decision.setting.how) {
    case names_setting::kind::raw:
        return std::nullopt;
    case names_setting::kind::fixed:
        return decision.setting.set;
    case names_setting::kind::automatic:
        break;
    }
    if (std::optional<charset> set = code_page_set(name))
        return set;
    switch (decision.script) {
    case name_script::utf8:
        return charset::utf8;
    case name_script::shift_jis:
        return charset::cp932;
    case name_script::western:
        break;
    }
    return western_charset_of(name.system_id);
}

std::optional<name_text> name_text_of(const names_decision& decision, const stored_name& name)
{
    std::optional<charset> set = charset_of(decision, name);
    if (!set)
        return std::nullopt;
    return name_text_of(name.bytes, *set, name.system_id);
}
