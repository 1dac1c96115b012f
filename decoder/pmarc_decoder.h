// The decoder of the methods "-pm1-" and "-pm2-"
// (decoder/pmarc_format.h; "-pm0-" is stored, decoder/stored_decoder.h). A
// value holding its window, its move-to-front list, its tables and its bit
// reader, fed by a byte source, so that it decodes from a file or from
// memory, and two members at once. It has the face of every method's
// decoder (decoder/member_decoder.h).
#pragma once

#include <cstdint>

#include "decoder/bit_reader.h"
#include "decoder/canonical_code.h"
#include "decoder/decode_step.h"

enum class pmarc_method : uint8_t { pm1, pm2 };

// A ring of 16,384 bytes holds the farthest copy of either method; a step
// decodes up to the ring's end at most, so that its bytes lie in one piece.
inline constexpr uint32_t pmarc_ring_size = 16384;

struct pmarc_decoder {
    pmarc_method method = pmarc_method::pm1;
    bit_reader input;
    uint64_t original_size = 0;
    uint64_t produced = 0;        // bytes decoded so far
    decode_status status = decode_status::complete;
    uint32_t write = 0;           // where the next byte goes in the ring
    uint32_t copy_distance = 0;   // a copy in progress
    uint32_t copy_left = 0;
    bool started = false;         // the member's first bits have been read

    // -pm1-
    uint8_t class_code = 0;
    uint32_t literals_left = 0;   // of the current literal run
    bool copy_follows = false;    // the run was shorter than 216: a copy comes without its bit

    // -pm2-
    canonical_code main_code;
    canonical_code distance_code;
    bool distance_needed = false;
    uint64_t next_point = 0;      // the output at which tables are read next

    uint8_t front[256]{};         // the move-to-front list
    uint8_t ring[pmarc_ring_size];   // spaces at the start, filled then
};

void pmarc_start(pmarc_decoder& decoder, byte_source& source, pmarc_method method, uint64_t original_size);

// The member's next bytes in the ring: up to the ring's end, or those of
// one more literal or copy; nothing once the member is over.
decode_step pmarc_produce(pmarc_decoder& decoder, decode_amount amount);

// The input offset one past the byte that holds the last bit used, where
// the source is left. Nothing is read ahead of the bytes made, so the last
// step's unused bytes change nothing.
uint64_t pmarc_finish(pmarc_decoder& decoder, uint32_t unused);
