// The adapter test inside detect_adapter, for tests that try answers no
// emulated card gives.
#pragma once

#include <cstdint>

// BX after INT 10h function 12h (BL = 10h, BH preset to 0xFF) shows an EGA
// BIOS: BH 0 or 1 (colour or mono), BL 0 to 3 (64 to 256 KB of memory).
bool ega_information_answered(uint16_t bx);
