/*
 * Reads and writes pictures with libpng's simplified interface, and reads the layout of a PNG
 * directly from its chunks. The direct reading is needed because the libpng route converts to
 * 8-bit RGB and so hides the stored depth, colour type and palette. It checks no chunk CRCs.
 */
#include "tests/support/png_file.h"

#include "tests/support/scratch.h"

#include <png.h>

#include <cstring>

bool read_png(const std::string& path, rgb_image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set between the two read calls: the first fills in the file's own format, the second
    // converts to the one found here, which also determines the buffer size.
    png.format = PNG_FORMAT_RGB;
    image.width = png.width;
    image.height = png.height;
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr);
    png_image_free(&png);
    return ok;
}

bool write_rgb_png(const std::string& path, const rgb_image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
    png_image_free(&png);
    return ok;
}

static uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The signature, then chunks of a 4-byte length, a 4-byte type, the data
// and a 4-byte CRC; IHDR comes first and PLTE, where there is one, before
// the first IDAT.
bool read_png_layout(const std::string& path, png_layout& layout)
{
    if (!file_exists(path))
        return false;
    bytes file = read_file(path);
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) and a whole IHDR chunk: length, type, 13 data bytes and CRC.
    if (file.size() < 33 || std::memcmp(file.data(), signature, 8) != 0 ||
        std::memcmp(&file[12], "IHDR", 4) != 0)
        return false;
    layout = {file[24], file[25], 0};
    for (std::size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = be32(&file[at]);
        if (std::memcmp(&file[at + 4], "PLTE", 4) == 0)
            layout.palette_entries = length / 3;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            break;
        // The length counts the data alone: an IHDR of 13 at offset 8 leads to offset 33.
        at += 12 + static_cast<std::size_t>(length);
    }
    return true;
}
