// A Mac member's bytes on their way out. The Mac archivers store the whole
// Mac file as one MacBinary stream; where a member written on a Mac begins
// with a MacBinary header that holds, only its data fork (the bytes other
// systems see) goes on, and its resource fork is kept for the AppleDouble
// file beside it. The header is held back until it can be judged; a member
// whose header does not hold goes on as stored.
#pragma once

#include "archive/mac_binary.h"
#include "archive/member_header.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct mac_unwrap {
    bool active = false;          // the member was written on a Mac
    bool keep_resource = false;   // the resource fork is kept (extraction), else dropped
    uint64_t original_size = 0;
    uint64_t position = 0;        // of the member's bytes seen so far
    // The header's bytes held so far: only the first `held_size` are ever
    // read, so that the array needs no zeros for each member.
    std::array<uint8_t, mac_binary_header_size> held;
    std::size_t held_size = 0;
    bool judged = false;
    std::optional<mac_binary> header;   // set when the header holds
    std::vector<uint8_t> resource_fork;
};

// Starts on a member: only one whose header names the Mac ("m") is looked at.
void mac_unwrap_start(mac_unwrap& unwrap, const member_header& header, uint64_t original_size,
                      bool keep_resource);

// Where the bytes that go on are put; false when the put failed.
using byte_put = bool (*)(void* context, const uint8_t* bytes, std::size_t size);

// One decoded block: what of it goes on is put. False when a put failed.
bool mac_unwrap_block(mac_unwrap& unwrap, const uint8_t* block, std::size_t size, byte_put put,
                      void* context);

// The member's end: the bytes of one too short for a header go on as they
// are. False when a put failed.
bool mac_unwrap_finish(mac_unwrap& unwrap, byte_put put, void* context);
