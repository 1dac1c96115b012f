// Video memory as the processor reaches it. A segment and an offset make a
// 20-bit bus address (segment * 16 + offset), and the card answers only in
// the windows where it has memory:
//   VGA       A0000-AFFFF the four planes (through the graphics controller),
//             B8000-BFFFF 32 KB of text and CGA graphics memory;
//   CGA       B8000-BFFFF 32 KB;
//   Hercules  B0000-B7FFF page 0 of its 64 KB, B8000-BFFFF page 1 once the
//             configuration switch maps it.
// Everything else goes nowhere: a write is dropped and a read gives 0xFF, as
// an open bus does. So B800:8000 and above (C0000 on) holds nothing, and no
// offset at any segment reaches anything but video memory.
#include "pc/video_memory.h"

#include "pc/pc.h"
#include "pc/recorder.h"

#include <algorithm>

inline constexpr uint32_t planes_window = 0xA0000;

static uint32_t bus_address(uint16_t segment, uint16_t offset)
{
    return static_cast<uint32_t>(segment) * 16 + offset;
}

static bool in_window(uint32_t address, uint32_t start, uint32_t bytes)
{
    return address >= start && address - start < bytes;
}

// The byte of plain (not planar) memory at the address, or null.
static uint8_t* plain_memory_at(pc_machine& machine, uint32_t address)
{
    switch (machine.card) {
    case card_kind::vga:
    case card_kind::cga:
        if (in_window(address, colour_window, colour_memory_bytes))
            return &machine.colour.bytes[address - colour_window];
        return nullptr;
    case card_kind::hercules: return hercules_memory_at(machine.hercules, address);
    }
    return nullptr;
}

static bool planar_window(const pc_machine& machine, uint32_t address)
{
    return machine.card == card_kind::vga && in_window(address, planes_window, plane_bytes);
}

static void store_byte(pc_machine& machine, uint16_t segment, uint16_t offset, uint8_t value)
{
    uint32_t address = bus_address(segment, offset);
    if (planar_window(machine, address)) {
        planar_write(machine.graphics, static_cast<uint16_t>(address - planes_window), value);
        return;
    }
    if (uint8_t* byte = plain_memory_at(machine, address))
        *byte = value;
}

uint8_t video_read(pc_machine& machine, uint16_t segment, uint16_t offset)
{
    uint32_t address = bus_address(segment, offset);
    if (planar_window(machine, address))
        return planar_read(machine.graphics, static_cast<uint16_t>(address - planes_window));
    const uint8_t* byte = plain_memory_at(machine, address);
    return byte ? *byte : 0xFF;
}

void video_write(pc_machine& machine, uint16_t segment, uint16_t offset, uint8_t value)
{
    bool hooked = machine.hooked;
    store_byte(machine, segment, offset, value);
    if (hooked)
        monitor_changed(machine.monitor);
}

void video_run(pc_machine& machine, uint16_t segment, uint16_t offset, uint8_t value, uint32_t count)
{
    bool hooked = machine.hooked;
    while (count > 0) {
        uint32_t address = bus_address(segment, offset);
        uint32_t piece = 1;
        if (planar_window(machine, address)) {
            // As far as both the offset and the planes' window go.
            uint32_t in_planes = address - planes_window;
            piece = std::min({count, 0x10000 - uint32_t{offset}, plane_bytes - in_planes});
            planar_run(machine.graphics, static_cast<uint16_t>(in_planes), piece, value);
        } else {
            store_byte(machine, segment, offset, value);   // a read of plain memory changes nothing
        }
        offset = static_cast<uint16_t>(offset + piece);
        count -= piece;
    }
    if (hooked)
        monitor_changed(machine.monitor);
}

void video_fill16(pc_machine& machine, uint16_t segment, uint16_t offset, uint16_t word, uint32_t count)
{
    if (machine.recorder)
        machine.recorder->steps.push_back({.kind = recorded_kind::fill16,
                                           .segment = segment,
                                           .offset = offset,
                                           .value = word,
                                           .count = count});
    // The offset is a 16-bit register: it wraps within the segment, also
    // between the two bytes of a word.
    for (uint32_t i = 0; i < count; ++i) {
        store_byte(machine, segment, offset, static_cast<uint8_t>(word));
        store_byte(machine, segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(word >> 8));
        offset = static_cast<uint16_t>(offset + 2);
    }
    monitor_changed(machine.monitor);
}
