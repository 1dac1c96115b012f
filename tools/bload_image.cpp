/*
 * Serialises a header and a payload into one contiguous byte vector.
 */
#include "tools/bload_image.h"

#include "viewer/picture_formats.h"

#include <cstring>

std::vector<uint8_t> bload_image(uint16_t segment, uint16_t offset, uint16_t length,
                                 const std::vector<uint8_t>& data)
{
    bload_header header{};
    header.marker = bload_marker;
    store_le16(header.segment, segment);
    // The cast keeps the low eight bits: offset 0x1234 stores 0x34 here, then 0x12.
    header.offset_low = static_cast<uint8_t>(offset);
    header.offset_high = static_cast<uint8_t>(offset >> 8);
    store_le16(header.length, length);
    std::vector<uint8_t> image(sizeof header + data.size());
    std::memcpy(image.data(), &header, sizeof header);
    // An empty vector's data() may be null, which memcpy forbids even for zero bytes.
    if (!data.empty())
        std::memcpy(image.data() + sizeof header, data.data(), data.size());
    return image;
}
