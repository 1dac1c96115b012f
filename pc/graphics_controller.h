// The EGA/VGA graphics controller and sequencer with the four 64 KB planes
// and their latches, as the I/O bus and the memory maps reach them.
#pragma once

#include "pc/vga_card.h"

#include <array>
#include <cstdint>

// The graphics controller's registers by their index (vga_card.h); the index
// takes four bits and the indices 9 to 15 have no register. The sequencer's
// by theirs; its index takes three bits.
using graphics_registers = std::array<uint8_t, 16>;
using sequencer_registers = std::array<uint8_t, 8>;

struct graphics_controller_state {
    graphics_registers graphics{};
    sequencer_registers sequencer{};
    uint8_t graphics_index = 0;
    uint8_t sequencer_index = 0;
    uint32_t latches = 0;   // plane n in bits 8n to 8n + 7, as the planes
    // The four planes side by side: the word at an address holds plane n's
    // byte in bits 8n to 8n + 7, so that one operation reaches all four.
    uint32_t planes[plane_bytes] = {};
};

void graphics_controller_start(graphics_controller_state& card);
// The registers as the BIOS leaves them after a mode set: the graphics
// controller at its defaults with `mode_register` in index 5, all four
// planes enabled in the map mask, chain-4 on for the 256-colour mode.
void graphics_controller_bios_setup(graphics_controller_state& card, uint8_t mode_register, bool chain4);
void graphics_controller_port(graphics_controller_state& card, uint16_t port, uint8_t value);
// The low byte to an index port (the graphics controller's or the
// sequencer's), the high byte to its data port.
void graphics_controller_port16(graphics_controller_state& card, uint16_t port, uint16_t value);
uint8_t planar_read(graphics_controller_state& card, uint16_t offset);   // offset within A000
void planar_write(graphics_controller_state& card, uint16_t offset, uint8_t value);
// A read and then a write of `value` at each of `count` offsets from
// `offset` on, which must stay below plane_bytes: the memory and the latches
// end as after the byte-by-byte accesses, but the planes are touched a run at
// a time.
void planar_run(graphics_controller_state& card, uint16_t offset, uint32_t count, uint8_t value);
void planes_clear(graphics_controller_state& card);

// Runs of reads and writes of one byte value whose bit mask changes from run
// to run while every other register stays: what those registers make of a
// write, worked out once. A plane's byte in a run becomes
// ((old & ~(R & clear)) | (R & set)) ^ (R & flip), where R is the bit mask
// in every plane's byte, limited to `reached`.
struct masked_run_updates {
    bool chain4 = false;    // the 256-colour memory, which runs reach byte by byte
    uint8_t value = 0;      // the byte the processor writes
    uint32_t reached = 0;   // 0xFF in the byte of each plane that can change
    uint32_t clear = 0;
    uint32_t set = 0;
    uint32_t flip = 0;
};
masked_run_updates planar_masked_updates(const graphics_controller_state& card, uint8_t value);
// planar_run of updates.value with `bit_mask` in the bit mask register,
// which keeps what it held: the planes and the latches end alike.
void planar_masked_run(graphics_controller_state& card, const masked_run_updates& updates, uint16_t offset,
                       uint32_t count, uint8_t bit_mask);
