#include "archive/crc16.h"

#include <array>
#include <bit>
#include <cstring>

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are taken at once: the CRC goes into the first two, and each byte's
// share is looked up by its distance from the end.
using crc16_tables = std::array<std::array<uint16_t, 256>, 8>;

static constexpr crc16_tables make_crc16_tables()
{
    crc16_tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        tables[0][i] = crc;
    }
    for (unsigned k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

static constexpr crc16_tables crc16_table = make_crc16_tables();
static_assert(std::endian::native == std::endian::little, "eight bytes are loaded as one word");
static_assert(crc16_table[0][1] == 0xC0C1 && crc16_table[0][255] == 0x4040);

uint16_t crc16_byte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc >> 8) ^ crc16_table[0][(crc ^ byte) & 0xFF]);
}

uint16_t crc16_update(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (; size >= 8; size -= 8, data += 8) {
        uint64_t v;
        std::memcpy(&v, data, sizeof v);   // the bytes in order in a little-endian word
        v ^= crc;
        crc = static_cast<uint16_t>(
            crc16_table[7][v & 0xFF] ^ crc16_table[6][v >> 8 & 0xFF] ^ crc16_table[5][v >> 16 & 0xFF] ^
            crc16_table[4][v >> 24 & 0xFF] ^ crc16_table[3][v >> 32 & 0xFF] ^ crc16_table[2][v >> 40 & 0xFF] ^
            crc16_table[1][v >> 48 & 0xFF] ^ crc16_table[0][v >> 56]);
    }
    for (std::size_t i = 0; i < size; ++i)
        crc = crc16_byte(crc, data[i]);
    return crc;
}
