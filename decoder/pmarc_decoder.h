// The decoder of the PMarc methods: "-pm0-" stored, "-pm1-" and "-pm2-"
// (decoder/pmarc_format.h). A value holding its window, its move-to-front
// list, its tables and its bit reader, fed by a byte source, so that it
// decodes from a file or from memory, and two members at once.
//
// A member yields exactly its original size: pmarc_produce decodes the next
// bytes into the window and says whether more are to come, the member is
// done, its data ended first or cannot be a stream of the method.
#pragma once

#include <cstdint>

#include "decoder/canonical_code.h"
#include "decoder/rare_bits.h"

enum class pmarc_method : uint8_t { pm0, pm1, pm2 };

// A ring of 16,384 bytes holds the farthest copy of either method; a
// produce call decodes up to the ring's end, so that its bytes lie in one
// piece.
inline constexpr uint32_t pmarc_ring_size = 16384;

struct pmarc_decoder {
    pmarc_method method = pmarc_method::pm0;
    rare_bits input;
    uint64_t original_size = 0;
    uint64_t produced = 0;        // bytes decoded so far
    rare_status status = rare_status::done;
    rare_status pending = rare_status::more;   // a failure to report once a copy is out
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
    uint8_t ring[pmarc_ring_size]{};
};

void pmarc_start(pmarc_decoder& decoder, byte_source& source, pmarc_method method, uint64_t original_size);

// Decodes the next bytes; the status is `more` while bytes are to come.
rare_output pmarc_produce(pmarc_decoder& decoder);

// The input offset one past the byte that holds the last bit used.
inline uint64_t pmarc_finish(const pmarc_decoder& decoder)
{
    return rare_bits_finish(decoder.input);
}
