// The video BIOS of each card and the BIOS data area. INT 10h function 00h
// loads the registers of a mode and clears its memory; function 12h, BL =
// 10h, is the EGA information call, which only an EGA or VGA BIOS answers.
// INT 11h returns the equipment word the POST stored at 0040:0010.
#include "pc/bios.h"

#include "pc/colour_memory.h"
#include "pc/graphics_controller.h"
#include "pc/hercules.h"
#include "pc/monitor.h"
#include "pc/recorder.h"
#include "pc/video_mode.h"

#include <cstring>

inline constexpr uint16_t bios_data_bytes = 256;   // 0040:0000 to 0040:00FF
inline constexpr uint16_t equipment_offset = 0x10;

// Equipment word, bits 4-5: the video mode at power-on.
inline constexpr uint16_t equipment_colour_80x25 = 2 << 4;
inline constexpr uint16_t equipment_mono_80x25 = 3 << 4;

static uint8_t data_area[bios_data_bytes];
static uint8_t displayed_mode = 3;

// The modes of the colour BIOSes: a CGA has 0 to 6, a VGA also 13 to 19.
static const video_mode_facts* colour_mode_of(uint8_t mode)
{
    const video_mode_facts* facts = video_mode_facts_of(mode);
    if (!facts)
        return nullptr;
    bool set_here = pc_card() == card_kind::vga ? facts->vga_bios : facts->cga_bios;
    return set_here ? facts : nullptr;
}

static void clear_mode_memory(video_layout layout)
{
    switch (layout) {
    case video_layout::text: colour_memory_fill(0x0720); break;
    case video_layout::cga: colour_memory_fill(0x0000); break;
    case video_layout::planar:
    case video_layout::linear: planes_clear(); break;
    case video_layout::hercules: break;   // no colour BIOS sets it
    }
}

// Function 00h. An EGA or VGA BIOS keeps the memory when bit 7 of AL is set;
// a CGA BIOS knows no such bit and no mode above 6. A mode the card lacks
// changes nothing.
static void set_mode(uint8_t requested)
{
    if (pc_card() == card_kind::hercules) {
        // A monochrome BIOS has one mode, whatever is asked.
        hercules_bios_text_mode();
        data_area[bios_video_mode_offset] = static_cast<uint8_t>(video_mode::mono_text);
        return;
    }
    bool keep_memory = pc_card() == card_kind::vga && (requested & 0x80);
    uint8_t mode = pc_card() == card_kind::vga ? requested & 0x7F : requested;
    const video_mode_facts* entry = colour_mode_of(mode);
    if (!entry)
        return;
    graphics_controller_bios_setup(entry->graphics_mode_register, entry->layout == video_layout::linear);
    if (!keep_memory)
        clear_mode_memory(entry->layout);
    displayed_mode = mode;
    data_area[bios_video_mode_offset] = mode;
}

// Function 12h, BL = 10h: BH 0 for a colour monitor, BL 3 for 256 KB.
static void ega_information(bios_registers& registers)
{
    if (pc_card() == card_kind::vga)
        registers.bx = 0x0003;
}

void bios_int10(bios_registers& registers)
{
    recorder_append({.kind = recorded_kind::int10,
                     .ax = registers.ax,
                     .bx = registers.bx,
                     .cx = registers.cx,
                     .dx = registers.dx});
    uint8_t function = static_cast<uint8_t>(registers.ax >> 8);
    if (function == 0x00) {
        set_mode(static_cast<uint8_t>(registers.ax));
        monitor_changed();
    } else if (function == 0x12 && static_cast<uint8_t>(registers.bx) == 0x10) {
        ega_information(registers);
    }
}

uint16_t bios_int11()
{
    uint16_t equipment =
        static_cast<uint16_t>(data_area[equipment_offset] | data_area[equipment_offset + 1] << 8);
    recorder_append({.kind = recorded_kind::int11, .ax = equipment});
    return equipment;
}

void bios_data_write(uint16_t offset, uint8_t value)
{
    recorder_append({.kind = recorded_kind::bios_data, .offset = offset, .value = value});
    if (offset < bios_data_bytes)   // beyond the data area lies RAM the viewer never uses
        data_area[offset] = value;
}

uint8_t bios_data_read(uint16_t offset)
{
    return offset < bios_data_bytes ? data_area[offset] : 0;
}

void bios_start(card_kind card)
{
    std::memset(data_area, 0, sizeof data_area);
    uint16_t equipment = card == card_kind::hercules ? equipment_mono_80x25 : equipment_colour_80x25;
    data_area[equipment_offset] = static_cast<uint8_t>(equipment);
    data_area[equipment_offset + 1] = static_cast<uint8_t>(equipment >> 8);
    displayed_mode = 3;
    set_mode(card == card_kind::hercules ? 7 : 3);
}

uint8_t bios_displayed_mode()
{
    return displayed_mode;
}
