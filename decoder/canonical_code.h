// Canonical prefix codes as the rarer methods send them (-pm2-, -lh3-): a
// code length per symbol, shorter codes first and equal lengths in symbol
// order. Decoded a bit at a time: these methods are rare, and their tables
// change too often for large lookup tables to pay.
#pragma once

#include <cstdint>

#include "decoder/bit_reader.h"

// -lh3- sends lengths of 1 to 16; -pm2- lengths m + v - 1 of up to
// 7 + 127 - 1 bits, which no complete code of its 31 symbols needs but an
// incomplete one may have.
inline constexpr unsigned canonical_longest = 133;
inline constexpr unsigned canonical_most_symbols = 286;

struct canonical_code {
    uint16_t counts[canonical_longest + 1]{};      // codes of each length (entry 0 unused)
    uint16_t longer[canonical_longest + 2]{};      // codes of each length and longer
    uint16_t symbols[canonical_most_symbols]{};    // the symbols in code order
    int16_t single = -1;                           // a symbol decoded with no bits, or -1
    bool empty = true;                             // no symbol has a code
};

// The code of `n` symbols (at most canonical_most_symbols) with these lengths
// (0 unused, 1 to canonical_longest); false when they over-fill the code space.
bool canonical_build(canonical_code& code, const uint8_t* lengths, unsigned n);

// A code of one symbol that takes no bits.
void canonical_single(canonical_code& code, uint16_t symbol);

enum class canonical_read : uint8_t { ok, ended, unused };

// The next symbol, from the cursor kept in the reader (bit_take_within):
// `ended` when the input ends inside its code, `unused`
// for bits that no symbol's code starts with.
canonical_read canonical_decode(const canonical_code& code, bit_reader& bits, uint16_t& symbol);
