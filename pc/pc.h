// The emulated PC that the picture viewer runs on: one video card, its BIOS
// and its memory, as the viewer's BIOS calls, port outputs and memory
// accesses reach them. Which card it is comes from KAVREL_ADAPTER.
#pragma once

#include "pc/card_kind.h"

// The machine as after boot: every block reset, the card in its text mode
// (mode 3 on the colour cards, monochrome text on the Hercules machine) with
// a blank screen, the recorder emptied.
void pc_start(card_kind card);
