// I/O port outputs to the video card. A card takes only the ports it has:
// a VGA ignores the Hercules ports, a CGA and the Hercules card ignore the
// graphics controller. The cards' port numbers are in vga_card.h and
// hercules_card.h.
#pragma once

#include <cstdint>

struct pc_machine;

void port_out(pc_machine& machine, uint16_t port, uint8_t value);

// A 16-bit output: the low byte to `port`, the high byte to `port + 1`, as
// the graphics controller's index and data registers take it.
void port_out16(pc_machine& machine, uint16_t port, uint16_t value);
