// The adaptive Huffman model of the 314 symbols: 256 literal bytes and the
// 58 match lengths 3 to 60 (symbols 256 to 313).
#pragma once

#include <cstdint>

#include "decoder/lh1_format.h"

// A fresh tree, as at the start of every member.
void model_reset();

// Reads one symbol's code with read_bit, updates the model, returns 0 to 313.
int16_t decode_symbol();

// The symbol whose code starts at the top bit of `bits` (at least 24 valid
// bits: no code is longer than 21), and the length of its code. The model
// is not changed.
int16_t model_walk(uint64_t bits, unsigned& length);

// Counts one occurrence of the symbol, rebuilding the tree first when the
// root has reached the weight limit. The decoder calls it after each symbol;
// an encoder calls it after writing each symbol so that both trees change in
// step.
void model_update(int16_t symbol);

// The symbol's code in the tree as it stands: the code's bits in the low
// `length` bits of the result, the first bit to send most significant.
struct symbol_code {
    uint32_t bits;
    int16_t length;
};
symbol_code model_symbol_code(int16_t symbol);

// For tests only: the tree's tables as they stand (628 weights, the last the
// sentinel 0 above the root; 627 child entries; 941 parent entries).
struct model_tables_view {
    const uint16_t* node_weight;
    const uint16_t* node_child;
    const uint16_t* node_parent;
};
model_tables_view model_tables_for_test();
