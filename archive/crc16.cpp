#include "archive/crc16.h"

#include <array>

static constexpr std::array<uint16_t, 256> make_crc16_table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        table[i] = crc;
    }
    return table;
}

static constexpr std::array<uint16_t, 256> crc16_table = make_crc16_table();
static_assert(crc16_table[1] == 0xC0C1 && crc16_table[255] == 0x4040);

uint16_t crc16_byte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc >> 8) ^ crc16_table[(crc ^ byte) & 0xFF]);
}

uint16_t crc16_update(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = crc16_byte(crc, data[i]);
    return crc;
}
