// BLOAD memory images, as the BASIC of the PC wrote them with BSAVE: the
// 0xFD marker, the segment and offset the bytes came from, their length,
// then the bytes.
#pragma once

#include <cstdint>
#include <vector>

struct bload_source {
    uint16_t segment = 0xB800;
    uint16_t offset = 0;   // its low byte names the video mode (n - 1) to the viewer
    uint16_t length = 0;   // the header's length field
    std::vector<uint8_t> data;
};

std::vector<uint8_t> bload_image(const bload_source& source);
