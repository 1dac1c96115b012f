// Longest earlier matches in a text, found through hash chains over the last
// 4,096 positions, for the LZSS coder of the packer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/lh1_format.h"

inline constexpr std::size_t match_window_bytes = window_size;
inline constexpr uint16_t min_match_bytes = min_match_length;
inline constexpr uint16_t max_match_bytes = max_match_length;

struct match {
    uint16_t length;     // 0 (none) or 3 to 60
    uint16_t distance;   // 1 to 4096 bytes back
};

// Starts a text of `size` bytes whose first `data_start` bytes are the window
// contents the coded data may refer to but are not coded themselves; those
// are entered into the chains at once. The text must outlive the search.
void match_finder_start(const uint8_t* text, std::size_t size, std::size_t data_start);

// The longest match for the bytes at `position` among the positions entered
// so far, then enters `position` itself. Positions are given in increasing
// order, each at most once, through this call or insert_position.
match longest_match(std::size_t position);

// Enters `position` without searching (the inside of a match just coded).
void insert_position(std::size_t position);
