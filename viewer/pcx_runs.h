// The run-length code of a PCX picture's lines, which the card's view and
// the file's view both read. A byte of 0xC0 or more counts (its low 6 bits,
// 0 to 63) the copies of the byte after it; every other byte stands once for
// itself. Runs go on across passes, planes and lines, as some writers let
// them.
#pragma once

#include <cstdint>

struct pcx_run {
    uint8_t value = 0;
    uint8_t copies_left = 0;   // carried into the next pass when a pass ends inside the run
};

inline constexpr uint8_t pcx_run_count_flag = 0xC0;
inline constexpr uint8_t pcx_run_count_bits = 0x3F;

// The next run from `next_byte`, which gives a byte (0 to 255) or a negative
// number at the end of the data. False at the end, also when a count byte
// lacks its value. A run of 0 copies is a run too: it writes nothing.
template <typename byte_source>
bool pcx_next_run(byte_source&& next_byte, pcx_run& run)
{
    int byte = next_byte();
    if (byte < 0)
        return false;
    if (byte < pcx_run_count_flag) {
        run = {static_cast<uint8_t>(byte), 1};
        return true;
    }
    int value = next_byte();
    if (value < 0)
        return false;   // a count without its byte
    run = {static_cast<uint8_t>(value), static_cast<uint8_t>(byte & pcx_run_count_bits)};
    return true;
}
