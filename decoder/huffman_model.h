// The adaptive Huffman model of the 314 symbols: 256 literal bytes and the
// 58 match lengths 3 to 60 (symbols 256 to 313).
#pragma once

#include <cstdint>

#include "decoder/lh1_format.h"

// The first 6 bits of a code are looked up in one step (see `walk`).
inline constexpr unsigned walk_bits = 6;
inline constexpr unsigned walk_used_shift = 10;   // child entries are below 1024

// A fresh tree is flat: all 314 leaves weigh 1, and the first symbols of a
// member exchange nodes within 6 levels of the root at nearly every step,
// each exchange there patching the walk table. So a member starts with a
// table of only 3 levels (the rest of a code is walked bit by bit), which
// has few positions to patch. The table takes its 6 levels when the
// decoder finds the root at grown_up_weight or more between two stretches
// of symbols (model_grow_up), or when the tree is rebuilt.
inline constexpr unsigned early_walk_bits = 3;
inline constexpr uint16_t grown_up_weight = symbol_count + 4096;

// The tree as tables. Nodes are positions 0 to 626, in order of
// non-decreasing weight; the root stays at 626. The tables lie in one block,
// so that the update's loop reaches them all from one register.
struct huffman_model {
    // 628 weights: entry 627, above the root, is a sentinel that weighs nothing.
    uint16_t weight[node_count + 1];
    // An internal node's children sit side by side, the first at the lower
    // position; an entry of 627 or more marks a leaf and holds 627 + its symbol.
    uint16_t child[node_count];
    // Entries 0 to 626: the parent of each position (the root's is 0);
    // entry 627 + s: the position of the leaf of symbol s.
    uint16_t parent[node_count + symbol_count];
    // For each value of a code's first 6 bits, the child entry the walk
    // reaches within walk_depth levels (a leaf, or the pair to go on from)
    // and, above walk_used_shift, the bits it took. Patched whenever an
    // exchange changes a position it passes, rebuilt with the tree.
    uint16_t walk[1u << walk_bits];
    // 1 for every position within walk_depth levels of the root, and for
    // some deeper ones that were once: an exchange of two positions without
    // the mark leaves the walk table as it is. A stale mark is cleared when
    // its exchange finds it deep.
    uint8_t near_root[node_count];
    uint8_t walk_depth;   // early_walk_bits, walk_bits from the first rebuild on
};

// A fresh tree, as at the start of every member: a copy of one made once.
void model_reset(huffman_model& model);

// The symbol whose code starts at the top bit of `bits` (at least 24 valid
// bits: no code is longer than 21), and the length of its code. The model
// is not changed.
int16_t model_walk(const huffman_model& model, uint64_t bits, unsigned& length);

// Counts one occurrence of the symbol, rebuilding the tree first when the
// root has reached the weight limit. The decoder calls it after each symbol;
// an encoder calls it after writing each symbol so that both trees change in
// step.
void model_update(huffman_model& model, int16_t symbol);

// The same, for a caller that knows the tree's age for a stretch of
// symbols. A grown node moves past the nodes of its old weight: in a young
// tree (its walk table still the early one) hundreds of
// nodes may share a weight and their end is searched for; later a few do
// and it is scanned for. Both give the same tree at any age, and the walk
// table stays true to it; each is only faster at its own age.
enum class model_age : uint8_t { young, grown };

inline model_age model_age_of(const huffman_model& model)
{
    return model.walk_depth == walk_bits ? model_age::grown : model_age::young;
}

template <model_age age>
void model_update(huffman_model& model, int16_t symbol);

// A young tree whose root weighs grown_up_weight or more takes its full
// walk table and is grown from then on; any other tree stays as it is.
void model_grow_up(huffman_model& model);

// The symbol's code in the tree as it stands: the code's bits in the low
// `length` bits of the result, the first bit to send most significant.
struct symbol_code {
    uint32_t bits;
    int16_t length;
};
symbol_code model_symbol_code(const huffman_model& model, int16_t symbol);
