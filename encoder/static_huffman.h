// Code lengths and canonical codes for the static-Huffman methods: lengths
// from symbol counts, no longer than a limit, and the codes a decoder builds
// from those lengths alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A length for every symbol, 0 for a symbol of count 0, at most
// `longest_code` (which must leave room for every used symbol). The lengths
// of the used symbols never over-fill the code space: the sum of
// 2^-length over them is at most 1, and exactly 1 when two or more are used.
// A lone used symbol gets length 1. Equal counts are taken in symbol order,
// so the same counts always give the same lengths.
std::vector<uint8_t> limited_code_lengths(std::span<const uint32_t> counts, unsigned longest_code);

// The canonical code of every symbol of nonzero length: the codes of length
// 1 first, then those of length 2, and so on, the symbols of one length in
// increasing order taking consecutive codes. Each code is in the low
// `length` bits, to be sent most significant bit first.
std::vector<uint16_t> canonical_codes(std::span<const uint8_t> lengths);
