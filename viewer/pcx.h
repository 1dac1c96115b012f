// The parts of the PCX branch that tests drive on their own: the choice of
// mode and layout, the line addresses and the run writer.
#pragma once

#include "viewer/display.h"
#include "viewer/picture_formats.h"
#include "pc/video_mode.h"

#include <cstdint>

struct pc_machine;

// A picture goes into the planar, the CGA or the Hercules layout; the
// others draw as the planar one.
using screen_layout = video_layout;

struct pcx_mode_choice {
    int16_t mode;
    screen_layout layout;
    uint16_t row_bytes;   // bytes of one pixel row in video memory
    int16_t lines;        // lines drawn at most
};

// From the header's size, plane and resolution fields; every PCX picture on
// a Hercules card is Hercules graphics of 348 lines.
pcx_mode_choice choose_pcx_mode(const pcx_header& header, display_adapter adapter);

// Where a pass of `line` starts. The Hercules bank of the line is
// `hercules_bank`, which the first pass of every line then moves on to the
// next bank.
uint16_t pcx_line_address(const pcx_mode_choice& choice, int16_t line, uint8_t plane_bits,
                          uint16_t& hercules_bank);

// Writes `count` copies of `value` from `offset` on in the layout's way and
// returns the offset after them. In the planar layout `value` is the bit
// mask of the pixels set: they take `plane_bits` as their colour, replacing
// (combine_function 0x00) or ORed into (0x10) what the planes held.
uint16_t write_pixel_run(pc_machine& machine, uint16_t offset, uint8_t value, uint8_t count,
                         uint8_t plane_bits, uint8_t combine_function, screen_layout layout);
