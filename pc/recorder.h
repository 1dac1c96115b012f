// A log of what the program asked of the emulated PC, in order: every BIOS
// call with its registers, every port output and every video-memory fill.
// Single memory reads and writes are not logged. Tests read it to check the
// sequences the viewer sends; a normal run keeps nothing, so that memory does
// not grow with a picture.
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

// Empties the log and says whether steps are kept from now on (off at
// program start). pc_start empties the log and keeps the setting.
void recorder_start(bool recording);
void recorder_clear();
// Whether steps are kept: a caller on a busy path asks before it builds one.
bool recorder_recording();
void recorder_append(const recorded_step& step);
const std::vector<recorded_step>& recorder_log();
