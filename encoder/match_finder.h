// Longest earlier matches in a text, found through hash chains of the
// positions whose first three bytes hash alike, for the LZ77 parses of the
// packer's coders. A finder is a value: each coder keeps its own, sized for
// its method's window and longest match.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t min_match_bytes = 3;

struct match {
    uint16_t length;     // 0 (none) or min_match_bytes to the method's longest
    uint32_t distance;   // 1 to the window's size, bytes back
};

// How far and how hard a finder looks. The window is a power of two.
struct match_limits {
    uint32_t window_bytes;
    uint16_t longest_match;
    int chain_steps;          // candidates tried before settling for the best so far
    uint16_t enough_length;   // a match this long ends the search at once
    int hash_bits;            // 2^hash_bits chains
    unsigned chain_bytes;     // 3 or 4: the chains join positions whose first bytes hash alike
};

struct match_finder {
    // The bytes at hand: text[0] is the byte at position `base`. A text read
    // in pieces keeps the window behind the parse and the look ahead in front
    // of it (match_finder_move); positions and `size` count the whole text.
    const uint8_t* text = nullptr;
    std::size_t base = 0;
    std::size_t size = 0;
    match_limits limits{};
    // The most recent position whose three bytes hash to each value.
    std::vector<int64_t> chain_head;
    // The next older position on the same chain, kept by position modulo the
    // window: a slot is reused only when its position has left the window.
    std::vector<int64_t> chain_next;
    // With chains of four bytes: the most recent position of each hash of
    // three, for the shortest matches.
    std::vector<int64_t> three_head;
};

// Starts a text of `size` bytes whose first `data_start` bytes are the window
// contents the coded data may refer to but are not coded themselves; those
// are entered into the chains at once. The text must outlive the search.
void match_finder_start(match_finder& finder, const match_limits& limits, const uint8_t* text,
                        std::size_t size, std::size_t data_start);

// The text's bytes from `base` on are now at `text`: the buffer that holds
// them has moved or slid forward. Every position the search may still reach
// (a window back from the parse) must be there.
inline void match_finder_move(match_finder& finder, const uint8_t* text, std::size_t base)
{
    finder.text = text;
    finder.base = base;
}

// The longest match for the bytes at `position` among the positions entered
// so far, then enters `position` itself. Positions are given in increasing
// order, each at most once, through this call or insert_position.
match find_match(match_finder& finder, std::size_t position);

// The same, but only a match longer than `beaten` counts (else none is
// found), and the search stops after `chain_steps` candidates: the look one
// byte ahead of a match already found.
match find_longer_match(match_finder& finder, std::size_t position, uint16_t beaten, int chain_steps);

// Enters `position` without searching (the inside of a match just coded).
void insert_position(match_finder& finder, std::size_t position);

// When the parse puts a match off for the next byte's: a match shorter than
// `lazy_below` is held back while the next position is searched for a
// longer one, and that search tries a quarter of the candidates when the
// held match is `good_length` or longer (it seldom finds better then).
struct lazy_rules {
    uint16_t lazy_below;
    uint16_t good_length;
    // Whether a farther match must be longer by more: where a distance
    // costs about as many bits as it has (the static-Huffman methods), the
    // next match wins when four bits a byte of its length, less the bits of
    // its distance, beat the same of the held match by more than 2 (the
    // literal it costs, less what a byte more saves). Else any longer match
    // wins.
    bool weigh_distance = false;
};

inline bool lazy_match_wins(match next, match held, const lazy_rules& rules)
{
    if (next.length <= held.length)
        return false;
    if (!rules.weigh_distance)
        return true;
    int next_gain = 4 * next.length - static_cast<int>(std::bit_width(next.distance));
    int held_gain = 4 * held.length - static_cast<int>(std::bit_width(held.distance));
    return next_gain > held_gain + 2;
}

// Where a lazy parse stands: the next position to code and the match found
// there (found for the position before it is coded).
struct lazy_state {
    std::size_t position = 0;
    match current{0, 0};
    bool started = false;
};

// The most bytes past a position that the parse reads while it stands
// there: a match found there, and then the look one byte further, whose
// match may run to the longest again, with the eight-byte compare and the
// four hashed bytes past the last.
inline std::size_t lazy_parse_reach(uint16_t longest_match)
{
    return 2 * std::size_t{longest_match} + 16;
}

// Greedy with one step of lookahead over the finder's text: a match is put
// off by a literal when the next byte starts a longer one. The parse goes on
// from where `state` stands until it reaches `stop` or the text's end; it
// reads up to lazy_parse_reach bytes past the position it stops at, so a
// text read in pieces gives the same parse as a whole one. Every position is
// entered into the chains; put_literal(byte) and put_match(match) receive
// the parse in order.
template <class Literal, class Match>
void lazy_parse_to(match_finder& finder, lazy_state& state, std::size_t stop, const lazy_rules& rules,
                   Literal put_literal, Match put_match)
{
    std::size_t position = state.position;
    match current = state.started ? state.current : find_match(finder, position);
    state.started = true;
    auto byte_at = [&](std::size_t at) { return finder.text[at - finder.base]; };
    while (position < finder.size && position < stop) {
        if (current.length < min_match_bytes) {
            put_literal(byte_at(position));
            current = find_match(finder, ++position);
            continue;
        }
        std::size_t inserted = position + 1;
        if (current.length < rules.lazy_below) {
            int steps = finder.limits.chain_steps;
            if (current.length >= rules.good_length)
                steps /= 4;
            match next = find_longer_match(finder, position + 1, current.length, steps);
            inserted = position + 2;
            if (lazy_match_wins(next, current, rules)) {
                put_literal(byte_at(position));
                ++position;
                current = next;
                continue;
            }
        }
        put_match(current);
        for (std::size_t inside = inserted; inside < position + current.length; ++inside)
            insert_position(finder, inside);
        position += current.length;
        current = find_match(finder, position);
    }
    state.position = position;
    state.current = current;
}

// The whole text at once, from `start`.
template <class Literal, class Match>
void lazy_parse(match_finder& finder, std::size_t start, const lazy_rules& rules, Literal put_literal,
                Match put_match)
{
    lazy_state state;
    state.position = start;
    lazy_parse_to(finder, state, finder.size, rules, put_literal, put_match);
}
