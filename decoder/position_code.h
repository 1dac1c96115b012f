// The fixed prefix code of match positions 0 to 4095: the upper 6 bits of a
// position in a prefix code of 3 to 8 bits, then its lower 6 bits unchanged.
#pragma once

#include <cstdint>

// Indexed by the first eight bits of a position code: the upper 6 bits of
// the position, and the length of the prefix code that carries them.
extern const uint8_t position_high_table[256];
extern const uint8_t position_length_table[256];

// Reads one match position, 0 to 4095: eight bits, then 1 to 6 more.
int16_t decode_position();
