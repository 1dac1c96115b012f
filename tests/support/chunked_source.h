// A byte source that hands its bytes over a few at a time, the way a reader
// refilling a buffer from a file does at its buffer's edges: so that a
// decoder's refills are tried at every place in a stream.
#pragma once

#include "decoder/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct chunked_source {
    byte_source source;
    std::span<const uint8_t> data;
    std::size_t given = 0;     // bytes of `data` handed over so far
    std::size_t chunk = 1;     // bytes added per refill
    uint8_t buffer[4096] = {};
};

// Starts `chunked` on `data`, empty: the first bytes come with the first
// refill. It must stay where it is while it is used.
void chunked_source_start(chunked_source& chunked, std::span<const uint8_t> data, std::size_t chunk);
