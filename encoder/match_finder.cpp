#include "encoder/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Positions are 64-bit: a member may hold up to 4 GB, more than 32 signed bits count.
static constexpr int64_t no_position = -1;

static uint32_t hash_of_three(const match_finder& finder, std::size_t position)
{
    const uint8_t* at = finder.text + (position - finder.base);
    uint32_t three = at[0] | at[1] << 8 | at[2] << 16;
    return (three * 2654435761u) >> (32 - finder.limits.hash_bits);
}

static uint32_t hash_of_four(const match_finder& finder, std::size_t position)
{
    uint32_t four;
    std::memcpy(&four, finder.text + (position - finder.base), 4);
    return (four * 2654435761u) >> (32 - finder.limits.hash_bits);
}

// The chain a position is on: by its first three bytes, or by four when the
// chains hold only matches of four and more.
static bool on_chain(const match_finder& finder, std::size_t position)
{
    return position + finder.limits.chain_bytes <= finder.size;
}

static uint32_t chain_of(const match_finder& finder, std::size_t position)
{
    return finder.limits.chain_bytes == 4 ? hash_of_four(finder, position) : hash_of_three(finder, position);
}

// Eight bytes at a time while both runs have them, the first difference
// found from the lowest set bit of their exclusive or (the bytes are loaded
// little-endian, so the earliest byte is the lowest).
static uint16_t common_length(const uint8_t* older, const uint8_t* here, uint16_t limit)
{
    static_assert(std::endian::native == std::endian::little, "the first byte is the low one");
    uint16_t length = 0;
    while (length + 8 <= limit) {
        uint64_t a, b;
        std::memcpy(&a, older + length, 8);
        std::memcpy(&b, here + length, 8);
        if (a != b)
            return static_cast<uint16_t>(length + (std::countr_zero(a ^ b) >> 3));
        length += 8;
    }
    while (length < limit && older[length] == here[length])
        ++length;
    return length;
}

void insert_position(match_finder& finder, std::size_t position)
{
    if (position + min_match_bytes > finder.size)
        return;   // fewer than three bytes left: nothing can match here
    if (finder.limits.chain_bytes == 4) {
        finder.three_head[hash_of_three(finder, position)] = static_cast<int64_t>(position);
        if (!on_chain(finder, position))
            return;
    }
    uint32_t hash = chain_of(finder, position);
    finder.chain_next[position & (finder.limits.window_bytes - 1)] = finder.chain_head[hash];
    finder.chain_head[hash] = static_cast<int64_t>(position);
}

void match_finder_start(match_finder& finder, const match_limits& limits, const uint8_t* text,
                        std::size_t size, std::size_t data_start)
{
    finder.text = text;
    finder.base = 0;
    finder.size = size;
    finder.limits = limits;
    finder.chain_head.assign(std::size_t{1} << limits.hash_bits, no_position);
    finder.chain_next.assign(limits.window_bytes, no_position);
    if (limits.chain_bytes == 4)
        finder.three_head.assign(std::size_t{1} << limits.hash_bits, no_position);
    for (std::size_t position = 0; position < data_start; ++position)
        insert_position(finder, position);
}

static match search_chain(const match_finder& finder, std::size_t position, uint16_t beaten, int steps)
{
    match best{0, 0};
    std::size_t left = finder.size - position;
    if (left < min_match_bytes)
        return best;
    const uint8_t* here = finder.text + (position - finder.base);
    const uint32_t mask = finder.limits.window_bytes - 1;
    uint16_t limit = static_cast<uint16_t>(std::min<std::size_t>(finder.limits.longest_match, left));
    uint16_t enough = std::min(limit, finder.limits.enough_length);
    // A match may reach back exactly the window's size, to the byte the
    // decoder is about to overwrite.
    int64_t lowest = static_cast<int64_t>(position) - static_cast<int64_t>(finder.limits.window_bytes);
    int64_t candidate =
        on_chain(finder, position) ? finder.chain_head[chain_of(finder, position)] : no_position;
    uint16_t best_length = std::max<uint16_t>(beaten, min_match_bytes - 1);
    if (best_length >= limit)
        return best;
    for (int step = 0; step < steps && candidate != no_position && candidate >= lowest; ++step) {
        const uint8_t* older = finder.text + (static_cast<std::size_t>(candidate) - finder.base);
        if (older[best_length] == here[best_length]) {
            uint16_t length = common_length(older, here, limit);
            if (length > best_length) {
                best_length = length;
                best = {length, static_cast<uint32_t>(position - static_cast<std::size_t>(candidate))};
                if (length >= enough)
                    break;
            }
        }
        candidate = finder.chain_next[static_cast<std::size_t>(candidate) & mask];
    }
    // Chains of four leave the matches of three to the last position whose
    // three bytes hash alike.
    if (finder.limits.chain_bytes == 4 && best.length == 0 && best_length < min_match_bytes) {
        int64_t older = finder.three_head[hash_of_three(finder, position)];
        if (older != no_position && older >= lowest) {
            uint16_t length =
                common_length(finder.text + (static_cast<std::size_t>(older) - finder.base), here, limit);
            if (length >= min_match_bytes)
                best = {length, static_cast<uint32_t>(position - static_cast<std::size_t>(older))};
        }
    }
    return best;
}

match find_match(match_finder& finder, std::size_t position)
{
    match found = search_chain(finder, position, 0, finder.limits.chain_steps);
    insert_position(finder, position);
    return found;
}

match find_longer_match(match_finder& finder, std::size_t position, uint16_t beaten, int chain_steps)
{
    match found = search_chain(finder, position, beaten, chain_steps);
    insert_position(finder, position);
    return found;
}
