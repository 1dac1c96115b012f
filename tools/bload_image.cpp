#include "tools/bload_image.h"

#include "display/picture_formats.h"

#include <cstring>

std::vector<uint8_t> bload_image(const bload_source& source)
{
    bload_header header{};
    header.marker = bload_marker;
    set_le16(header.segment, source.segment);
    header.offset_low = static_cast<uint8_t>(source.offset);
    header.offset_high = static_cast<uint8_t>(source.offset >> 8);
    set_le16(header.length, source.length);
    std::vector<uint8_t> image(sizeof header + source.data.size());
    std::memcpy(image.data(), &header, sizeof header);
    if (!source.data.empty())
        std::memcpy(image.data() + sizeof header, source.data.data(), source.data.size());
    return image;
}
