// Names as the packer stores them: a UTF-8 file name in a chosen set's
// bytes, refused with a reason when it cannot be written there as it is,
// and in UTF-16LE for the extensions 0x44 and 0x45.
#pragma once

#include "names/charsets.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The bytes to store, or, when `refusal` is not empty, why the name cannot
// be stored in that set (the bytes are then empty).
struct stored_bytes {
    std::string bytes;
    std::string refusal;
};

// A file name in `set`, refused when it is not valid UTF-8, when a
// character has no code in the set, or when the stored bytes would read
// back as another name (CP932 writes both U+301C and U+FF5E as 8160h).
stored_bytes stored_bytes_of(std::string_view utf8, charset set);

// A directory part in `set`, refused as a file name is, and also when a
// character is stored as the byte FFh that separates the parts of
// extension 0x02.
stored_bytes stored_directory_part_of(std::string_view utf8, charset set);

// A UTF-8 file name as UTF-16LE for extension 0x44; none when it is not
// valid UTF-8.
std::optional<std::string> utf16le_of(std::string_view utf8);

// UTF-8 directory parts as UTF-16LE for extension 0x45: each part followed
// by U+FFFF; none when a part is not valid UTF-8.
std::optional<std::string> utf16le_directory_of(std::span<const std::string> parts);
