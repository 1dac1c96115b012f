// The character generator of the colour cards and the monochrome card: 256
// glyphs of 8 x 16 pixels in code page 437 order, read at the first use from
// the PC console font of Debian's console-data package.
#pragma once

#include <cstdint>

inline constexpr unsigned glyph_rows = 16;

// The 16 rows of a glyph, bit 7 the leftmost pixel; null when the font could
// not be read (said once on standard error).
const uint8_t* font_glyph(uint8_t character);

// For tests: read the font from another file at the next use; null goes
// back to the console-data font.
void font_use_file(const char* path);
