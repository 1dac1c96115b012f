#include "archive/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Crc16, CheckValueOfTheNineDigits)
{
    const char* digits = "123456789";
    EXPECT_EQ(crc16_update(0, reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0xBB3D);
}

TEST(Crc16, ByteAtATimeMatchesBlock)
{
    const uint8_t data[] = {0x00, 0xFF, 0x41, 0x80, 0x7F};
    uint16_t crc = 0;
    for (uint8_t b : data)
        crc = crc16_byte(crc, b);
    EXPECT_EQ(crc, crc16_update(0, data, sizeof data));
    EXPECT_EQ(crc16_update(0, data, 0), 0);
}
