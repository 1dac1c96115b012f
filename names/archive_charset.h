// The character set of an archive's byte names, decided once from all of
// them: names alone are often ambiguous (an ASCII name is the same in every
// set; a 1252 name may also be valid Shift_JIS), an archive much less so.
#pragma once

#include "names/charsets.h"
#include "names/name_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One byte name of a member as stored: a file name or a directory (0x01,
// 0x02 or the base header's name), with the member's system id (none at
// level 0) and the code page its code-page extension (0x46) gives.
struct stored_name {
    std::string_view bytes;
    std::optional<char> system_id;
    std::optional<uint32_t> code_page;
};

// What the archive's names are as a whole.
enum class name_script {
    utf8,        // every name beyond ASCII is valid UTF-8
    shift_jis,   // every one is valid Shift_JIS, with at least one pair
    western,     // otherwise: each member's system has its code page
};

// The run's setting and, for `automatic`, what the archive's names are.
struct names_decision {
    names_setting setting;
    name_script script = name_script::western;
};

// Decides from every byte name of an archive; names whose code-page
// extension names a known set do not take part, as they are settled.
names_decision names_decision_of(const names_setting& setting, std::span<const stored_name> names);

// The set a member's byte name is read in: the one --names= sets, else its
// code-page extension, else the archive's decision (the Western code page
// from its own system id); none under --names=raw, which keeps the bytes.
std::optional<charset> charset_of(const names_decision& decision, const stored_name& name);

// A member's byte name as UTF-8 under the decision, and the set it was read
// in (its system's Western code page when it does not convert whole); none
// under --names=raw.
std::optional<name_text> name_text_of(const names_decision& decision, const stored_name& name);
