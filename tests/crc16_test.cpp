#include "archive/crc16.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(Crc16, CheckValueOfTheNineDigits)
{
    const char* digits = "123456789";
    EXPECT_EQ(crc16_update(0, reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0xBB3D);
}

// Every length and start alignment, continued from a CRC already running,
// against the CRC taken a byte at a time: the long paths fold 8 or 16 bytes
// at once and must come to the same value.
TEST(Crc16, LongBlocksMatchTheByteAtATimeCrc)
{
    const bytes noise = random_bytes(1200, 77);
    const uint8_t* data = noise.data();
    for (std::size_t start = 0; start < 9; ++start) {
        for (std::size_t size = 0; size + start <= noise.size(); size += (size <= 300 ? 1 : 37)) {
            for (uint16_t initial : {uint16_t{0}, uint16_t{0xBEEF}}) {
                uint16_t expected = initial;
                for (std::size_t i = 0; i < size; ++i)
                    expected = crc16_byte(expected, data[start + i]);
                ASSERT_EQ(crc16_update(initial, data + start, size), expected) << start << " " << size;
            }
        }
    }
}

static constexpr crc16_way every_way[] = {crc16_way::tables, crc16_way::folded, crc16_way::folded_avx};

// The CRC one bit at a time, as the polynomial defines it.
static uint16_t bitwise_crc16(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Each way of taking the CRC that this processor has, on every size up to
// 300 bytes (the folded ways' short inputs, their tails of 0 to 15 bytes, a
// step or two of their four lanes) and sizes on to 1,100 (turns of four
// steps and the steps after them), at every start modulo 16, from a few CRCs
// already running.
TEST(Crc16, EveryWayMatchesTheBitwiseCrc)
{
    const bytes noise = random_bytes(1116, 1987);
    const uint8_t* data = noise.data();
    ASSERT_TRUE(crc16_way_available(crc16_way::tables));
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t size = 0; size <= 1100; size += (size < 300 ? 1 : 13)) {
            for (uint16_t initial : {uint16_t{0}, uint16_t{0x0001}, uint16_t{0x8000}, uint16_t{0xBEEF}, uint16_t{0xFFFF}}) {
                const uint16_t expected = bitwise_crc16(initial, data + start, size);
                for (crc16_way way : every_way) {
                    if (crc16_way_available(way)) {
                        ASSERT_EQ(crc16_update_by(way, initial, data + start, size), expected)
                            << "way " << static_cast<int>(way) << " start " << start << " size " << size << " crc "
                            << initial;
                    }
                }
            }
        }
    }
}

// A few bytes taken as zeros (a header's CRC field) at every place in blocks
// short and long (the share of those bytes carried on over the bytes after
// them, or three passes), by each way, against the bitwise CRC of a copy
// with them zeroed.
TEST(Crc16, BytesTakenAsZerosMatchACopyWithZeros)
{
    const bytes noise = random_bytes(300, 2024);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{15}, std::size_t{16},
                             std::size_t{17}, std::size_t{40}, std::size_t{66}, std::size_t{67}, std::size_t{90},
                             std::size_t{300}}) {
        for (std::size_t count = 0; count <= 3 && count <= size; ++count) {
            for (std::size_t offset = 0; offset + count <= size; ++offset) {
                for (uint16_t initial : {uint16_t{0}, uint16_t{0xBEEF}}) {
                    bytes copy(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(size));
                    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(offset), count, uint8_t{0});
                    const uint16_t expected = bitwise_crc16(initial, copy.data(), size);
                    ASSERT_EQ(crc16_update_zeroed(initial, noise.data(), size, offset, count), expected)
                        << "size " << size << " offset " << offset << " count " << count << " crc " << initial;
                    for (crc16_way way : every_way) {
                        if (crc16_way_available(way)) {
                            ASSERT_EQ(crc16_update_zeroed_by(way, initial, noise.data(), size, offset, count), expected)
                                << "way " << static_cast<int>(way) << " size " << size << " offset " << offset
                                << " count " << count << " crc " << initial;
                        }
                    }
                }
            }
        }
    }
}
