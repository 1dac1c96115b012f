// The machine: which card is plugged in, its start as after power-on, and
// the I/O bus that takes the port outputs to the card's blocks.
#include "platform/pc.h"

#include "platform/card.h"
#include "platform/monitor.h"
#include "platform/ports.h"
#include "platform/recorder.h"

static card_kind installed_card = card_kind::vga;

std::optional<card_kind> card_kind_named(std::string_view name)
{
    if (name == "vga")
        return card_kind::vga;
    if (name == "cga")
        return card_kind::cga;
    if (name == "hercules")
        return card_kind::hercules;
    return std::nullopt;
}

void pc_start(card_kind card)
{
    installed_card = card;
    recorder_clear();
    graphics_controller_start();
    memory_maps_start();
    hercules_start();
    bios_start(card);
    monitor_changed();
}

card_kind pc_card()
{
    return installed_card;
}

// A card answers only its own ports: the VGA its sequencer and graphics
// controller, the Hercules card 0x3B0 to 0x3BF. The CGA's own registers
// (0x3D4 to 0x3D9) are not modelled: the BIOS mode set decides its picture.
static void bus_out(uint16_t port, uint8_t value)
{
    switch (installed_card) {
    case card_kind::vga:
        if (port == 0x3C4 || port == 0x3C5 || port == graphics_controller_index_port ||
            port == graphics_controller_data_port)
            graphics_controller_port(port, value);
        break;
    case card_kind::hercules:
        if (port >= 0x3B0 && port <= 0x3BF)
            hercules_port(port, value);
        break;
    case card_kind::cga: break;
    }
}

void port_out(uint16_t port, uint8_t value)
{
    recorder_append({.kind = recorded_kind::port_out, .port = port, .value = value});
    bus_out(port, value);
    monitor_changed();
}

void port_out16(uint16_t port, uint16_t value)
{
    recorder_append({.kind = recorded_kind::port_out16, .port = port, .value = value});
    bus_out(port, static_cast<uint8_t>(value));
    bus_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    monitor_changed();
}
