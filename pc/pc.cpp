// The machine's start as after power-on: the card installed, each block of
// hardware reset, then the BIOS's power-on self test.
#include "pc/pc.h"

#include "pc/recorder.h"

void pc_attach_monitor(pc_machine& machine, void (*screen_changed)(void* screen), void* screen)
{
    machine.monitor = {screen_changed, screen};
    machine.hooked = screen_changed || machine.recorder;
    machine.plain_vga = machine.card == card_kind::vga && !machine.hooked;
}

void pc_attach_recorder(pc_machine& machine, pc_recorder* recorder)
{
    machine.recorder = recorder;
    machine.hooked = machine.monitor.screen_changed || recorder;
    machine.plain_vga = machine.card == card_kind::vga && !machine.hooked;
}

void pc_start(pc_machine& machine, card_kind card)
{
    machine.card = card;
    machine.plain_vga = card == card_kind::vga && !machine.hooked;
    if (machine.recorder)
        machine.recorder->steps.clear();
    graphics_controller_start(machine.graphics);
    colour_memory_start(machine.colour);
    hercules_start(machine.hercules);
    bios_start(machine);
    monitor_changed(machine.monitor);
}
