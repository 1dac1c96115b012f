// The names the packer stores for a path of UTF-8 parts: in UTF-8 at levels
// 1 and 2 by default (as Unix archivers write them, with the system id
// 'U'), in code page 437 at level 0, or in the set chosen for the run; a
// name the set cannot hold as it is is refused, never stored cut or with
// a character replaced.
#pragma once

#include "encoder/packer.h"
#include "names/charsets.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The set a run writes its byte names in: the chosen one, else UTF-8 at
// levels 1 and 2 and code page 437 at level 0, which has no extensions to
// say which.
charset packed_names_set(std::optional<charset> chosen, uint8_t level);

// A member's stored name and the system id that goes with it ('U' for
// UTF-8 names, 'M' for a code page), or, when `refusal` is not empty, why
// the name cannot be stored.
struct packed_name {
    stored_name_parts parts;
    char system_id = 'M';
    std::string refusal;
    bool set_lacks_it = false;   // refused because the set cannot hold the name
};

// The directory parts and the last part (empty for a directory entry) as
// the file system names them, with a link's target. A name beyond ASCII
// is also spelled out at levels 1 and 2 (UTF-16LE and the set's code
// page). A name that is not valid UTF-8 is stored as its bytes under the
// default set, without those extensions, and refused in a chosen one. A
// backslash within a part is refused, as it would read as a separator, and
// so is a directory byte FFh at levels 1 and 2.
packed_name packed_name_of(std::span<const std::string> directory, std::string_view file,
                           std::string_view link_target, std::optional<charset> chosen, uint8_t level);
