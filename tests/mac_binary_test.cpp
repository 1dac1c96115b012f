// The MacBinary reader against headers built field by field, and the
// AppleDouble file read back by its own layout.
#include "archive/mac_binary.h"
#include "sinks/mac_member.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put_be(bytes& b, std::size_t at, uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

uint32_t get_be(const bytes& b, std::size_t at, std::size_t width)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | b[at + i];
    return value;
}

// A MacBinary I header of "Read Me", type TEXT, creator ttxt, Finder flags
// 0x21 in the high byte; forks of distinct lengths so that a swap shows.
bytes header_of(uint32_t data_length, uint32_t resource_length)
{
    bytes h(128, 0);
    const std::string name = "Read Me";
    h[1] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), h.begin() + 2);
    const std::string type_creator = "TEXTttxt";
    std::copy(type_creator.begin(), type_creator.end(), h.begin() + 65);
    h[73] = 0x21;
    put_be(h, 83, data_length, 4);
    put_be(h, 87, resource_length, 4);
    return h;
}

uint64_t padded(uint64_t n)
{
    return (n + 127) / 128 * 128;
}

TEST(MacBinary, ReadsTheForksTypeAndCreator)
{
    bytes h = header_of(300, 20);
    auto m = mac_binary_of(h, 128 + padded(300) + padded(20));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->name, "Read Me");
    EXPECT_EQ(std::string(m->type.begin(), m->type.end()), "TEXT");
    EXPECT_EQ(std::string(m->creator.begin(), m->creator.end()), "ttxt");
    EXPECT_EQ(m->finder_flags, 0x2100);
    EXPECT_EQ(m->data_offset, 128u);
    EXPECT_EQ(m->data_length, 300u);
    EXPECT_EQ(m->resource_offset, 128u + 384u);
    EXPECT_EQ(m->resource_length, 20u);
    // The last fork left unpadded is accepted too.
    EXPECT_TRUE(mac_binary_of(h, 128 + padded(300) + 20).has_value());
    EXPECT_TRUE(mac_binary_of(header_of(300, 0), 128 + 300).has_value());
    EXPECT_TRUE(mac_binary_of(header_of(300, 0), 128 + 384).has_value());
}

// MacBinary II: its CRC must hold, its low Finder flags count, and its
// secondary header moves the data fork.
TEST(MacBinary, VersionTwoCarriesACrcAndASecondaryHeader)
{
    bytes h = header_of(10, 0);
    h[101] = 0x04;
    put_be(h, 120, 5, 2);
    h[122] = 129;
    h[123] = 129;
    put_be(h, 124, mac_binary_crc(std::span<const uint8_t>(h).first(124)), 2);
    auto m = mac_binary_of(h, 128 + 128 + 10);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->finder_flags, 0x2104);
    EXPECT_EQ(m->data_offset, 256u);
    h[124] ^= 1;
    EXPECT_FALSE(mac_binary_of(h, 128 + 128 + 10).has_value());
}

// The CRC is CRC-16/XMODEM: its check value over "123456789" is 0x31C3.
TEST(MacBinary, CrcIsXmodem)
{
    const std::string check = "123456789";
    EXPECT_EQ(mac_binary_crc(bytes(check.begin(), check.end())), 0x31C3);
}

// Every header that does not hold is refused the same way.
TEST(MacBinary, HeadersThatDoNotHold)
{
    struct bad_case {
        const char* why;
        std::size_t at;
        uint8_t value;
        uint64_t size_change;
    };
    const bad_case cases[] = {
        {"byte 0 not 0", 0, 1, 0},
        {"byte 74 not 0", 74, 1, 0},
        {"byte 82 not 0", 82, 1, 0},
        {"empty name", 1, 0, 0},
        {"name of 64 bytes", 1, 64, 0},
        {"one byte more than the forks", 1, 7, 1},
        {"a CRC version without its CRC", 122, 130, 0},
    };
    for (const bad_case& c : cases) {
        bytes h = header_of(300, 20);
        h[c.at] = c.value;
        EXPECT_FALSE(mac_binary_of(h, 128 + 384 + 128 + c.size_change).has_value()) << c.why;
    }
    EXPECT_FALSE(mac_binary_of(bytes(127, 0), 127).has_value()) << "shorter than a header";
    EXPECT_FALSE(mac_binary_of(header_of(300, 20), 128 + 300).has_value()) << "the resource fork missing";
}

// The AppleDouble file read back by its layout: magic, version, two
// entries, and each entry's bytes where its offset says.
TEST(AppleDouble, ReadsBackByItsLayout)
{
    bytes h = header_of(1, 5);
    auto m = mac_binary_of(h, 128 + 128 + 5);
    ASSERT_TRUE(m.has_value());
    const bytes fork = {'r', 'e', 's', 0, 0xFF};
    bytes file = apple_double_of(*m, fork);
    ASSERT_GE(file.size(), 26u);
    EXPECT_EQ(get_be(file, 0, 4), 0x00051607u);
    EXPECT_EQ(get_be(file, 4, 4), 0x00020000u);
    for (std::size_t i = 8; i < 24; ++i)
        EXPECT_EQ(file[i], 0) << i;
    ASSERT_EQ(get_be(file, 24, 2), 2u);
    bool finder_seen = false, fork_seen = false;
    for (std::size_t entry = 0; entry < 2; ++entry) {
        std::size_t at = 26 + 12 * entry;
        uint32_t id = get_be(file, at, 4), offset = get_be(file, at + 4, 4), length = get_be(file, at + 8, 4);
        ASSERT_LE(offset + length, file.size()) << id;
        bytes data(file.begin() + offset, file.begin() + offset + length);
        if (id == 9) {
            finder_seen = true;
            ASSERT_EQ(length, 32u);
            EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "TEXTttxt");
            EXPECT_EQ(get_be(data, 8, 2), 0x2100u);
            for (std::size_t i = 10; i < 32; ++i)
                EXPECT_EQ(data[i], 0) << i;
        } else if (id == 2) {
            fork_seen = true;
            EXPECT_EQ(data, fork);
        }
    }
    EXPECT_TRUE(finder_seen);
    EXPECT_TRUE(fork_seen);
}

bool append_to(void* context, const uint8_t* data, std::size_t size)
{
    auto* out = static_cast<bytes*>(context);
    out->insert(out->end(), data, data + size);
    return true;
}

// A Mac member's stream fed in blocks of every size, so that each fork's
// start and end fall inside blocks and on their edges: the data fork goes
// on whole, the resource fork is kept whole; a member not from a Mac, or
// one too short for a header, goes on as stored.
TEST(MacUnwrap, ForksComeApartAtEveryBlockSize)
{
    bytes data(1000), resource(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < resource.size(); ++i)
        resource[i] = static_cast<uint8_t>(i * 13 + 5);
    bytes stream = header_of(1000, 300);
    stream.insert(stream.end(), data.begin(), data.end());
    stream.resize(padded(stream.size()), 0);
    stream.insert(stream.end(), resource.begin(), resource.end());
    stream.resize(padded(stream.size()), 0);
    member_header mac;
    mac.os_given = true;
    mac.os_id = 'm';
    member_header unix_header = mac;
    unix_header.os_id = 'U';
    for (std::size_t block : {1u, 7u, 127u, 128u, 129u, 1000u, 5000u}) {
        for (const member_header* header : {&mac, &unix_header}) {
            mac_unwrap unwrap;
            mac_unwrap_start(unwrap, *header, stream.size(), true);
            bytes out;
            for (std::size_t at = 0; at < stream.size(); at += block)
                ASSERT_TRUE(mac_unwrap_block(unwrap, stream.data() + at, std::min(block, stream.size() - at),
                                             append_to, &out));
            ASSERT_TRUE(mac_unwrap_finish(unwrap, append_to, &out));
            bool from_mac = header == &mac;
            EXPECT_EQ(out, from_mac ? data : stream) << block;
            EXPECT_EQ(unwrap.resource_fork, from_mac ? resource : bytes{}) << block;
        }
    }
    mac_unwrap cut;
    mac_unwrap_start(cut, mac, stream.size(), true);   // the data ends inside the header
    bytes out;
    ASSERT_TRUE(mac_unwrap_block(cut, stream.data(), 100, append_to, &out));
    ASSERT_TRUE(mac_unwrap_finish(cut, append_to, &out));
    EXPECT_EQ(out, bytes(stream.begin(), stream.begin() + 100));
}

}   // namespace
