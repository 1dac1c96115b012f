// I/O port outputs to the video card. A card takes only the ports it has:
// a VGA ignores the Hercules ports, a CGA and the Hercules card ignore the
// graphics controller. The cards' port numbers are in vga_card.h and
// hercules_card.h.
#pragma once

#include "pc/graphics_controller.h"
#include "pc/pc.h"
#include "pc/vga_card.h"

#include <array>
#include <cstddef>
#include <cstdint>

void port_out(pc_machine& machine, uint16_t port, uint8_t value);

// A 16-bit output: the low byte to `port`, the high byte to `port + 1`, as
// the graphics controller's index and data registers take it.
void port_out16(pc_machine& machine, uint16_t port, uint16_t value);

// The 16-bit outputs of `values` to `port` in turn, each as port_out16 makes
// it: the register writes of one drawing step, which on a VGA with no hook
// ask once for the short way (pc_machine::plain_vga).
template <std::size_t count>
void port_out16_sequence(pc_machine& machine, uint16_t port, const std::array<uint16_t, count>& values)
{
    if ((port == graphics_controller_index_port || port == sequencer_index_port) && machine.plain_vga) {
        for (uint16_t value : values)
            graphics_controller_port16(machine.graphics, port, value);
        return;
    }
    for (uint16_t value : values)
        port_out16(machine, port, value);
}
