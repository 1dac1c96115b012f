// Steps a program takes on the emulated PC, for the tests of the card.
#pragma once

#include "platform/bios.h"
#include "platform/ports.h"

#include <cstdint>

inline bios_registers int10(uint16_t ax, uint16_t bx = 0)
{
    bios_registers registers;
    registers.ax = ax;
    registers.bx = bx;
    bios_int10(registers);
    return registers;
}

// INT 10h function 00h.
inline void set_mode(uint8_t mode)
{
    int10(mode);
}

inline void graphics_register(uint8_t index, uint8_t value)
{
    port_out16(graphics_controller_index_port, static_cast<uint16_t>(index | value << 8));
}

inline void sequencer_register(uint8_t index, uint8_t value)
{
    port_out(0x3C4, index);
    port_out(0x3C5, value);
}

// The Hercules programming of 720 x 348 graphics or of 80 x 25 text, port by
// port (mode control, configuration switch, the twelve 6845 registers).
inline void hercules_program(bool graphics)
{
    static constexpr uint8_t graphics_crtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                                  0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    static constexpr uint8_t text_crtc[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                              0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
    uint8_t mode_control = graphics ? 0x0A : 0x28;
    port_out(hercules_mode_control_port, mode_control);
    port_out(hercules_config_port, 0x01);
    for (uint8_t r = 0; r < 12; ++r) {
        port_out(hercules_crtc_index_port, r);
        port_out(hercules_crtc_data_port, graphics ? graphics_crtc[r] : text_crtc[r]);
    }
}
