#include "tools/packer.h"

#include "archive/crc16.h"

#include <cstring>
#include <limits>

// The header is written with the field offsets the walk reads it by, and
// nothing after the CRC.

static std::vector<uint8_t> make_header(const pack_source& source, const char* method,
                                        std::size_t packed_size)
{
    std::size_t name_length = source.name.size();
    std::size_t counted = fixed_counted_bytes + name_length;
    std::vector<uint8_t> header(uncounted_bytes + counted);
    header[header_field::size] = static_cast<uint8_t>(counted);
    std::memcpy(&header[header_field::method], method, method_length);
    write_le(&header[header_field::packed_size], 4, static_cast<uint32_t>(packed_size));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(source.data.size()));
    write_le(&header[header_field::time], 2, source.dos_time);
    write_le(&header[header_field::date], 2, source.dos_date);
    header[header_field::attributes] = source.attributes;
    header[header_field::level] = 0;
    header[header_field::name_length] = static_cast<uint8_t>(name_length);
    std::memcpy(&header[header_field::name], source.name.data(), name_length);
    write_le(&header[header_field::name + name_length], crc_length,
             crc16_update(0, source.data.data(), source.data.size()));
    header[header_field::checksum] = header_sum(&header[uncounted_bytes], counted);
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
