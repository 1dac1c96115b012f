/*
 * Keeps the one installed card in a static, vga until card_install replaces it.
 */
#include "pc/card_kind.h"

static card_kind installed_card = card_kind::vga;

std::optional<card_kind> card_kind_named(std::string_view name)
{
    // The match is exact, case included: "VGA" yields nothing.
    if (name == "vga")
        return card_kind::vga;
    if (name == "cga")
        return card_kind::cga;
    if (name == "hercules")
        return card_kind::hercules;
    return std::nullopt;
}

void card_install(card_kind card)
{
    installed_card = card;
}

card_kind pc_card()
{
    return installed_card;
}
