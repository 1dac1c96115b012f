// The CRC-16 that level-0 headers carry for a member's original data:
// reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), initial value 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues `crc` over `size` bytes; start a member with crc = 0.
uint16_t crc16_update(uint16_t crc, const uint8_t* data, std::size_t size);

// crc16_update over `size` bytes of which the `count` from `offset` on count
// as 0 (a header's own CRC field), without a copy; offset + count <= size.
uint16_t crc16_update_zeroed(uint16_t crc, const uint8_t* data, std::size_t size, std::size_t offset, std::size_t count);

// One byte at a time, for data that arrives a byte per call.
uint16_t crc16_byte(uint16_t crc, uint8_t byte);

// The ways crc16_update can take, which must all give the same CRC: the
// tables alone, and folding with the carry-less multiplier, built for SSE4.1
// and for AVX. For the tests; crc16_update picks the fastest one available.
enum class crc16_way { tables, folded, folded_avx };
bool crc16_way_available(crc16_way way);
uint16_t crc16_update_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size);
uint16_t crc16_update_zeroed_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size,
                                std::size_t offset, std::size_t count);
