#include "decoder/huffman_model.h"

#include <cstddef>

#include "decoder/lh2_format.h"

// Nodes are positions 0 to M::nodes - 1, kept in order of non-decreasing
// weight. An internal node's children sit side by side, the first at the
// lower position; a child entry of M::nodes or more marks a leaf and holds
// M::nodes + its symbol. The root stays at M::root.
// The weight entry above the root weighs nothing: the root's
// increment always finds itself heavier than it, which is where the update's
// climb ends. No exchange ever looks that far: a node below the root never
// outgrows the root, even after its increment.
static constexpr uint16_t weight_sentinel = 0;

// The root, the sum of all leaves, never weighs more than 32768, so every
// weight and every sum of two weights fits in 16 bits unsigned.
// Positions are held in unsigned locals in the hot paths; they never wrap.
template <class M>
static constexpr bool is_leaf(unsigned child)
{
    return child >= M::nodes;
}

template <class M>
static void link_children(M& m, unsigned child, uint16_t parent)
{
    m.parent[child] = parent;
    if (!is_leaf<M>(child))
        m.parent[child + 1] = parent;
}

// The first bits of a code in one step: for each value of its first 6
// bits, the child entry that the walk reaches (a leaf, or the pair to go on
// from) and the bits it took. An entry depends on the child entries of the
// positions its walk passes, down to `depth_limit` levels; it is patched
// whenever an exchange changes one of those, and rebuilt with the tree.
// Fills the entries under position `pos`, reached by the `depth` bits of
// `code`, and marks the positions on the way.
template <unsigned depth_limit, class M>
static constexpr void fill_walk(M& m, unsigned pos, unsigned code, unsigned depth)
{
    m.near_root[pos] = 1;
    unsigned n = m.child[pos];
    if (is_leaf<M>(n) || depth == depth_limit) {
        unsigned first = code << (walk_bits - depth);
        for (unsigned e = first; e < first + (1u << (walk_bits - depth)); ++e)
            m.walk[e] = uint16_t(n | depth << walk_used_shift);
        return;
    }
    fill_walk<depth_limit>(m, n, code * 2, depth + 1);
    fill_walk<depth_limit>(m, n + 1, code * 2 + 1, depth + 1);
}

template <unsigned depth_limit, class M>
static constexpr void rebuild_walk_table(M& m)
{
    for (uint8_t& mark : m.near_root)
        mark = 0;
    m.walk_depth = depth_limit;
    unsigned n = m.child[M::root];
    fill_walk<depth_limit>(m, n, 0, 1);
    fill_walk<depth_limit>(m, n + 1, 1, 1);
}

// The subtree at `pos` has changed: its code, found on the way up, tells
// which entries to fill again when it lies within the table's levels.
template <unsigned depth_limit, class M>
static void patch_walk(M& m, unsigned pos)
{
    unsigned code = 0, depth = 0;
    for (unsigned x = pos; x != M::root; ++depth) {
        if (depth == depth_limit) {
            m.near_root[pos] = 0;
            return;
        }
        unsigned parent = m.parent[x];
        code |= (x - m.child[parent]) << depth;
        x = parent;
    }
    fill_walk<depth_limit>(m, pos, code, depth);
}

// Each new node pairs the next two nodes from the bottom, so the leaves are
// paired two by two and the pairs again until the root.
template <class M>
static constexpr M fresh_model()
{
    M m{};
    for (uint16_t s = 0; s < M::symbols; ++s) {
        m.weight[s] = 1;
        m.child[s] = uint16_t(M::nodes + s);
        m.parent[M::nodes + s] = s;
    }
    uint16_t i = 0;
    for (uint16_t j = M::symbols; j < M::nodes; ++j, i += 2) {
        m.weight[j] = uint16_t(m.weight[i] + m.weight[i + 1]);
        m.child[j] = i;
        m.parent[i] = m.parent[i + 1] = j;
    }
    m.weight[M::nodes] = weight_sentinel;
    m.parent[M::root] = 0;
    rebuild_walk_table<early_walk_bits>(m);
    return m;
}

// Built by the compiler: a member's start costs one copy of some 5 KB.
template <class M>
static constexpr M start_model = fresh_model<M>();

template <int16_t symbols>
void model_reset(adaptive_model<symbols>& m)
{
    m = start_model<adaptive_model<symbols>>;
}

// Halves the leaf weights (rounding up, so no leaf drops to 0) and builds the
// tree again from them, bottom up. Kept out of line: it runs once in some
// 16,000 updates and would otherwise weigh on every one of them.
//
// Each new node pairs the next two positions from the bottom and goes after
// every node of its weight or less, so among equal weights it comes last.
// The new nodes' weights never decrease, so the tree is the merge of two
// sorted queues, the leaves and the new nodes, a leaf first on equal weights;
// a new node's place is always above the pair it joins, so its weight is
// known by the time the merge reaches it.
template <class M>
[[gnu::noinline]] static void model_rebuild(M& m)
{
    // The leaves, taken in position order, are already sorted by weight.
    uint16_t leaf_weight[M::symbols];
    uint16_t leaf_child[M::symbols];
    unsigned leaves = 0;
    for (unsigned i = 0; i < M::nodes; ++i) {
        if (is_leaf<M>(m.child[i])) {
            leaf_weight[leaves] = uint16_t((m.weight[i] + 1) / 2);
            leaf_child[leaves] = m.child[i];
            ++leaves;
        }
    }
    unsigned next_leaf = 0, next_pair = 0;
    for (unsigned p = 0; p < M::nodes; ++p) {
        bool pair_ready = 2 * next_pair + 1 < p;
        uint16_t f = pair_ready ? uint16_t(m.weight[2 * next_pair] + m.weight[2 * next_pair + 1]) : 0;
        if (next_leaf < leaves && (!pair_ready || leaf_weight[next_leaf] <= f)) {
            m.weight[p] = leaf_weight[next_leaf];
            m.child[p] = leaf_child[next_leaf];
            ++next_leaf;
        } else {
            m.weight[p] = f;
            m.child[p] = uint16_t(2 * next_pair);
            ++next_pair;
        }
    }
    for (uint16_t n = 0; n < M::nodes; ++n)
        link_children(m, m.child[n], n);
    rebuild_walk_table<walk_bits>(m);
}

// Positions n and l have just been exchanged, one of them marked near the
// root. A grown tree's table is always the full one; a young tree's may
// still be the early one.
template <model_age age, class M>
[[gnu::noinline]] static void patch_walk_pair(M& m, unsigned n, unsigned l)
{
    if (age == model_age::young && m.walk_depth != walk_bits) {
        if (m.near_root[n])
            patch_walk<early_walk_bits>(m, n);
        if (m.near_root[l])
            patch_walk<early_walk_bits>(m, l);
        return;
    }
    if (m.near_root[n])
        patch_walk<walk_bits>(m, n);
    if (m.near_root[l])
        patch_walk<walk_bits>(m, l);
}

// Swaps the subtrees hanging at positions n and l; each position keeps its
// own parent. The node at n has just grown to weight k.
template <class M>
static void exchange(M& m, unsigned n, unsigned l, uint16_t k)
{
    m.weight[n] = m.weight[l];
    m.weight[l] = k;
    unsigned i = m.child[n];
    unsigned j = m.child[l];
    link_children(m, i, l);
    link_children(m, j, n);
    m.child[l] = i;
    m.child[n] = j;
}

// The last position from `from` on whose weight is below k, the weight at
// `from` being below it and the root's not (so neither loop passes the
// root). Mostly it is `from` or the next one: a plain scan.
template <class M>
static unsigned scan_last_below(const M& m, unsigned from, uint16_t k)
{
    const uint16_t* upper = &m.weight[from];
    while (upper[1] < k)
        ++upper;
    return unsigned(upper - m.weight);
}

// The same in a young tree, where a weight is shared by up to 300
// positions: past the first two, steps that double, then halving of the
// last one.
template <class M>
static unsigned search_last_below(const M& m, unsigned from, uint16_t k)
{
    if (m.weight[from + 1] >= k)
        return from;
    if (m.weight[from + 2] >= k)
        return from + 1;
    unsigned below = from + 2, above = M::root;   // weight[below] < k <= weight[above]
    for (unsigned step = 1; below + step < above; step *= 2) {
        if (m.weight[below + step] >= k) {
            above = below + step;
            break;
        }
        below += step;
    }
    while (above - below > 1) {
        unsigned middle = (below + above) / 2;
        if (m.weight[middle] < k)
            below = middle;
        else
            above = middle;
    }
    return below;
}

// The node at n has just grown to weight k, past its upper neighbour: it
// moves past all nodes of its old weight, to the last of them, and that
// position is returned. Out of line, so that the update's loop stays short.
template <model_age age, class M>
[[gnu::noinline]] static unsigned move_up(M& m, unsigned n)
{
    uint16_t k = m.weight[n];
    unsigned l = age == model_age::young ? search_last_below(m, n + 1, k) : scan_last_below(m, n + 1, k);
    exchange(m, n, l, k);
    if (m.near_root[n] | m.near_root[l]) [[unlikely]]
        patch_walk_pair<age>(m, n, l);
    return l;
}

template <model_age age, int16_t symbols>
void model_update(adaptive_model<symbols>& m, int16_t symbol)
{
    using M = adaptive_model<symbols>;
    if (m.weight[M::root] == weight_limit)
        model_rebuild(m);
    // Indexes as wide as a pointer, so that n + 1 is an address offset.
    std::size_t n = m.parent[M::nodes + symbol];
    for (;;) {
        uint16_t k = ++m.weight[n];
        // Only a strictly heavier node breaks the order; the root always
        // seems to, and ends the climb.
        if (k > m.weight[n + 1]) [[unlikely]] {
            if (n == M::root)
                break;
            n = move_up<age>(m, n);
        }
        n = m.parent[n];
    }
}

template <int16_t symbols>
void model_update(adaptive_model<symbols>& m, int16_t symbol)
{
    if (model_age_of(m) == model_age::young)
        model_update<model_age::young>(m, symbol);
    else
        model_update<model_age::grown>(m, symbol);
}

template <int16_t symbols>
void model_grow_up(adaptive_model<symbols>& m)
{
    using M = adaptive_model<symbols>;
    if (m.walk_depth != walk_bits && m.weight[M::root] >= M::grown_up_weight)
        rebuild_walk_table<walk_bits>(m);
}

template <int16_t symbols>
int16_t model_walk(const adaptive_model<symbols>& m, uint64_t bits, unsigned& length)
{
    using M = adaptive_model<symbols>;
    unsigned entry = m.walk[bits >> (64 - walk_bits)];
    std::size_t n = entry & ((1u << walk_used_shift) - 1);
    unsigned used = entry >> walk_used_shift;
    if (!is_leaf<M>(n)) {
        bits <<= used;
        do {
            n = m.child[n + std::size_t(bits >> 63)];
            bits <<= 1;
            ++used;
        } while (!is_leaf<M>(n));
    }
    length = used;
    return int16_t(n - M::nodes);
}

// A tree whose root weighs at most 32768 is never deeper than about 23
// levels, so a code always fits in 32 bits.
template <int16_t symbols>
symbol_code model_symbol_code(const adaptive_model<symbols>& m, int16_t symbol)
{
    using M = adaptive_model<symbols>;
    symbol_code code{0, 0};
    uint16_t n = m.parent[M::nodes + symbol];
    while (n != M::root) {
        uint16_t parent = m.parent[n];
        code.bits |= uint32_t(n - m.child[parent]) << code.length;
        ++code.length;
        n = parent;
    }
    return code;
}

// The models in use: -lh1-'s, and -lh2-'s code tree of 286 symbols.
#define KAVREL_ADAPTIVE_MODEL(symbols)                                                          \
    template void model_reset(adaptive_model<symbols>& m);                                      \
    template int16_t model_walk(const adaptive_model<symbols>& m, uint64_t bits, unsigned& length); \
    template void model_update<model_age::young>(adaptive_model<symbols>& m, int16_t symbol);   \
    template void model_update<model_age::grown>(adaptive_model<symbols>& m, int16_t symbol);   \
    template void model_update(adaptive_model<symbols>& m, int16_t symbol);                     \
    template void model_grow_up(adaptive_model<symbols>& m);                                    \
    template symbol_code model_symbol_code(const adaptive_model<symbols>& m, int16_t symbol);
KAVREL_ADAPTIVE_MODEL(symbol_count)
KAVREL_ADAPTIVE_MODEL(lh2_code_symbols)
