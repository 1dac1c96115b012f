// Bits of a member's compressed data, most significant bit of each byte first.
#pragma once

#include <cstdint>

// Empties the reader; leftover bits of the previous member are dropped.
void bit_reader_start();

int16_t read_bit();          // 0 or 1
int16_t read_eight_bits();   // 0 to 255, the first bit most significant
