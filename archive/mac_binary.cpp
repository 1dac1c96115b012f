/*
 * Checks whether a member's data starts with a MacBinary header and builds the AppleDouble file
 * from one that does. mac_binary_of tests the fixed bytes and the name length first, then the CRC,
 * and works out the fork offsets last, because forks_fill needs them to hold the header against
 * the member's size. apple_double_of takes the struct that comes out of this, with the resource
 * fork's bytes handed in by its caller.
 */
#include "archive/mac_binary.h"

// The byte offsets of the 128-byte header's fields.
namespace mac_field {
inline constexpr std::size_t zero_0 = 0;
inline constexpr std::size_t name_length = 1;
inline constexpr std::size_t name = 2;
inline constexpr std::size_t type = 65;
inline constexpr std::size_t creator = 69;
inline constexpr std::size_t finder_flags_high = 73;
inline constexpr std::size_t zero_74 = 74;
inline constexpr std::size_t zero_82 = 82;
inline constexpr std::size_t data_length = 83;
inline constexpr std::size_t resource_length = 87;
inline constexpr std::size_t finder_flags_low = 101;
inline constexpr std::size_t secondary_length = 120;
inline constexpr std::size_t version = 122;
inline constexpr std::size_t crc = 124;
}   // namespace mac_field

inline constexpr std::size_t longest_mac_name = 63;
inline constexpr uint8_t first_crc_version = 129;   // MacBinary II and later carry a CRC

// Needs `at + width` within the bytes, as nothing is checked here, and a width of 4 at most, or
// the top bytes shift out.
static uint32_t big_endian(std::span<const uint8_t> bytes, std::size_t at, std::size_t width)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Rounds up to whole 128-byte blocks: 0 stays 0, 1 and 128 give 128, 129 gives 256. In 64 bits a
// fork length near 4 GiB cannot wrap.
static uint64_t padded(uint64_t length)
{
    return (length + mac_binary_header_size - 1) / mac_binary_header_size * mac_binary_header_size;
}

uint16_t mac_binary_crc(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes) {
        // The byte goes in at the top, as the most significant bit is taken first; the shift binds
        // tighter than the xor.
        crc = static_cast<uint16_t>(crc ^ byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

// The forks fill the member exactly: each padded to 128 bytes, or the last
// one left as it is, as some writers leave it.
static bool forks_fill(const mac_binary& m, uint64_t original_size)
{
    uint64_t forks_padded = m.resource_offset + padded(m.resource_length);
    // With no secondary header, 100 data bytes and no resource fork, the data starts at 128: sizes
    // 256 (padded) and 228 (unpadded) both pass. An empty resource fork makes the data fork the
    // last one, hence the choice.
    uint64_t last_unpadded =
        m.resource_length == 0 ? m.data_offset + m.data_length : m.resource_offset + m.resource_length;
    return original_size == forks_padded || original_size == last_unpadded;
}

std::optional<mac_binary> mac_binary_of(std::span<const uint8_t> header, uint64_t original_size)
{
    // Comes before the reads at fixed offsets below, which all lie within 128 bytes.
    if (header.size() < mac_binary_header_size)
        return std::nullopt;
    uint8_t name_length = header[mac_field::name_length];
    if (header[mac_field::zero_0] != 0 || header[mac_field::zero_74] != 0 ||
        header[mac_field::zero_82] != 0 || name_length == 0 || name_length > longest_mac_name)
        return std::nullopt;
    mac_binary m;
    m.version = header[mac_field::version];
    // The CRC covers bytes 0 to 123, those before its own field. Earlier versions skip this test
    // and rest on the zero bytes, the name length and the fork sizes.
    if (m.version >= first_crc_version &&
        mac_binary_crc(header.first(mac_field::crc)) != big_endian(header, mac_field::crc, 2))
        return std::nullopt;
    m.name.assign(reinterpret_cast<const char*>(header.data() + mac_field::name), name_length);
    for (std::size_t i = 0; i < 4; ++i) {
        m.type[i] = header[mac_field::type + i];
        m.creator[i] = header[mac_field::creator + i];
    }
    m.finder_flags = static_cast<uint16_t>(header[mac_field::finder_flags_high] << 8);
    // Stays 0 before version 129, so that the data fork then follows the header directly.
    uint64_t secondary = 0;
    if (m.version >= first_crc_version) {
        m.finder_flags = static_cast<uint16_t>(m.finder_flags | header[mac_field::finder_flags_low]);
        secondary = big_endian(header, mac_field::secondary_length, 2);
    }
    m.data_length = big_endian(header, mac_field::data_length, 4);
    m.resource_length = big_endian(header, mac_field::resource_length, 4);
    // A secondary header lies between the header and the data fork, padded like the forks: 200
    // bytes of it put the data at 128 + 256 = 384.
    m.data_offset = mac_binary_header_size + padded(secondary);
    m.resource_offset = m.data_offset + padded(m.data_length);
    if (!forks_fill(m, original_size))
        return std::nullopt;
    return m;
}

static void put_big_endian(std::vector<uint8_t>& out, uint32_t value, std::size_t width)
{
    // Counts down from the highest byte; the test comes before the decrement, so the unsigned
    // index ends the loop at 0.
    for (std::size_t i = width; i-- > 0;)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// AppleDouble version 2: a 26-byte header, 12 bytes per entry, then the
// entries' data in the order of the entries.
namespace apple_double {
inline constexpr uint32_t magic = 0x00051607;
inline constexpr uint32_t version = 0x00020000;
inline constexpr std::size_t filler_bytes = 16;
inline constexpr std::size_t header_bytes = 26;
inline constexpr std::size_t entry_bytes = 12;
inline constexpr uint32_t resource_fork_id = 2;
inline constexpr uint32_t finder_info_id = 9;
inline constexpr std::size_t finder_info_bytes = 32;
}   // namespace apple_double

std::vector<uint8_t> apple_double_of(const mac_binary& header, std::span<const uint8_t> resource_fork)
{
    using namespace apple_double;
    std::vector<uint8_t> out;
    put_big_endian(out, magic, 4);
    put_big_endian(out, version, 4);
    out.insert(out.end(), filler_bytes, 0);
    put_big_endian(out, 2, 2);
    // 26 + 2 * 12 = 50, and the resource fork follows the 32 Finder bytes at 82. The data below
    // must be appended in this order to match.
    const uint32_t finder_at = header_bytes + 2 * entry_bytes;
    const uint32_t resource_at = finder_at + finder_info_bytes;
    put_big_endian(out, finder_info_id, 4);
    put_big_endian(out, finder_at, 4);
    put_big_endian(out, finder_info_bytes, 4);
    put_big_endian(out, resource_fork_id, 4);
    put_big_endian(out, resource_at, 4);
    put_big_endian(out, static_cast<uint32_t>(resource_fork.size()), 4);
    // The Finder information: type, creator, flags; the window position,
    // the folder and the extended information stay 0.
    out.insert(out.end(), header.type.begin(), header.type.end());
    out.insert(out.end(), header.creator.begin(), header.creator.end());
    put_big_endian(out, header.finder_flags, 2);
    // Type, creator and flags took 4 + 4 + 2 = 10 bytes; 22 zeros fill the entry.
    out.insert(out.end(), finder_info_bytes - 10, 0);
    out.insert(out.end(), resource_fork.begin(), resource_fork.end());
    return out;
}
