#include "tools/packer.h"

#include "archive/crc16.h"

#include <cstring>
#include <limits>

// The level-0 member header as written, offsets from its first byte; L is
// the name length. The size byte counts the bytes after the checksum byte,
// 22 + L, and the checksum is the 8-bit sum of those bytes.
static constexpr std::size_t size_offset = 0;
static constexpr std::size_t checksum_offset = 1;
static constexpr std::size_t method_offset = 2;           // 5 bytes
static constexpr std::size_t packed_size_offset = 7;      // 32 bits
static constexpr std::size_t original_size_offset = 11;   // 32 bits
static constexpr std::size_t time_offset = 15;            // 16 bits
static constexpr std::size_t date_offset = 17;            // 16 bits
static constexpr std::size_t attributes_offset = 19;
static constexpr std::size_t level_offset = 20;
static constexpr std::size_t name_length_offset = 21;
static constexpr std::size_t name_offset = 22;           // L bytes, then the CRC-16
static constexpr std::size_t fixed_counted_bytes = 22;   // size byte value without the name
static constexpr std::size_t method_bytes = 5;
static_assert(fixed_counted_bytes + max_name_bytes <= 98, "the size byte counts at most 98 bytes");

static void put_le16(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

static void put_le32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value)
{
    put_le16(bytes, offset, static_cast<uint16_t>(value));
    put_le16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// The 8-bit sum wraps, as the readers compute it.
static uint8_t header_checksum(const std::vector<uint8_t>& header)
{
    uint8_t sum = 0;
    for (std::size_t i = method_offset; i < header.size(); ++i)
        sum = static_cast<uint8_t>(sum + header[i]);
    return sum;
}

static std::vector<uint8_t> make_header(const pack_source& source, const char* method,
                                        std::size_t packed_size)
{
    std::size_t name_length = source.name.size();
    std::size_t counted = fixed_counted_bytes + name_length;
    std::vector<uint8_t> header(counted + 2);
    header[size_offset] = static_cast<uint8_t>(counted);
    std::memcpy(&header[method_offset], method, method_bytes);
    put_le32(header, packed_size_offset, static_cast<uint32_t>(packed_size));
    put_le32(header, original_size_offset, static_cast<uint32_t>(source.data.size()));
    put_le16(header, time_offset, source.dos_time);
    put_le16(header, date_offset, source.dos_date);
    header[attributes_offset] = source.attributes;
    header[level_offset] = 0;
    header[name_length_offset] = static_cast<uint8_t>(name_length);
    std::memcpy(&header[name_offset], source.name.data(), name_length);
    put_le16(header, name_offset + name_length, crc16_update(0, source.data.data(), source.data.size()));
    header[checksum_offset] = header_checksum(header);
    return header;
}

std::vector<uint8_t> pack_member(const pack_source& source)
{
    if (source.name.size() > max_name_bytes)
        return {};   // the size byte cannot count a longer name
    if (source.data.size() > std::numeric_limits<uint32_t>::max())
        return {};   // the sizes are 32-bit fields
    // An empty member has nothing to code and is stored with sizes 0.
    std::vector<uint8_t> packed;
    if (!source.data.empty())
        packed = lh1_compress(source.data);
    bool shrunk = !source.data.empty() && packed.size() < source.data.size();
    const std::vector<uint8_t>& body = shrunk ? packed : source.data;
    std::vector<uint8_t> member = make_header(source, shrunk ? "-lh1-" : "-lh0-", body.size());
    member.insert(member.end(), body.begin(), body.end());
    return member;
}

std::vector<uint8_t> pack_archive(const std::vector<pack_source>& sources)
{
    std::vector<uint8_t> archive;
    for (const pack_source& source : sources) {
        std::vector<uint8_t> member = pack_member(source);
        if (member.empty())
            return {};
        archive.insert(archive.end(), member.begin(), member.end());
    }
    archive.push_back(0);   // a size byte of 0 ends the archive
    return archive;
}
