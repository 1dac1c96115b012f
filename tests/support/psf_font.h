// The PC console font of Debian's console-data, read on its own: the PC's
// character ROM in code page 437 order, with a table of the Unicode
// characters each glyph shows. An account of the characters and their
// pixels that is independent of the project's own.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr const char* console_font_path = "/usr/share/consolefonts/default8x16.psf.gz";

struct psf_font {
    std::vector<uint8_t> glyphs;                  // 256 glyphs of 16 rows, leftmost pixel in bit 7
    std::vector<std::vector<char32_t>> unicode;   // per glyph
};

// False when the file is missing or not a PSF1 font of 256 glyphs 16 rows
// high with a Unicode table.
bool read_psf1(const char* path, psf_font& font);
