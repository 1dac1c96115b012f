// The machine's start as after power-on: the card installed, each block of
// hardware reset, then the BIOS's power-on self test.
#include "pc/pc.h"

#include "pc/recorder.h"

void pc_start(pc_machine& machine, card_kind card)
{
    machine.card = card;
    if (machine.recorder)
        machine.recorder->steps.clear();
    graphics_controller_start(machine.graphics);
    colour_memory_start(machine.colour);
    hercules_start(machine.hercules);
    bios_start(machine);
    monitor_changed(machine.monitor);
}
