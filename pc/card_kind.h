// Which video card the emulated PC has. Every block that behaves differently
// on the three cards reads it from the machine (pc/pc.h); pc_start installs
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class card_kind : uint8_t {
    vga,        // memory at A000 and B800; BIOS modes 0 to 6 and 13 to 19
    cga,        // B800 only; modes 0 to 6; no EGA BIOS (function 12h leaves BX)
    hercules,   // monochrome: INT 11h says 80 x 25 mono; B000 and the Hercules ports
};

// "vga", "cga" or "hercules"; nothing for any other text.
std::optional<card_kind> card_kind_named(std::string_view name);

// The card as a person names it: "VGA", "CGA" or "Hercules".
const char* card_kind_title(card_kind card);
