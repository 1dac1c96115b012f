// The character generator of the colour cards and the monochrome card: 256
// glyphs of 8 x 16 pixels in code page 437 order, read at the first use from
// the PC console font of Debian's console-data package.
#pragma once

#include <cstdint>
#include <string>

inline constexpr unsigned glyph_rows = 16;
inline constexpr unsigned font_glyphs = 256;
inline constexpr const char* console_font_path = "/usr/share/consolefonts/default8x16.psf.gz";

struct font_state {
    std::string path = console_font_path;
    bool tried = false;
    bool loaded = false;
    uint8_t glyphs[font_glyphs][glyph_rows] = {};
};

// The 16 rows of a glyph, bit 7 the leftmost pixel; null when the font could
// not be read (said once on standard error).
const uint8_t* font_glyph(font_state& font, uint8_t character);

// For tests: read the font from another file at the next use; null goes
// back to the console-data font.
void font_use_file(font_state& font, const char* path);
