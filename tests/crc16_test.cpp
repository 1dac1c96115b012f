#include "archive/crc16.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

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
