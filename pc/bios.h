// The BIOS services the viewer calls: INT 10h (video), INT 11h (equipment
// list) and the byte of the BIOS data area at 0040:0049 (current video mode).
#pragma once

#include <cstdint>

struct pc_machine;

inline constexpr uint16_t bios_data_bytes = 256;   // 0040:0000 to 0040:00FF

struct bios_state {
    uint8_t data_area[bios_data_bytes] = {};
    uint8_t displayed_mode = 3;
};

struct bios_registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

// INT 10h: function 00h (AH = 0) sets the mode in AL, clearing its memory and
// resetting the card's registers; function 12h with BL = 10h answers the EGA
// information in BX on a card whose BIOS has it, and leaves BX alone on the
// others. A mode the card lacks leaves the screen as it was.
void bios_int10(pc_machine& machine, bios_registers& registers);

// Whether function 00h with `requested` in AL sets that mode on the installed
// card (a VGA takes bit 7 as the keep-memory bit), rather than leaving the
// screen as it was; the monochrome BIOS sets its text mode (7) whatever is
// asked, so it has that one only.
bool bios_has_mode(const pc_machine& machine, uint8_t requested);

// INT 11h: the equipment list word; bits 4 and 5 give the initial video
// mode (3: 80 x 25 monochrome).
uint16_t bios_int11(pc_machine& machine);

// The BIOS data area, segment 0040.
void bios_data_write(pc_machine& machine, uint16_t offset, uint8_t value);
uint8_t bios_data_read(const pc_machine& machine, uint16_t offset);

inline constexpr uint16_t bios_video_mode_offset = 0x49;   // 0040:0049

// The POST of the installed card: the equipment word, then the power-on mode
// as a mode set makes it (3 on a colour card, 7 on a monochrome one).
void bios_start(pc_machine& machine);

// The mode whose register set the colour card's BIOS loaded last: it decides
// what the monitor shows, whatever a program stored at 0040:0049.
uint8_t bios_displayed_mode(const pc_machine& machine);
