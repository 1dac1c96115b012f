// The emulated PC that the picture viewer runs on: one video card, its BIOS
// and its memory, as the viewer's BIOS calls, port outputs and memory
// accesses reach them. Which card it is comes from KAVREL_ADAPTER.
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

// The machine as after boot: every block reset, the card in its text mode
// (mode 3 on the colour cards, monochrome text on the Hercules machine) with
// a blank screen, the recorder emptied.
void pc_start(card_kind card);

card_kind pc_card();
