// The fixed prefix code of match positions 0 to 4095: the upper 6 bits of a
// position in a prefix code of 3 to 8 bits, then its lower 6 bits unchanged.
#pragma once

#include <array>
#include <cstdint>

// Indexed by the first eight bits of a position code: the upper 6 bits of
// the position, and the length of the prefix code that carries them.
extern const std::array<uint8_t, 256> position_high_table;
extern const std::array<uint8_t, 256> position_length_table;

// The position whose code starts at the top bit of `bits` (at least 14 valid
// bits), and the length of that code, 9 to 14 bits.
inline uint16_t peek_position(uint64_t bits, unsigned& length)
{
    unsigned first = unsigned(bits >> 56);
    length = position_length_table[first] + 6u;
    return uint16_t(position_high_table[first] << 6 | (bits >> (64 - length) & 0x3F));
}
