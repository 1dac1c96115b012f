// The memory at B800 of the colour cards: CGA graphics and the text pages.
#pragma once

#include "pc/cga_card.h"

#include <cstdint>

void colour_memory_start();
void colour_memory_fill(uint16_t word);
uint8_t* colour_memory();   // colour_memory_bytes bytes
