// The EGA/VGA graphics controller and sequencer with the four 64 KB planes
// and their latches, as the I/O bus and the memory maps reach them.
#pragma once

#include "pc/vga_card.h"

#include <cstdint>

void graphics_controller_start();
// The registers as the BIOS leaves them after a mode set: the graphics
// controller at its defaults with `mode_register` in index 5, all four
// planes enabled in the map mask, chain-4 on for the 256-colour mode.
void graphics_controller_bios_setup(uint8_t mode_register, bool chain4);
void graphics_controller_port(uint16_t port, uint8_t value);
// The low byte to an index port (the graphics controller's or the
// sequencer's), the high byte to its data port.
void graphics_controller_port16(uint16_t port, uint16_t value);
uint8_t planar_read(uint16_t offset);   // offset within A000
void planar_write(uint16_t offset, uint8_t value);
// A read and then a write of `value` at each of `count` offsets from
// `offset` on, which must stay below plane_bytes: the memory and the latches
// end as after the byte-by-byte accesses, but the planes are touched a run at
// a time.
void planar_run(uint16_t offset, uint32_t count, uint8_t value);
void planes_clear();
// plane_bytes words: plane n's byte at an address in bits 8n to 8n + 7 of
// the word there.
const uint32_t* plane_words();
