#include "encoder/static_huffman.h"

#include <algorithm>
#include <array>
#include <numeric>

// Huffman's lengths, from the used symbols in increasing order of count:
// the leaves and the merged nodes each form a queue of rising weights, so
// the two lightest are always at the heads of the two queues. A leaf is
// taken before a node of equal weight, which keeps the tree shallow.
static std::vector<uint8_t> huffman_depths(const std::vector<uint64_t>& weights)
{
    const std::size_t leaves = weights.size();
    std::vector<uint64_t> weight(2 * leaves - 1);
    std::vector<std::size_t> parent(2 * leaves - 1, 0);
    std::copy(weights.begin(), weights.end(), weight.begin());
    std::size_t next_leaf = 0, next_node = leaves;
    auto lightest = [&](std::size_t made) {
        if (next_leaf < leaves && (next_node >= made || weight[next_leaf] <= weight[next_node]))
            return next_leaf++;
        return next_node++;
    };
    for (std::size_t made = leaves; made < 2 * leaves - 1; ++made) {
        std::size_t a = lightest(made);
        std::size_t b = lightest(made);
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
    }
    // Parents are made after their children, so one pass from the root down
    // gives every depth.
    std::vector<uint8_t> depth(2 * leaves - 1, 0);
    for (std::size_t node = 2 * leaves - 1; node-- > 0;)
        if (node != 2 * leaves - 2)
            depth[node] = static_cast<uint8_t>(std::min(depth[parent[node]] + 1, 255));
    depth.resize(leaves);
    return depth;
}

// Lengths over the limit are cut to it, which over-fills the code space;
// then the longest lengths still under the limit grow by one, each time the
// rarest such symbol, until the space holds; finally the most frequent
// symbols take back whatever room is left. The space is counted in units of
// 2^-limit, so the sum is exact.
static void limit_depths(std::vector<uint8_t>& depth, unsigned longest_code)
{
    const uint64_t full = uint64_t(1) << longest_code;
    uint64_t used = 0;
    for (uint8_t& d : depth) {
        d = static_cast<uint8_t>(std::min<unsigned>(d, longest_code));
        used += full >> d;
    }
    while (used > full) {
        std::size_t chosen = depth.size();
        for (std::size_t i = 0; i < depth.size(); ++i)   // rarest first
            if (depth[i] < longest_code && (chosen == depth.size() || depth[i] > depth[chosen]))
                chosen = i;
        used -= full >> (depth[chosen] + 1);
        ++depth[chosen];
    }
    for (std::size_t i = depth.size(); i-- > 0;)   // most frequent first
        while (depth[i] > 1 && used + (full >> depth[i]) <= full) {
            used += full >> depth[i];
            --depth[i];
        }
}

std::vector<uint8_t> limited_code_lengths(std::span<const uint32_t> counts, unsigned longest_code)
{
    std::vector<uint8_t> lengths(counts.size(), 0);
    // Each used symbol as its count above its number, so that one sort of
    // plain integers orders them by count and then by symbol.
    std::vector<uint64_t> keys;
    keys.reserve(counts.size());
    for (uint32_t symbol = 0; symbol < counts.size(); ++symbol)
        if (counts[symbol] != 0)
            keys.push_back(uint64_t(counts[symbol]) << 32 | symbol);
    if (keys.empty())
        return lengths;
    if (keys.size() == 1) {
        lengths[uint32_t(keys[0])] = 1;
        return lengths;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint64_t> weights(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        weights[i] = keys[i] >> 32;
    std::vector<uint8_t> depth = huffman_depths(weights);
    limit_depths(depth, longest_code);
    for (std::size_t i = 0; i < keys.size(); ++i)
        lengths[uint32_t(keys[i])] = depth[i];
    return lengths;
}

std::vector<uint16_t> canonical_codes(std::span<const uint8_t> lengths)
{
    std::array<uint32_t, 33> per_length{};
    for (uint8_t length : lengths)
        ++per_length[length];
    per_length[0] = 0;
    std::array<uint32_t, 33> next_code{};
    uint32_t code = 0;
    for (std::size_t length = 1; length < next_code.size(); ++length) {
        code = (code + per_length[length - 1]) << 1;
        next_code[length] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0)
            codes[symbol] = static_cast<uint16_t>(next_code[lengths[symbol]]++);
    return codes;
}
