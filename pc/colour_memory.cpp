/*
 * Backs B800 with one static buffer, which colour_memory hands out uncopied.
 */
#include "pc/colour_memory.h"

#include <cstring>

static uint8_t colour_text_memory[colour_memory_bytes];

void colour_memory_start()
{
    std::memset(colour_text_memory, 0, sizeof colour_text_memory);
}

void colour_memory_fill(uint16_t word)
{
    for (uint32_t i = 0; i < colour_memory_bytes; i += 2) {
        // Low byte first: 0x0720 puts 20h at even offsets and 07h at odd ones.
        colour_text_memory[i] = static_cast<uint8_t>(word);
        colour_text_memory[i + 1] = static_cast<uint8_t>(word >> 8);
    }
}

uint8_t* colour_memory()
{
    return colour_text_memory;
}
