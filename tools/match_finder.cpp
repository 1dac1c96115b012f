#include "tools/match_finder.h"

#include <algorithm>
#include <array>

// Candidates tried per position before the search settles for the best so
// far; long runs of one byte put every position on the same chain.
static constexpr int max_chain_steps = 256;

static constexpr int hash_bits = 15;
static constexpr int32_t no_position = -1;

static const uint8_t* text = nullptr;
static std::size_t text_size = 0;
// The most recent position whose three bytes hash to each value.
static std::array<int32_t, std::size_t{1} << hash_bits> chain_head;
// The next older position on the same chain, kept by position modulo the
// window: a slot is reused only when its position has left the window.
static std::array<int32_t, match_window_bytes> chain_next;

static uint32_t hash_at(std::size_t position)
{
    uint32_t three = text[position] | text[position + 1] << 8 | text[position + 2] << 16;
    return (three * 2654435761u) >> (32 - hash_bits);
}

static uint16_t common_length(std::size_t older, std::size_t position, uint16_t limit)
{
    uint16_t length = 0;
    while (length < limit && text[older + length] == text[position + length])
        ++length;
    return length;
}

void insert_position(std::size_t position)
{
    if (position + min_match_bytes > text_size)
        return;   // fewer than three bytes left: nothing can match here
    uint32_t hash = hash_at(position);
    chain_next[position % match_window_bytes] = chain_head[hash];
    chain_head[hash] = static_cast<int32_t>(position);
}

void match_finder_start(const uint8_t* new_text, std::size_t size, std::size_t data_start)
{
    text = new_text;
    text_size = size;
    chain_head.fill(no_position);
    chain_next.fill(no_position);
    for (std::size_t position = 0; position < data_start; ++position)
        insert_position(position);
}

static match search_chain(std::size_t position)
{
    match best{0, 0};
    std::size_t left = text_size - position;
    if (left < min_match_bytes)
        return best;
    uint16_t limit = static_cast<uint16_t>(std::min<std::size_t>(max_match_bytes, left));
    // A match may reach back exactly 4096 bytes, to the byte the decoder is
    // about to overwrite.
    int64_t lowest = static_cast<int64_t>(position) - static_cast<int64_t>(match_window_bytes);
    int32_t candidate = chain_head[hash_at(position)];
    uint16_t best_length = min_match_bytes - 1;
    for (int step = 0; step < max_chain_steps && candidate != no_position && candidate >= lowest; ++step) {
        std::size_t older = static_cast<std::size_t>(candidate);
        if (text[older + best_length] == text[position + best_length]) {
            uint16_t length = common_length(older, position, limit);
            if (length > best_length) {
                best_length = length;
                best = {length, static_cast<uint16_t>(position - older)};
                if (length == limit)
                    break;
            }
        }
        candidate = chain_next[older % match_window_bytes];
    }
    return best;
}

match longest_match(std::size_t position)
{
    match found = search_chain(position);
    insert_position(position);
    return found;
}
