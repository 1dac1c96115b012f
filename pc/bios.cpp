// The video BIOS of each card and the BIOS data area. INT 10h function 00h
// loads the registers of a mode and clears its memory; function 12h, BL =
// 10h, is the EGA information call, which only an EGA or VGA BIOS answers.
// INT 11h returns the equipment word the POST stored at 0040:0010.
#include "pc/bios.h"

#include "pc/pc.h"
#include "pc/recorder.h"
#include "pc/video_mode.h"

inline constexpr uint16_t equipment_offset = 0x10;

// Equipment word, bits 4-5: the video mode at power-on.
inline constexpr uint16_t equipment_colour_80x25 = 2 << 4;
inline constexpr uint16_t equipment_mono_80x25 = 3 << 4;

// The modes of the colour BIOSes: a CGA has 0 to 6, a VGA also 13 to 19.
static const video_mode_facts* colour_mode_of(card_kind card, uint8_t mode)
{
    const video_mode_facts* facts = video_mode_facts_of(mode);
    if (!facts)
        return nullptr;
    bool set_here = card == card_kind::vga ? facts->vga_bios : facts->cga_bios;
    return set_here ? facts : nullptr;
}

static void clear_mode_memory(pc_machine& machine, video_layout layout)
{
    switch (layout) {
    case video_layout::text: colour_memory_fill(machine.colour, 0x0720); break;
    case video_layout::cga: colour_memory_fill(machine.colour, 0x0000); break;
    case video_layout::planar:
    case video_layout::linear: planes_clear(machine.graphics); break;
    case video_layout::hercules: break;   // no colour BIOS sets it
    }
}

static uint8_t requested_mode(const pc_machine& machine, uint8_t requested)
{
    return machine.card == card_kind::vga ? requested & 0x7F : requested;
}

bool bios_has_mode(const pc_machine& machine, uint8_t requested)
{
    if (machine.card == card_kind::hercules)
        return requested == static_cast<uint8_t>(video_mode::mono_text);
    return colour_mode_of(machine.card, requested_mode(machine, requested)) != nullptr;
}

// Function 00h. An EGA or VGA BIOS keeps the memory when bit 7 of AL is set;
// a CGA BIOS knows no such bit and no mode above 6. A mode the card lacks
// changes nothing.
static void set_mode(pc_machine& machine, uint8_t requested)
{
    if (machine.card == card_kind::hercules) {
        // A monochrome BIOS has one mode, whatever is asked.
        hercules_bios_text_mode(machine.hercules);
        machine.bios.data_area[bios_video_mode_offset] = static_cast<uint8_t>(video_mode::mono_text);
        return;
    }
    bool keep_memory = machine.card == card_kind::vga && (requested & 0x80);
    uint8_t mode = requested_mode(machine, requested);
    const video_mode_facts* entry = colour_mode_of(machine.card, mode);
    if (!entry)
        return;
    graphics_controller_bios_setup(machine.graphics, entry->graphics_mode_register,
                                   entry->layout == video_layout::linear);
    if (!keep_memory)
        clear_mode_memory(machine, entry->layout);
    machine.bios.displayed_mode = mode;
    machine.bios.data_area[bios_video_mode_offset] = mode;
}

// Function 12h, BL = 10h: BH 0 for a colour monitor, BL 3 for 256 KB.
static void ega_information(const pc_machine& machine, bios_registers& registers)
{
    if (machine.card == card_kind::vga)
        registers.bx = 0x0003;
}

void bios_int10(pc_machine& machine, bios_registers& registers)
{
    if (machine.recorder)
        machine.recorder->steps.push_back({.kind = recorded_kind::int10,
                                           .ax = registers.ax,
                                           .bx = registers.bx,
                                           .cx = registers.cx,
                                           .dx = registers.dx});
    uint8_t function = static_cast<uint8_t>(registers.ax >> 8);
    if (function == 0x00) {
        set_mode(machine, static_cast<uint8_t>(registers.ax));
        monitor_changed(machine.monitor);
    } else if (function == 0x12 && static_cast<uint8_t>(registers.bx) == 0x10) {
        ega_information(machine, registers);
    }
}

uint16_t bios_int11(pc_machine& machine)
{
    uint16_t equipment = static_cast<uint16_t>(machine.bios.data_area[equipment_offset] |
                                               machine.bios.data_area[equipment_offset + 1] << 8);
    if (machine.recorder)
        machine.recorder->steps.push_back({.kind = recorded_kind::int11, .ax = equipment});
    return equipment;
}

void bios_data_write(pc_machine& machine, uint16_t offset, uint8_t value)
{
    if (machine.recorder)
        machine.recorder->steps.push_back(
            {.kind = recorded_kind::bios_data, .offset = offset, .value = value});
    if (offset < bios_data_bytes)   // beyond the data area lies RAM the viewer never uses
        machine.bios.data_area[offset] = value;
}

uint8_t bios_data_read(const pc_machine& machine, uint16_t offset)
{
    return offset < bios_data_bytes ? machine.bios.data_area[offset] : 0;
}

void bios_start(pc_machine& machine)
{
    card_kind card = machine.card;
    machine.bios = bios_state{};
    uint16_t equipment = card == card_kind::hercules ? equipment_mono_80x25 : equipment_colour_80x25;
    machine.bios.data_area[equipment_offset] = static_cast<uint8_t>(equipment);
    machine.bios.data_area[equipment_offset + 1] = static_cast<uint8_t>(equipment >> 8);
    set_mode(machine, card == card_kind::hercules ? 7 : 3);
}

uint8_t bios_displayed_mode(const pc_machine& machine)
{
    return machine.bios.displayed_mode;
}
