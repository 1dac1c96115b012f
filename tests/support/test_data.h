// Test data made from a seed, so that every run packs and compares the same
// bytes: noise that no coder can shrink, and text that codes well.
#pragma once

#include "tests/support/scratch.h"

#include <cstddef>
#include <cstdint>

// Bytes of a linear congruential generator started at `seed`.
bytes random_bytes(std::size_t size, uint32_t seed);

// Words drawn at random from a small vocabulary, with punctuation and lines.
bytes word_text(std::size_t size, uint32_t seed);
