#include "tools/packer.h"

#include "archive/crc16.h"

#include <cstring>
#include <limits>

// The header is written with the field offsets the walk reads it by. The
// size byte counts the bytes after the checksum byte: the 20 up to the name,
// the name's L and the CRC's 2, so S = 22 + L, the name's offset plus L.
static constexpr std::size_t fixed_counted_bytes = header_field::name;
static_assert(fixed_counted_bytes + max_name_bytes == largest_header_size);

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
    for (std::size_t i = header_field::method; i < header.size(); ++i)
        sum = static_cast<uint8_t>(sum + header[i]);
    return sum;
}

static std::vector<uint8_t> make_header(const pack_source& source, const char* method,
                                        std::size_t packed_size)
{
    std::size_t name_length = source.name.size();
    std::size_t counted = fixed_counted_bytes + name_length;
    std::vector<uint8_t> header(counted + 2);
    header[header_field::size] = static_cast<uint8_t>(counted);
    std::memcpy(&header[header_field::method], method, method_length);
    put_le32(header, header_field::packed_size, static_cast<uint32_t>(packed_size));
    put_le32(header, header_field::original_size, static_cast<uint32_t>(source.data.size()));
    put_le16(header, header_field::time, source.dos_time);
    put_le16(header, header_field::date, source.dos_date);
    header[header_field::attributes] = source.attributes;
    header[header_field::level] = 0;
    header[header_field::name_length] = static_cast<uint8_t>(name_length);
    std::memcpy(&header[header_field::name], source.name.data(), name_length);
    put_le16(header, header_field::name + name_length,
             crc16_update(0, source.data.data(), source.data.size()));
    header[header_field::checksum] = header_checksum(header);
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
