// The emulated PC that the picture viewer runs on: one video card, its BIOS
// and its memory, as the viewer's BIOS calls, port outputs and memory
// accesses reach them. The machine is a value: the program makes one and
// hands it down, and a test may run two side by side. Which card it has
// comes from KAVREL_ADAPTER.
#pragma once

#include "pc/bios.h"
#include "pc/card_kind.h"
#include "pc/colour_memory.h"
#include "pc/font.h"
#include "pc/graphics_controller.h"
#include "pc/hercules.h"
#include "pc/monitor.h"
#include "pc/renderer.h"

struct pc_recorder;

// Every block's state; the blocks' functions take the machine or their own
// part of it. Some hundreds of kilobytes: it belongs on the heap.
struct pc_machine {
    card_kind card = card_kind::vga;
    bios_state bios;
    graphics_controller_state graphics;   // the VGA's planes and registers
    colour_memory_state colour;           // B800 of the VGA and the CGA
    hercules_state hercules;
    font_state font;
    renderer_state renderer;
    // The hooks, set by the two attach functions below: a live screen's
    // monitor, and (tests only) where the steps asked of the machine are
    // logged. `hooked` says whether either is there, so that the busy paths
    // ask once; in a run without a window it stays false.
    monitor_hook monitor;
    pc_recorder* recorder = nullptr;
    bool hooked = false;
    // A VGA with no hook: its register outputs take the short way, with one
    // test instead of three. To the compiler a register store (a byte) might
    // change any field of the machine, so each test reads memory again, and
    // a picture's runs make five outputs each.
    bool plain_vga = false;
};

// A null function or recorder detaches it.
void pc_attach_monitor(pc_machine& machine, void (*screen_changed)(void* screen), void* screen);
void pc_attach_recorder(pc_machine& machine, pc_recorder* recorder);

// The machine as after boot: every block reset, the card in its text mode
// (mode 3 on the colour cards, monochrome text on the Hercules machine) with
// a blank screen. The monitor's screen, the font's file and the recorder
// stay attached; the recorder's log is emptied.
void pc_start(pc_machine& machine, card_kind card);
