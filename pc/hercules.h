// The Hercules card as a block of the machine: its ports, its 64 KB and the
// state they set.
#pragma once

#include "pc/hercules_card.h"

#include <cstdint>

struct hercules_state {
    uint8_t mode_control = 0;   // hercules_mode_* bits
    uint8_t config = 0;         // hercules_config_* bits
    uint8_t crtc_index = 0;     // five bits
    uint8_t crtc[hercules_crtc_registers] = {};
    uint8_t memory[hercules_memory_bytes] = {};
};

void hercules_start(hercules_state& card);
void hercules_port(hercules_state& card, uint16_t port, uint8_t value);
// The mode set of a monochrome BIOS, which knows only 80 x 25 text (mode 7).
void hercules_bios_text_mode(hercules_state& card);
uint8_t* hercules_memory_at(hercules_state& card, uint32_t linear_address);   // null where no memory answers
