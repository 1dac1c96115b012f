// Runs the decoder over bytes held in memory, as the walk runs it over an
// archive: a stream standing at the member's data, the original size, and
// whether the member is stored.
#pragma once

#include "tests/support/scratch.h"

#include <cstdint>
#include <cstdio>

// A temporary file holding `content`, standing at its start; null when none
// can be made.
std::FILE* bytes_stream(const bytes& content);

// What the decoder yields for the member, up to its first end; empty when it
// refuses to start.
bytes decode_bytes(const bytes& data, uint32_t original_size, bool stored);
