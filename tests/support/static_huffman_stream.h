// Static-Huffman streams built by hand for the tests: the pieces of a block
// (canonical codes, the three kinds of length table) written through the
// packer's bit writer, and random valid members that know the bytes they
// decode to. The random members reach what encoders rarely write: codes of
// up to 16 bits, incomplete codes, tables of one symbol, long runs of
// zero lengths, matches reaching before the member's start and overlapping
// copies of every short distance.
#pragma once

#include "decoder/static_huffman_format.h"
#include "tests/support/scratch.h"
#include "encoder/bit_writer.h"

#include <cstdint>
#include <vector>

// The canonical codes of a table of lengths (0: no code), in symbol order.
std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths);

// A length as the pre-code and the position code send it: 3 bits, and for 7
// or more a 1 bit per step above 7 and a closing 0.
void put_length(bit_writer& out, unsigned length);

// The pre-code's or the position code's table: its count in `count_bits`,
// then the lengths of the first `n` symbols; with `zero_run`, the 2-bit run
// of zeros after the third length (as long as the zeros that follow, up to
// 3). `n` is the count to send; the lengths past it must be 0.
void put_direct_lengths(bit_writer& out, const std::vector<uint8_t>& lengths, unsigned n, unsigned count_bits,
                        bool zero_run);

// A table of one symbol: count 0, then the symbol.
void put_single_symbol(bit_writer& out, unsigned symbol, unsigned count_bits);

// The literal/length table, its lengths coded by the pre-code whose lengths
// are `pre_lengths` (which must give a code to every pre-symbol used:
// pre_symbols_for lists them). Runs of zeros are sent as pre-symbols 1 and 2
// where they are long enough. The pre-code's own table is not written.
std::vector<unsigned> pre_symbols_for(const std::vector<uint8_t>& literal_lengths, unsigned n);
void put_literal_lengths(bit_writer& out, const std::vector<uint8_t>& literal_lengths, unsigned n,
                         const std::vector<uint8_t>& pre_lengths);

// `data` coded in literals alone, as plainly as the method allows: blocks of
// up to 65,535 codes whose pre-code is the one symbol of length 8, so that
// every literal has an 8-bit code, which is its byte. For hand-made members
// of a chosen content (pictures, cut or damaged members).
bytes literal_static_huffman_data(const bytes& data, static_huffman_method method);

// A random member of `method` that decodes to `expected`; `data` ends where
// its last code does, or up to 8 zero bytes earlier, and may be followed by
// bytes of no concern (as the next member would follow it in an archive).
struct generated_member {
    bytes data;
    uint32_t original_size = 0;
    bytes expected;
};
generated_member random_static_huffman_member(uint32_t seed, static_huffman_method method);
