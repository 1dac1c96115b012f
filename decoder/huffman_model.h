// The adaptive Huffman model: a tree of `symbols` leaves whose codes change
// with every symbol counted. -lh1- uses it with its 314 symbols (256
// literal bytes and the 58 match lengths 3 to 60, symbols 256 to 313);
// other methods with their own counts, under the same rules.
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
inline constexpr uint16_t grown_up_extra_weight = 4096;

// The tree as tables. Nodes are positions 0 to nodes - 1 (626 for -lh1-), in
// order of non-decreasing weight; the root stays at the top. The tables lie
// in one block, so that the update's loop reaches them all from one register.
template <int16_t symbol_total>
struct adaptive_model {
    static constexpr int16_t symbols = symbol_total;
    static constexpr uint16_t nodes = 2 * symbol_total - 1;
    static constexpr uint16_t root = nodes - 1;
    static constexpr uint16_t grown_up_weight = symbol_total + grown_up_extra_weight;
    static_assert(nodes + symbols <= 1u << walk_used_shift, "child entries fit below the walk's bit count");

    // nodes + 1 weights: the entry above the root is a sentinel that weighs nothing.
    uint16_t weight[nodes + 1];
    // An internal node's children sit side by side, the first at the lower
    // position; an entry of `nodes` or more marks a leaf and holds nodes + its symbol.
    uint16_t child[nodes];
    // Entries below `nodes`: the parent of each position (the root's is 0);
    // entry nodes + s: the position of the leaf of symbol s.
    uint16_t parent[nodes + symbols];
    // For each value of a code's first 6 bits, the child entry the walk
    // reaches within walk_depth levels (a leaf, or the pair to go on from)
    // and, above walk_used_shift, the bits it took. Patched whenever an
    // exchange changes a position it passes, rebuilt with the tree.
    uint16_t walk[1u << walk_bits];
    // 1 for every position within walk_depth levels of the root, and for
    // some deeper ones that were once: an exchange of two positions without
    // the mark leaves the walk table as it is. A stale mark is cleared when
    // its exchange finds it deep.
    uint8_t near_root[nodes];
    uint8_t walk_depth;   // early_walk_bits, walk_bits from the first rebuild on
};

// The -lh1- model.
using huffman_model = adaptive_model<symbol_count>;
static_assert(huffman_model::nodes == node_count && huffman_model::root == root_node);
inline constexpr uint16_t grown_up_weight = huffman_model::grown_up_weight;

// A fresh tree, as at the start of every member: a copy of one made once.
template <int16_t symbols>
void model_reset(adaptive_model<symbols>& model);

// The symbol whose code starts at the top bit of `bits` (at least 24 valid
// bits: no code is longer than 21), and the length of its code. The model
// is not changed.
template <int16_t symbols>
int16_t model_walk(const adaptive_model<symbols>& model, uint64_t bits, unsigned& length);

// Counts one occurrence of the symbol, rebuilding the tree first when the
// root has reached the weight limit. The decoder calls it after each symbol;
// an encoder calls it after writing each symbol so that both trees change in
// step.
template <int16_t symbols>
void model_update(adaptive_model<symbols>& model, int16_t symbol);

// The same, for a caller that knows the tree's age for a stretch of
// symbols. A grown node moves past the nodes of its old weight: in a young
// tree (its walk table still the early one) hundreds of
// nodes may share a weight and their end is searched for; later a few do
// and it is scanned for. Both give the same tree at any age, and the walk
// table stays true to it; each is only faster at its own age.
enum class model_age : uint8_t { young, grown };

template <int16_t symbols>
inline model_age model_age_of(const adaptive_model<symbols>& model)
{
    return model.walk_depth == walk_bits ? model_age::grown : model_age::young;
}

template <model_age age, int16_t symbols>
void model_update(adaptive_model<symbols>& model, int16_t symbol);

// A young tree whose root weighs grown_up_weight or more takes its full
// walk table and is grown from then on; any other tree stays as it is.
template <int16_t symbols>
void model_grow_up(adaptive_model<symbols>& model);

// The symbol's code in the tree as it stands: the code's bits in the low
// `length` bits of the result, the first bit to send most significant.
struct symbol_code {
    uint32_t bits;
    int16_t length;
};
template <int16_t symbols>
symbol_code model_symbol_code(const adaptive_model<symbols>& model, int16_t symbol);
