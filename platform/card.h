// How the blocks of the emulated PC reach one another inside platform/. The
// viewer never includes this: it goes through the BIOS, the ports and video
// memory like a program on the PC. Each block keeps its own state and resets
// it in its start function, which pc_start calls.
#pragma once

#include "platform/pc.h"

#include <cstdint>

// The EGA/VGA graphics controller and sequencer with the four 64 KB planes
// and their latches (graphics_controller.cpp).
inline constexpr uint32_t plane_bytes = 65536;
void graphics_controller_start();
// The registers as the BIOS leaves them after a mode set: the graphics
// controller at its defaults with `mode_register` in index 5, all four
// planes enabled in the map mask, chain-4 on for the 256-colour mode.
void graphics_controller_bios_setup(uint8_t mode_register, bool chain4);
void graphics_controller_port(uint16_t port, uint8_t value);
uint8_t planar_read(uint16_t offset);   // offset within A000
void planar_write(uint16_t offset, uint8_t value);
void planes_clear();
const uint8_t* plane_data(unsigned plane);   // plane_bytes bytes

// The memory at B800 of the colour cards: CGA graphics and the text pages
// (memory_maps.cpp).
inline constexpr uint32_t colour_memory_bytes = 32768;
void memory_maps_start();
void colour_memory_fill(uint16_t word);
const uint8_t* colour_memory();

// The Hercules card: its ports, its 64 KB and the state they set (hercules.cpp).
inline constexpr uint32_t hercules_memory_bytes = 65536;
inline constexpr unsigned hercules_crtc_registers = 18;   // 6845 R0 to R17
struct hercules_state {
    // Mode control, port 0x3B8: bit 1 graphics, bit 3 video enable, bit 5
    // blink, bit 7 display page 1 (at B000:8000).
    uint8_t mode_control = 0;
    // Configuration switch, port 0x3BF: bit 0 allows graphics, bit 1 maps
    // page 1 into B800-BFFF and allows it to be displayed.
    uint8_t config = 0;
    uint8_t crtc_index = 0;   // port 0x3B4, five bits
    // 6845 registers, port 0x3B5: R1 horizontal displayed (characters), R6
    // vertical displayed (character rows), R9 maximum scan line (lines per
    // row - 1), R12/R13 start address.
    uint8_t crtc[hercules_crtc_registers] = {};
    uint8_t memory[hercules_memory_bytes] = {};
};
void hercules_start();
void hercules_port(uint16_t port, uint8_t value);
// The mode set of a monochrome BIOS, which knows only 80 x 25 text (mode 7).
void hercules_bios_text_mode();
const hercules_state& hercules();
uint8_t* hercules_memory_at(uint32_t linear_address);   // null where no memory answers

// The mode whose register set the colour card's BIOS loaded last (bios.cpp):
// it decides what the monitor shows, whatever a program stored at 0040:0049.
void bios_start(card_kind card);
uint8_t bios_displayed_mode();
