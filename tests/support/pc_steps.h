// Steps a program takes on the emulated PC, for the tests of the card.
#pragma once

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/hercules_card.h"
#include "pc/ports.h"
#include "pc/vga_card.h"

#include <cstdint>

inline bios_registers int10(pc_machine& pc, uint16_t ax, uint16_t bx = 0)
{
    bios_registers registers;
    registers.ax = ax;
    registers.bx = bx;
    bios_int10(pc, registers);
    return registers;
}

// INT 10h function 00h.
inline void set_mode(pc_machine& pc, uint8_t mode)
{
    int10(pc, mode);
}

inline void graphics_register(pc_machine& pc, uint8_t index, uint8_t value)
{
    port_out16(pc, graphics_controller_index_port, static_cast<uint16_t>(index | value << 8));
}

inline void sequencer_register(pc_machine& pc, uint8_t index, uint8_t value)
{
    port_out(pc, sequencer_index_port, index);
    port_out(pc, sequencer_data_port, value);
}

// The Hercules programming of 720 x 348 graphics or of 80 x 25 text, port by
// port (mode control, configuration switch, the twelve 6845 registers).
inline void hercules_program(pc_machine& pc, bool graphics)
{
    uint8_t mode_control = graphics ? 0x0A : 0x28;
    port_out(pc, hercules_mode_control_port, mode_control);
    port_out(pc, hercules_config_port, 0x01);
    for (uint8_t r = 0; r < hercules_crtc_table_size; ++r) {
        port_out(pc, hercules_crtc_index_port, r);
        port_out(pc, hercules_crtc_data_port, graphics ? hercules_graphics_crtc[r] : hercules_text_crtc[r]);
    }
}
