// The two picture formats the viewer reads, as they lie at the start of a
// member. Numbers of more than one byte are little-endian; they are held as
// byte pairs so that the layouts have no padding and read alike on any host,
// and read and written with load_le16 and store_le16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/little_endian.h"

// A BLOAD memory image: a 7-byte header, then the bytes that were in memory.
// The load offset of the header is not an address here: pictures always
// begin at offset 0 of their segment, and its low byte names the video mode.
inline constexpr uint8_t bload_marker = 0xFD;

struct bload_header {
    uint8_t marker;        // 0xFD
    uint8_t segment[2];    // where the bytes go; chooses the mode
    uint8_t offset_low;    // 0: mode from segment and length; n: mode n - 1
    uint8_t offset_high;   // not used
    uint8_t length[2];     // below 5000 (with offset_low 0): a text screen
};
static_assert(sizeof(bload_header) == 7);
static_assert(offsetof(bload_header, length) == 5);

// A PCX picture: a 128-byte header, then run-length coded lines, each line
// one row of bytes per plane.
inline constexpr uint8_t pcx_manufacturer = 10;

struct pcx_header {
    uint8_t manufacturer;               // 10
    uint8_t version;                    // not used
    uint8_t encoding;                   // not used: the data is always run-length coded
    uint8_t bits_per_pixel;             // per plane
    uint8_t x_min[2];                   // not used: pictures start at 0, 0
    uint8_t y_min[2];                   // not used
    uint8_t x_max[2];                   // signed
    uint8_t y_max[2];                   // signed; the picture has y_max + 1 lines
    uint8_t horizontal_resolution[2];   // signed; counts as width when greater
    uint8_t vertical_resolution[2];     // signed; counts as height when greater
    uint8_t palette[48];                // not used: the mode's own colours show
    uint8_t reserved;
    uint8_t planes;
    uint8_t bytes_per_line[2];          // per plane; only the low byte is used
    uint8_t filler[60];                 // palette type and padding
};
static_assert(sizeof(pcx_header) == 128);
static_assert(offsetof(pcx_header, horizontal_resolution) == 12);
static_assert(offsetof(pcx_header, planes) == 65);
static_assert(offsetof(pcx_header, bytes_per_line) == 66);
