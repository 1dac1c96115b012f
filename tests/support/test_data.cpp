/*
 * Fills buffers from a small generator whose whole state is the caller's seed, passed by value, so
 * equal size and seed give equal bytes.
 */
#include "tests/support/test_data.h"

#include <iterator>
#include <string>

static uint32_t next_random(uint32_t& state)
{
    state = state * 1103515245u + 12345u;
    // The low bits of a power-of-two modulus generator repeat quickly, the lowest alternating, so
    // the bottom eight are dropped.
    return state >> 8;
}

bytes random_bytes(std::size_t size, uint32_t seed)
{
    bytes out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(next_random(seed));
    return out;
}

bytes word_text(std::size_t size, uint32_t seed)
{
    static const char* const words[] = {
        "the",     "archive", "member",  "window", "header", "of",     "and",   "a",       "bytes",    "is",
        "to",      "in",      "decoder", "tree",   "weight", "symbol", "match", "length",  "position", "code",
        "data",    "file",    "name",    "size",   "with",   "each",   "from",  "that",    "it",       "on",
        "picture", "screen",  "mode",    "table",  "bits",   "for",    "read",  "written", "every",    "one"};
    std::string text;
    std::size_t column = 0;
    while (text.size() < size) {
        std::string word = words[next_random(seed) % std::size(words)];
        text += word;
        // Counts the word and one space, not punctuation: at 64 an eight-letter word makes 73, and
        // the line breaks.
        column += word.size() + 1;
        uint32_t r = next_random(seed) % 16;
        text += r == 0 ? ". " : r == 1 ? ", " : " ";
        if (column > 64) {
            text += "\n";
            column = 0;
        }
    }
    // The loop overshoots, so the last word may be cut.
    text.resize(size);
    return bytes(text.begin(), text.end());
}
