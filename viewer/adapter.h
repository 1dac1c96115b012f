// The decision inside detect_adapter, for tests that try answers no
// emulated card gives.
#pragma once

#include "viewer/display.h"

#include <cstdint>

// The adapter kind from the INT 11h equipment word and BX after INT 10h
// function 12h (BL = 10h, BH preset to 0xFF). An EGA BIOS answers BH 0 or 1
// (colour or mono) and BL 0 to 3 (64 to 256 KB); that answer wins over
// monochrome equipment bits.
display_adapter adapter_from_answers(uint16_t equipment, uint16_t ega_bx);
