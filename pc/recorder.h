// A log of what the program asked of the emulated PC, in order: every BIOS
// call with its registers, every port output and every video-memory fill.
// Single memory reads and writes are not logged. Tests attach one to a
// machine (pc_machine::recorder) to check the sequences the viewer sends;
// the program attaches none, so that nothing is kept and memory does not
// grow with a picture.
#pragma once

#include <cstdint>
#include <vector>

enum class recorded_kind : uint8_t {
    int10,        // registers as passed in (before the call)
    int11,        // ax: the answer
    bios_data,    // offset, value: a store into segment 0040
    port_out,     // port, value (8 bits)
    port_out16,   // port, value (16 bits)
    fill16,       // segment, offset, value (the word), count
};

struct recorded_step {
    recorded_kind kind{};
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;   // int10, int11
    uint16_t port = 0;
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint16_t value = 0;
    uint32_t count = 0;
    bool operator==(const recorded_step&) const = default;
};

struct pc_recorder {
    std::vector<recorded_step> steps;
};
