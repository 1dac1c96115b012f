// The machine's start as after power-on: the card installed, each block of
// hardware reset, then the BIOS's power-on self test.
#include "pc/pc.h"

#include "pc/bios.h"
#include "pc/colour_memory.h"
#include "pc/graphics_controller.h"
#include "pc/hercules.h"
#include "pc/monitor.h"
#include "pc/recorder.h"

void pc_start(card_kind card)
{
    card_install(card);
    recorder_clear();
    graphics_controller_start();
    colour_memory_start();
    hercules_start();
    bios_start(card);
    monitor_changed();
}
