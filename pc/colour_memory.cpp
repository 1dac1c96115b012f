/*
 * Overwrites the whole colour memory with zeros or a repeated word, low byte first: 0x0720 stores
 * 20h, then 07h.
 */
#include "pc/colour_memory.h"

#include <cstring>

void colour_memory_start(colour_memory_state& memory)
{
    std::memset(memory.bytes, 0, sizeof memory.bytes);
}

void colour_memory_fill(colour_memory_state& memory, uint16_t word)
{
    for (uint32_t i = 0; i < colour_memory_bytes; i += 2) {
        memory.bytes[i] = static_cast<uint8_t>(word);
        memory.bytes[i + 1] = static_cast<uint8_t>(word >> 8);
    }
}
