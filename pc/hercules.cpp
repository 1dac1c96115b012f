// The Hercules graphics card. What it shows follows only from the bytes it
// is sent: the 6845's registers, the mode-control byte and the
// configuration switch.
#include "pc/hercules.h"

#include <cstring>

// The mode-control byte a monochrome BIOS leaves for mode 7.
inline constexpr uint8_t bios_mono_mode_control =
    hercules_mode_high_resolution | hercules_mode_video_enable | hercules_mode_blink;
inline constexpr uint32_t bios_mono_clear_words = 2048;   // the 4 KB of an MDA's text memory

void hercules_start(hercules_state& card)
{
    card = hercules_state{};
}

void hercules_port(hercules_state& card, uint16_t port, uint8_t value)
{
    if (port >= hercules_crtc_ports_first && port <= hercules_crtc_ports_last) {
        if ((port & 1) == 0)
            card.crtc_index = value & hercules_crtc_index_bits;
        else if (card.crtc_index < hercules_crtc_registers)
            card.crtc[card.crtc_index] = value;   // R18 to R31 do not exist on the 6845
        return;
    }
    if (port == hercules_mode_control_port)
        card.mode_control = value;
    else if (port == hercules_config_port)
        card.config = value & hercules_config_bits;
}

void hercules_bios_text_mode(hercules_state& card)
{
    std::memcpy(card.crtc, hercules_text_crtc, sizeof hercules_text_crtc);
    card.mode_control = bios_mono_mode_control;
    for (uint32_t i = 0; i < bios_mono_clear_words; ++i) {
        card.memory[2 * i] = 0x20;
        card.memory[2 * i + 1] = 0x07;
    }
}

// Page 0 always answers at B0000; page 1 answers at B8000 only while the
// configuration switch maps it, so that a colour card can share the bus.
uint8_t* hercules_memory_at(hercules_state& card, uint32_t address)
{
    if (address < hercules_window || address - hercules_window >= hercules_memory_bytes)
        return nullptr;
    uint32_t index = address - hercules_window;
    if (index >= hercules_page_bytes && !(card.config & hercules_config_allow_page1))
        return nullptr;
    return &card.memory[index];
}
