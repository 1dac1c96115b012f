/*
 * Turns text into a card and a card into its title; names match only in exact lower case, so "VGA"
 * yields nothing.
 */
#include "pc/card_kind.h"

std::optional<card_kind> card_kind_named(std::string_view name)
{
    if (name == "vga")
        return card_kind::vga;
    if (name == "cga")
        return card_kind::cga;
    if (name == "hercules")
        return card_kind::hercules;
    return std::nullopt;
}

const char* card_kind_title(card_kind card)
{
    switch (card) {
    case card_kind::vga: return "VGA";
    case card_kind::cga: return "CGA";
    case card_kind::hercules: return "Hercules";
    }
    return "VGA";
}
