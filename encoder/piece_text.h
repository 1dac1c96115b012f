// A member's text read in pieces into a buffer that slides forward, so that
// a coder holds a window behind its parse and the parse's look ahead in
// front of it, whatever the member's size, and codes exactly what it would
// code from the whole text at once.
#pragma once

#include "encoder/match_finder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

// Fills the span with the member's next bytes and returns how many it gave:
// fewer only at the end of the input (0 once it has ended).
using read_piece = std::function<std::size_t(std::span<uint8_t>)>;
// Takes the next bytes of a coded stream.
using write_piece = std::function<void(std::span<const uint8_t>)>;

// The pieces of bytes already in memory, from the first on (`at` counts
// those given); and a stream's pieces appended to one vector.
inline read_piece pieces_of(std::span<const uint8_t> data, std::size_t& at)
{
    return [data, &at](std::span<uint8_t> piece) {
        std::size_t given = std::min(piece.size(), data.size() - at);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), given, piece.begin());
        at += given;
        return given;
    };
}

inline write_piece appended_to(std::vector<uint8_t>& stream)
{
    return [&stream](std::span<const uint8_t> bytes) { stream.insert(stream.end(), bytes.begin(), bytes.end()); };
}

// Bytes read between two slides of the buffer.
inline constexpr std::size_t text_piece_bytes = std::size_t{1} << 20;

struct piece_text {
    std::vector<uint8_t> buffer;
    std::size_t base = 0;   // the position of buffer[0]
    std::size_t end = 0;    // the position after the last byte read
    std::size_t size = 0;   // the whole text's
};

inline piece_text piece_text_for(std::size_t size, const match_limits& limits)
{
    piece_text text;
    text.size = size;
    std::size_t room = limits.window_bytes + lazy_parse_reach(limits.longest_match) + text_piece_bytes;
    text.buffer.resize(std::min(size, room));
    return text;
}

// Reads until the buffer is full or the text is whole; false when the input
// ends before the size it was said to have.
inline bool piece_text_fill(piece_text& text, const read_piece& read)
{
    while (text.end < text.size && text.end - text.base < text.buffer.size()) {
        std::size_t want = std::min(text.buffer.size() - (text.end - text.base), text.size - text.end);
        std::size_t got = read(std::span(text.buffer.data() + (text.end - text.base), want));
        if (got == 0)
            return false;
        text.end += got;
    }
    return true;
}

// Drops the bytes before `keep`, which the parse can no longer reach.
inline void piece_text_slide(piece_text& text, std::size_t keep)
{
    std::size_t kept = text.end - keep;
    std::memmove(text.buffer.data(), text.buffer.data() + (keep - text.base), kept);
    text.base = keep;
}

// The lazy parse of the whole text from `start`, read in pieces: the first
// `data_start` bytes are entered into the chains uncoded (match_finder_start),
// and `flush` is called after each stretch of the parse, when the coder may
// hand on what it has written. False when the input ends short.
template <class Literal, class Match, class Flush>
bool lazy_parse_pieces(match_finder& finder, const match_limits& limits, piece_text& text,
                       std::size_t data_start, const lazy_rules& rules, const read_piece& read,
                       Literal put_literal, Match put_match, Flush flush)
{
    if (!piece_text_fill(text, read))
        return false;
    match_finder_start(finder, limits, text.buffer.data(), text.size, data_start);
    const std::size_t reach = lazy_parse_reach(limits.longest_match);
    lazy_state state;
    state.position = data_start;
    for (;;) {
        std::size_t stop = text.end == text.size ? text.size : text.end - reach;
        lazy_parse_to(finder, state, stop, rules, put_literal, put_match);
        flush();
        if (state.position >= text.size)
            return true;
        // Candidates reach back the window from the next position searched.
        std::size_t keep = state.position > limits.window_bytes ? state.position - limits.window_bytes : 0;
        piece_text_slide(text, std::max(keep, text.base));
        if (!piece_text_fill(text, read))
            return false;
        match_finder_move(finder, text.buffer.data(), text.base);
    }
}
