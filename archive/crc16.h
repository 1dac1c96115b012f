// The CRC-16 that level-0 headers carry for a member's original data:
// reflected polynomial 0xA001 (x^16 + x^15 + x^2 + 1), initial value 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues `crc` over `size` bytes; start a member with crc = 0.
uint16_t crc16_update(uint16_t crc, const uint8_t* data, std::size_t size);

// One byte at a time, for data that arrives a byte per call.
uint16_t crc16_byte(uint16_t crc, uint8_t byte);
