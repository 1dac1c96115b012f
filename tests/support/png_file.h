// Reading a PNG file back through libpng, as 8-bit RGB, so that tests can
// compare a written picture with the frame or the pixels they expect.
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
