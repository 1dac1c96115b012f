// The emulated card's current state as the monitor showed it: an RGB image
// at the mode's own resolution and, in the text modes, the character cells.
#pragma once

#include <cstdint>
#include <vector>

struct pc_machine;

// One character cell of a text mode, in the colours the card gives it. A
// blinking character is shown in its foreground colour, as on a still image.
struct text_cell {
    uint8_t character = 0;        // code page 437
    uint8_t foreground[3] = {};   // RGB
    uint8_t background[3] = {};
    bool underline = false;       // the monochrome underline attribute
};

// A rendered screen. In a text mode the cells are there too, so that a
// terminal can print the text as text.
struct screen_frame {
    uint16_t width = 0;   // pixels
    uint16_t height = 0;
    const uint8_t* rgb = nullptr;   // width * height RGB triples, rows top down
    uint16_t columns = 0;           // text modes: 80 x 25; 0 in graphics modes
    uint16_t rows = 0;
    const text_cell* cells = nullptr;   // columns * rows, row by row
};

// The frame the renderer last made and the memory it points at.
struct renderer_state {
    std::vector<uint8_t> pixels;
    std::vector<text_cell> cells;
    screen_frame frame;
};

// Renders the machine's current mode, registers and video memory. The frame
// and what it points at stay valid until the next call on that machine.
const screen_frame& render_screen(pc_machine& machine);
