// PCX pictures for the tests: written by netpbm's ppmtopcx, read back by its
// pcxtoppm (an independent PCX reader and writer, which know nothing of this
// project's), or built here byte by byte for the layouts ppmtopcx does not
// write.
#pragma once

#include "tests/support/png_file.h"
#include "tests/support/scratch.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* ppmtopcx_path = "/usr/bin/ppmtopcx";
inline constexpr const char* pcxtoppm_path = "/usr/bin/pcxtoppm";

// True when either program is missing; the tests that need them skip.
bool netpbm_missing();

// A P6 file of the pixels given as 0xRRGGBB, rows top down.
void write_ppm(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

// The picture as ppmtopcx writes it with `options`, made in `dir`.
bytes ppmtopcx(const std::string& dir, int width, int height, const std::vector<uint32_t>& pixels,
               const std::vector<std::string>& options);

// The picture pcxtoppm reads from `pcx`, made in `dir`; empty when it
// fails (the test has failed then).
rgb_image pcxtoppm(const std::string& dir, const bytes& pcx);

// A PCX header by hand: run-length coded, the resolution 75 by 75, the
// palette type 1, the rest as given.
struct pcx_fields {
    uint8_t version = 5;
    uint8_t bits = 1;   // per pixel, per plane
    int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    uint8_t planes = 1;
    uint16_t line_bytes = 0;   // per plane
    bytes palette;             // up to 48 bytes; the rest stays 0
};
bytes pcx_header_bytes(const pcx_fields& fields);

// The lines (a row per plane each) in runs of up to 63 copies, each line
// coded on its own; with `across_lines`, the runs go on over the ends of
// the lines and planes, which some writers do and readers accept.
bytes pcx_run_code(const std::vector<bytes>& lines, bool across_lines = false);
