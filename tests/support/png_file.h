// Reading a PNG file back through libpng, as 8-bit RGB, so that tests can
// compare a written picture with the frame or the pixels they expect; and
// writing one the plain way, as 8-bit RGB, to compare a file with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgb_image {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgb;   // width * height triples, rows top down
    bool operator==(const rgb_image&) const = default;
};

// False when the file is missing or no PNG; any colour type is converted to
// 8-bit RGB.
bool read_png(const std::string& path, rgb_image& image);

// Writes `image` as an 8-bit RGB PNG; false on failure.
bool write_rgb_png(const std::string& path, const rgb_image& image);

// The layout of the pixels as the file's IHDR chunk gives it.
struct png_layout {
    unsigned bit_depth = 0;
    unsigned colour_type = 0;   // 2 RGB, 3 palette
    unsigned palette_entries = 0;   // the PLTE chunk's colours; 0 without one
    bool operator==(const png_layout&) const = default;
};

// False when the file is missing or does not start as a PNG does.
bool read_png_layout(const std::string& path, png_layout& layout);
