// Runs a decoder over bytes held in memory, as the walk runs one over an
// archive: the original size, whether the member is stored, and the window
// bytes carried from the members before.
#pragma once

#include "decoder/member_decoder.h"
#include "tests/support/scratch.h"

#include <cstdint>

// What the decoder yields for the member, up to its first end; empty when it
// refuses to start. `carry` takes what the member leaves for the next one.
bytes decode_bytes(const bytes& data, uint32_t original_size, bool stored, decoder_carry& carry);
