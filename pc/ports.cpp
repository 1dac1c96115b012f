// The I/O bus that takes the port outputs to the card's blocks.
#include "pc/ports.h"

#include "pc/pc.h"
#include "pc/recorder.h"

// A card answers only its own ports: the VGA its sequencer and graphics
// controller, the Hercules card 0x3B0 to 0x3BF. The CGA's own registers
// (0x3D4 to 0x3D9) are not modelled: the BIOS mode set decides its picture.
static bool vga_port(uint16_t port)
{
    return port == sequencer_index_port || port == sequencer_data_port ||
           port == graphics_controller_index_port || port == graphics_controller_data_port;
}

static void bus_out(pc_machine& machine, uint16_t port, uint8_t value)
{
    switch (machine.card) {
    case card_kind::vga:
        if (vga_port(port))
            graphics_controller_port(machine.graphics, port, value);
        break;
    case card_kind::hercules:
        if (port >= hercules_ports_first && port <= hercules_ports_last)
            hercules_port(machine.hercules, port, value);
        break;
    case card_kind::cga: break;
    }
}

void port_out(pc_machine& machine, uint16_t port, uint8_t value)
{
    bool hooked = machine.hooked;
    if (hooked && machine.recorder)
        machine.recorder->steps.push_back({.kind = recorded_kind::port_out, .port = port, .value = value});
    bus_out(machine, port, value);
    if (hooked)
        monitor_changed(machine.monitor);
}

// Every output but a plain VGA's register writes: kept out of line, so that
// a drawing loop that inlines the short way does not carry it.
[[gnu::noinline]] static void port_out16_every_way(pc_machine& machine, uint16_t port, uint16_t value)
{
    bool hooked = machine.hooked;
    if (hooked && machine.recorder)
        machine.recorder->steps.push_back({.kind = recorded_kind::port_out16, .port = port, .value = value});
    // An index register and its data register, both on the VGA: one
    // register set, the way the viewer programs the graphics controller.
    if ((port == graphics_controller_index_port || port == sequencer_index_port) &&
        machine.card == card_kind::vga) {
        graphics_controller_port16(machine.graphics, port, value);
    } else {
        bus_out(machine, port, static_cast<uint8_t>(value));
        bus_out(machine, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
    if (hooked)
        monitor_changed(machine.monitor);
}

void port_out16(pc_machine& machine, uint16_t port, uint16_t value)
{
    if ((port == graphics_controller_index_port || port == sequencer_index_port) && machine.plain_vga)
        graphics_controller_port16(machine.graphics, port, value);
    else
        port_out16_every_way(machine, port, value);
}
