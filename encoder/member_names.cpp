/*
 * Turns a member's directory parts, file name and link target into the bytes and system id to be
 * stored, or into a refusal that carries its reason. Backslashes are refused first; then the whole
 * name is tested for UTF-8, which decides between converting each part to one character set and
 * keeping the bytes as they are.
 */
#include "encoder/member_names.h"

#include "names/name_text.h"
#include "names/stored_names.h"
#include "names/utf8_reading.h"

#include <algorithm>

charset packed_names_set(std::optional<charset> chosen, uint8_t level)
{
    return chosen.value_or(level == 0 ? charset::cp437 : charset::utf8);
}

static packed_name refused(std::string why, bool set_lacks_it = false)
{
    packed_name name;
    name.refusal = std::move(why);
    // Set only when a conversion to the set fails, so a caller can tell that refusal from the
    // others.
    name.set_lacks_it = set_lacks_it;
    return name;
}

// The name's bytes as they are, for a name that is not UTF-8: nothing says
// which set it is in, so no extension names one.
static packed_name as_its_bytes(std::span<const std::string> directory, std::string_view whole_file, uint8_t level)
{
    packed_name name;
    name.system_id = 'U';
    for (const std::string& part : directory) {
        // Level 0 lets the byte FFh through.
        if (level > 0 && part.find('\xFF') != std::string::npos)
            return refused("a directory holds the byte FFh, which separates directories");
        name.parts.directory.push_back(part);
    }
    name.parts.file = whole_file;
    return name;
}

packed_name packed_name_of(std::span<const std::string> directory, std::string_view file,
                           std::string_view link_target, std::optional<charset> chosen, uint8_t level)
{
    for (const std::string& part : directory)
        if (part.find('\\') != std::string::npos)
            return refused("a backslash in a name would read as a directory separator");
    if (file.find('\\') != std::string::npos)
        return refused("a backslash in a name would read as a directory separator");
    std::string whole_file(file);
    // Joined before the UTF-8 test, so the target is checked and converted with the name: file "a"
    // linking to "b" becomes "a|b".
    if (!link_target.empty())
        whole_file += "|" + std::string(link_target);

    const charset set = packed_names_set(chosen, level);
    // One invalid part sends the whole name down the other path, so converted and raw parts never
    // mix.
    const bool all_utf8 = valid_utf8(whole_file) && std::all_of(directory.begin(), directory.end(), [](const std::string& part) {
                              return valid_utf8(part);
                          });
    if (!all_utf8) {
        if (chosen)
            return refused("the name is not valid UTF-8, so it has no form in " + std::string(option_name_of(set)));
        return as_its_bytes(directory, whole_file, level);
    }

    packed_name name;
    name.system_id = set == charset::utf8 ? 'U' : 'M';
    bool beyond = beyond_ascii(whole_file);
    for (const std::string& part : directory) {
        stored_bytes stored = level == 0 ? stored_bytes_of(part, set) : stored_directory_part_of(part, set);
        if (!stored.refusal.empty())
            return refused(stored.refusal, true);
        name.parts.directory.push_back(std::move(stored.bytes));
        beyond = beyond || beyond_ascii(part);
    }
    // An empty file name, as for a directory alone, skips conversion and stays empty.
    if (!whole_file.empty()) {
        stored_bytes stored = stored_bytes_of(whole_file, set);
        if (!stored.refusal.empty())
            return refused(stored.refusal, true);
        name.parts.file = std::move(stored.bytes);
    }
    // One character beyond ASCII in either half gives both halves a UTF-16 form: directory "é"
    // with file "a" spells out "a" too.
    if (beyond && level > 0) {
        // Valid UTF-8 always has a UTF-16 form.
        name.parts.spelled_out = true;
        name.parts.utf16_file = utf16le_of(whole_file).value_or("");
        if (!directory.empty())
            name.parts.utf16_directory = utf16le_directory_of(directory).value_or("");
        name.parts.code_page = code_page_of(set);
    }
    return name;
}
