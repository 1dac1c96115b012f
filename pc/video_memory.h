// The processor's view of video memory through segments A000, B000 and
// B800. What a read or write reaches depends on the card and its mode: the
// four EGA/VGA planes through the graphics controller, linear mode-19 memory,
// the 32 KB at B800, the Hercules card's 64 KB at B000. An access where the
// card has no memory goes nowhere (a read gives 0xFF, as an open bus does).
#pragma once

#include <cstdint>

struct pc_machine;

inline constexpr uint16_t segment_a000 = 0xA000;
inline constexpr uint16_t segment_b000 = 0xB000;
inline constexpr uint16_t segment_b800 = 0xB800;

uint8_t video_read(pc_machine& machine, uint16_t segment, uint16_t offset);
void video_write(pc_machine& machine, uint16_t segment, uint16_t offset, uint8_t value);

// Stores `count` copies of a 16-bit word (low byte first) from
// segment:offset upward, as REP STOSW does; the offset wraps within the
// segment.
void video_fill16(pc_machine& machine, uint16_t segment, uint16_t offset, uint16_t word, uint32_t count);

// A read and then a write of `value` at each of `count` offsets from
// segment:offset upward, as a loop of MOV AL,[DI] and STOSB does: through
// the graphics controller each write combines with the latches its read
// loaded. The offset wraps within the segment. The memory ends as after the
// single reads and writes; the planes are reached a run at a time.
void video_run(pc_machine& machine, uint16_t segment, uint16_t offset, uint8_t value, uint32_t count);
