/*
 * Unpacks a PSF1 font through zlib, then splits it into glyph rows and one list of characters per
 * glyph.
 */
#include "tests/support/psf_font.h"

#include <zlib.h>

bool read_psf1(const char* path, psf_font& font)
{
    gzFile file = gzopen(path, "rb");
    if (!file)
        return false;
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    for (int got; (got = gzread(file, chunk, sizeof chunk)) > 0;)
        data.insert(data.end(), chunk, chunk + got);
    gzclose(file);
    // PSF1: magic 36 04, mode (bit 1: a Unicode table follows), glyph height.
    if (data.size() < 4 + 256 * 16 || data[0] != 0x36 || data[1] != 0x04 || !(data[2] & 0x02) || data[3] != 16)
        return false;
    font.glyphs.assign(data.begin() + 4, data.begin() + 4 + 256 * 16);
    font.unicode.assign(1, {});
    for (std::size_t at = 4 + 256 * 16; at + 1 < data.size() && font.unicode.size() <= 256; at += 2) {
        char32_t value = data[at] | data[at + 1] << 8;
        // 0xFFFF closes a glyph's list and opens the next; 0xFFFE is dropped, and the characters
        // after it join the list singly.
        if (value == 0xFFFF)
            font.unicode.emplace_back();
        else if (value != 0xFFFE)
            font.unicode.back().push_back(value);
    }
    // The 256th end mark has opened a list too many; without this the count would be 257.
    font.unicode.pop_back();
    return font.unicode.size() == 256;
}
