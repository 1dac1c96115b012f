#include "pc/font.h"

#include <dlfcn.h>
#include <zlib.h>

#include <cstdio>
#include <string>

// PSF1: a 4-byte header, then the glyphs, then (mode bit 1) a Unicode table
// that is not needed here. Mode bit 0 would mean 512 glyphs; the first 256
// are then still the code page's.
struct psf1_header {
    uint8_t magic[2];   // 36h 04h
    uint8_t mode;
    uint8_t glyph_bytes;   // bytes per glyph, one per row: 16
};
static_assert(sizeof(psf1_header) == 4);

// zlib is loaded when the font is first read, so that a run that shows no
// picture does not map it.
#define KAVREL_TEXT(x) #x
#define KAVREL_NUMBER(x) KAVREL_TEXT(x)
static constexpr char zlib_name[] = "libz.so." KAVREL_NUMBER(ZLIB_VER_MAJOR);

struct zlib_functions {
    decltype(&gzopen) open;
    decltype(&gzread) read;
    decltype(&gzclose) close;
};

static bool load_zlib(zlib_functions& zlib, std::string& reason)
{
    void* library = dlopen(zlib_name, RTLD_NOW | RTLD_LOCAL);
    if (library) {
        zlib.open = reinterpret_cast<decltype(&gzopen)>(dlsym(library, "gzopen"));
        zlib.read = reinterpret_cast<decltype(&gzread)>(dlsym(library, "gzread"));
        zlib.close = reinterpret_cast<decltype(&gzclose)>(dlsym(library, "gzclose"));
    }
    if (!library || !zlib.open || !zlib.read || !zlib.close) {
        reason = "zlib cannot be loaded";
        return false;
    }
    return true;
}

static bool read_font(const char* path, uint8_t (&glyphs)[font_glyphs][glyph_rows], std::string& reason)
{
    zlib_functions zlib;
    if (!load_zlib(zlib, reason))
        return false;
    gzFile file = zlib.open(path, "rb");
    if (!file) {
        reason = "cannot open it";
        return false;
    }
    psf1_header header{};
    bool ok = zlib.read(file, &header, sizeof header) == sizeof header && header.magic[0] == 0x36 &&
              header.magic[1] == 0x04 && header.glyph_bytes == glyph_rows;
    if (!ok)
        reason = "not a PSF1 font of 8 x 16 glyphs";
    else if (zlib.read(file, glyphs, sizeof glyphs) != static_cast<int>(sizeof glyphs)) {
        reason = "it ends before its 256th glyph";
        ok = false;
    }
    zlib.close(file);
    return ok;
}

const uint8_t* font_glyph(font_state& font, uint8_t character)
{
    if (!font.tried) {
        font.tried = true;
        std::string reason;
        font.loaded = read_font(font.path.c_str(), font.glyphs, reason);
        if (!font.loaded)
            std::fprintf(stderr,
                         "kavrel: cannot read the PC font %s (Debian package console-data): %s; text shows "
                         "no characters\n",
                         font.path.c_str(), reason.c_str());
    }
    return font.loaded ? font.glyphs[character] : nullptr;
}

void font_use_file(font_state& font, const char* path)
{
    font.path = path ? path : console_font_path;
    font.tried = font.loaded = false;
}
