// The Hercules graphics card: an MDA-compatible monochrome card with 64 KB
// at B000 and a graphics mode of one bit per pixel. What it shows follows
// only from the bytes it is sent:
//   0x3B4 / 0x3B5  the 6845 CRT controller's index and data (also answered
//                  at 0x3B0 / 0x3B1, 0x3B2 / 0x3B3, 0x3B6 / 0x3B7, as the
//                  card decodes only the low address bit there);
//   0x3B8          the mode-control byte;
//   0x3BF          the configuration switch.
#include "platform/card.h"

#include <cstring>

static hercules_state card;

inline constexpr uint32_t page0_window = 0xB0000;
inline constexpr uint32_t page_bytes = 0x8000;
inline constexpr uint8_t config_allow_page1 = 0x02;

// The values a monochrome BIOS loads for mode 7: 80 x 25 characters of 14
// scan lines, the cursor on lines 11 and 12.
static constexpr uint8_t bios_mono_crtc[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                               0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
// High resolution (bit 0, an MDA bit the Hercules card ignores), video
// enable and blink.
inline constexpr uint8_t bios_mono_mode_control = 0x29;
inline constexpr uint32_t bios_mono_clear_words = 2048;   // the 4 KB of an MDA's text memory

void hercules_start()
{
    card = hercules_state{};
}

const hercules_state& hercules()
{
    return card;
}

void hercules_port(uint16_t port, uint8_t value)
{
    if (port >= 0x3B0 && port <= 0x3B7) {
        if ((port & 1) == 0)
            card.crtc_index = value & 0x1F;
        else if (card.crtc_index < hercules_crtc_registers)
            card.crtc[card.crtc_index] = value;   // R18 to R31 do not exist on the 6845
        return;
    }
    if (port == 0x3B8)
        card.mode_control = value;
    else if (port == 0x3BF)
        card.config = value & 0x03;
}

void hercules_bios_text_mode()
{
    std::memcpy(card.crtc, bios_mono_crtc, sizeof bios_mono_crtc);
    card.mode_control = bios_mono_mode_control;
    for (uint32_t i = 0; i < bios_mono_clear_words; ++i) {
        card.memory[2 * i] = 0x20;
        card.memory[2 * i + 1] = 0x07;
    }
}

// Page 0 always answers at B0000; page 1 answers at B8000 only while the
// configuration switch maps it, so that a colour card can share the bus.
uint8_t* hercules_memory_at(uint32_t address)
{
    if (address < page0_window || address - page0_window >= hercules_memory_bytes)
        return nullptr;
    uint32_t index = address - page0_window;
    if (index >= page_bytes && !(card.config & config_allow_page1))
        return nullptr;
    return &card.memory[index];
}
