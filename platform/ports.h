// I/O port outputs to the video card. A card takes only the ports it has:
// a VGA ignores the Hercules ports, a CGA and the Hercules card ignore the
// graphics controller.
#pragma once

#include <cstdint>

void port_out(uint16_t port, uint8_t value);

// A 16-bit output: the low byte to `port`, the high byte to `port + 1`, as
// the graphics controller's index and data registers take it.
void port_out16(uint16_t port, uint16_t value);

// The ports the viewer programs.
inline constexpr uint16_t hercules_crtc_index_port = 0x3B4;
inline constexpr uint16_t hercules_crtc_data_port = 0x3B5;
inline constexpr uint16_t hercules_mode_control_port = 0x3B8;
inline constexpr uint16_t hercules_config_port = 0x3BF;
inline constexpr uint16_t graphics_controller_index_port = 0x3CE;
inline constexpr uint16_t graphics_controller_data_port = 0x3CF;
