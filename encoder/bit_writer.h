// Bits written most significant bit of each byte first, as every LZH method
// reads them. The packer's encoders write through it, and the tests build
// hand-made (and damaged) streams with it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct bit_writer {
    std::vector<uint8_t> bytes;
    uint64_t pending = 0;    // the low `pending_count` bits are not yet written
    unsigned pending_count = 0;

    // The low `count` bits of `value` (count 0 to 32), the highest first.
    void put(uint32_t value, unsigned count)
    {
        pending = (pending << count) | (value & ((uint64_t(1) << count) - 1));
        pending_count += count;
        while (pending_count >= 8) {
            pending_count -= 8;
            bytes.push_back(uint8_t(pending >> pending_count));
        }
    }

    // Completes the last byte with zero bits and hands the bytes over.
    std::vector<uint8_t> finish()
    {
        if (pending_count > 0)
            put(0, 8 - pending_count);
        return std::move(bytes);
    }
};
