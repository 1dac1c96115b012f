#include "viewer/adapter.h"
#include "viewer/display.h"

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/hercules_card.h"
#include "pc/ports.h"
#include "pc/video_memory.h"

// Bits 4 and 5 of the equipment list give the initial video mode; 3 is
// 80 x 25 monochrome.
static constexpr uint16_t equipment_video_bits = 0x30;
static constexpr uint16_t equipment_monochrome = 0x30;

static constexpr uint16_t set_mode_function = 0x0000;   // AH = 0, AL = the mode
static constexpr uint16_t ega_information_function = 0x1200;
static constexpr uint16_t ega_information_request = 0xFF10;   // BL = 10h, BH preset to 0xFF
static constexpr uint16_t ega_information_unused_bits = 0xFEFC;

display_adapter adapter_from_answers(uint16_t equipment, uint16_t ega_bx)
{
    display_adapter kind = display_adapter::cga;
    if ((equipment & equipment_video_bits) == equipment_monochrome)
        kind = display_adapter::hercules;   // any monochrome adapter is taken for a Hercules card
    // A BIOS without EGA support leaves BX at 0xFF10, which keeps bits here.
    if ((ega_bx & ega_information_unused_bits) == 0)
        kind = display_adapter::ega_vga;   // also an EGA or VGA driving a monochrome monitor
    return kind;
}

display_adapter detect_adapter(pc_machine& machine)
{
    uint16_t equipment = bios_int11(machine);
    bios_registers registers;
    registers.ax = ega_information_function;
    registers.bx = ega_information_request;
    bios_int10(machine, registers);
    return adapter_from_answers(equipment, registers.bx);
}

void set_video_mode(pc_machine& machine, int16_t mode)
{
    if (mode == 7) {   // all 16 bits: 0x0107 goes to the BIOS as mode 7
        set_hercules_mode(machine, hercules_direction::graphics);
        return;
    }
    bios_registers registers;
    // The BIOS takes the mode in AL, the low 8 bits.
    registers.ax = static_cast<uint16_t>(set_mode_function | static_cast<uint8_t>(mode));
    bios_int10(machine, registers);
}

bool card_has_video_mode(const pc_machine& machine, int16_t mode)
{
    if (mode == 7)
        return machine.card == card_kind::hercules;
    if (mode == 3)
        return true;
    return bios_has_mode(machine, static_cast<uint8_t>(mode));
}

struct hercules_setting {
    uint8_t bios_mode;   // stored at 0040:0049
    uint8_t mode_control;
    const uint8_t* crtc;
    uint16_t fill_word;
    uint16_t fill_words;
};

// Graphics clears the whole first page of 32 KB; text fills 16 KB with
// spaces of attribute 07h.
static constexpr hercules_setting hercules_settings[] = {
    {6, hercules_mode_graphics | hercules_mode_video_enable, hercules_graphics_crtc, 0x0000, 16384},
    {7, hercules_mode_blink | hercules_mode_video_enable, hercules_text_crtc, 0x0720, 8192},
};

void set_hercules_mode(pc_machine& machine, hercules_direction direction)
{
    const hercules_setting& setting = hercules_settings[static_cast<int>(direction)];
    bios_data_write(machine, bios_video_mode_offset, setting.bios_mode);
    port_out(machine, hercules_mode_control_port, setting.mode_control);
    // Graphics allowed, the second page off.
    port_out(machine, hercules_config_port, hercules_config_allow_graphics);
    for (uint8_t r = 0; r < hercules_crtc_table_size; ++r) {
        port_out(machine, hercules_crtc_index_port, r);
        port_out(machine, hercules_crtc_data_port, setting.crtc[r]);
    }
    video_fill16(machine, segment_b000, 0, setting.fill_word, setting.fill_words);
    port_out(machine, hercules_mode_control_port,
             static_cast<uint8_t>(setting.mode_control | hercules_mode_video_enable));
}
