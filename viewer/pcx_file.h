// A PCX picture as its file describes it, whatever card shows it: its own
// size, depth and palette. This is the file's view (KAVREL_VIEW=file); the
// card's view draws the same member into the emulated card (viewer/pcx.h).
// The code here only reads the member's bytes and builds RGB pixels.
#pragma once

#include "viewer/picture_formats.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest picture the file's view builds. No PCX of the years these
// archives come from is near it, and it keeps a header that lies about its
// size from asking for gigabytes.
inline constexpr int32_t pcx_file_largest_side = 16384;
inline constexpr int64_t pcx_file_largest_area = int64_t(1) << 24;   // pixels
// Nor more bytes of lines (planes x bytes per line x lines) than the largest
// 24-bit picture and some padding: a header that claims lines of thousands
// of bytes for a few pixels would have the whole member read otherwise.
inline constexpr uint64_t pcx_file_largest_line_bytes = uint64_t(4) << 24;

// The problem of a member that ends inside its 128-byte header.
inline constexpr const char* pcx_file_header_cut_short = "the header is cut short";

// What the file's view makes of a member. `problem` says why it cannot
// show it (one phrase, for a message); when it is empty, `rgb` holds the
// picture.
struct pcx_file_picture {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> rgb;   // width * height triples, rows top down
    std::string problem;
};

// The header alone, before the member is read whole: empty when the file's
// view knows its layout and size, else why not.
std::string pcx_file_header_problem(const pcx_header& header);

// The most member bytes, header included, that a picture with this header
// can use: every run byte written as a pair, then the 256-colour palette.
// Bytes past it are never needed.
uint64_t pcx_file_byte_limit(const pcx_header& header);

// The picture from the member's bytes, header included. A member that ends
// inside the picture data leaves the remaining lines black.
pcx_file_picture decode_pcx_file(std::span<const uint8_t> member);
