// The decoder of "-lh2-" (decoder/lh2_format.h): a value holding its
// window, its two adaptive trees and its bit reader, fed by a byte source,
// so that it decodes from a file or from memory, and two members at once.
// It has the face of every method's decoder (decoder/member_decoder.h).
//
// The code tree is the -lh1- model with 286 symbols. The position tree is
// small and grows, and its root is never counted, so it is kept here in
// the order the format states it: slot 0 the root, frequencies not rising
// with the slot, the children of a slot after it.
#pragma once

#include <cstdint>

#include "decoder/huffman_model.h"
#include "decoder/lh2_format.h"
#include "decoder/bit_reader.h"
#include "decoder/decode_step.h"

using lh2_code_model = adaptive_model<lh2_code_symbols>;

// A slot holds a leaf (lh2_leaf_flag and its h) or the child index c of an
// internal node: bit 0 leads to slot c, bit 1 to slot c - 1.
inline constexpr uint16_t lh2_leaf_flag = 0x100;

struct lh2_position_tree {
    // Frequencies stay below 32,768 + the root's: the counter that rebuilds
    // the tree counts every increment.
    uint16_t frequency[lh2_position_slots]{};
    uint16_t content[lh2_position_slots]{};
    uint8_t parent[lh2_position_slots]{};
    uint8_t leaf_slot[lh2_position_leaves]{};
    uint16_t leaves = 1;  // K
    uint16_t counter = 0;  // C: updates since the start or the last rebuild, from the root's frequency
};

// One leaf, h = 0, which is the root and takes no bits.
void lh2_position_reset(lh2_position_tree& tree);
// Adds the leaves that the output so far, before a match, calls for.
void lh2_position_grow(lh2_position_tree& tree, uint64_t output);
// Counts one occurrence of h, rebuilding the tree first when the counter is full.
void lh2_position_update(lh2_position_tree& tree, unsigned h);
// The code of h in the tree as it stands (for the tests' -lh2- stream writer,
// tests/support/rare_streams.h).
symbol_code lh2_position_code(const lh2_position_tree& tree, unsigned h);

struct lh2_decoder {
    bit_reader input;
    uint64_t original_size = 0;
    uint64_t produced = 0;
    decode_status status = decode_status::complete;
    uint32_t write = 0;           // where the next byte goes in the ring
    uint32_t copy_distance = 0;   // a match in progress
    uint32_t copy_left = 0;
    lh2_code_model codes{};
    lh2_position_tree positions{};
    uint8_t ring[lh2_window];   // spaces at the start, filled then
};

void lh2_start(lh2_decoder& decoder, byte_source& source, uint64_t original_size);

// The member's next bytes in the ring: up to the ring's end, or those of
// one more literal or match; nothing once the member is over.
decode_step lh2_produce(lh2_decoder& decoder, decode_amount amount);

// The input offset one past the byte that holds the last bit used, where
// the source is left. Nothing is read ahead of the bytes made, so the last
// step's unused bytes change nothing.
uint64_t lh2_finish(lh2_decoder& decoder, uint32_t unused);
