// The memory at B800 of the colour cards: CGA graphics and the text pages.
#pragma once

#include "pc/cga_card.h"

#include <cstdint>

struct colour_memory_state {
    uint8_t bytes[colour_memory_bytes] = {};
};

void colour_memory_start(colour_memory_state& memory);
void colour_memory_fill(colour_memory_state& memory, uint16_t word);
