// bloadpack: writes a BLOAD memory image of a file's bytes.
#include "tools/bload_image.h"
#include "tools/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

static const char usage_text[] =
    "usage: bloadpack [-o OFFSET] [-l LENGTH] SEGMENT IN OUT\n"
    "  SEGMENT, OFFSET and LENGTH are numbers of 0 to 0xFFFF (C notation);\n"
    "  LENGTH defaults to the size of IN, OFFSET to 0.\n";

// Base 0 lets the prefix choose the radix, so "16", "0x10" and "020" all give 16.
static std::optional<uint16_t> number_of(const char* text)
{
    char* end = nullptr;
    // strtoul reports overflow through errno but never clears it, so an old error would reject a
    // good number.
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 0);
    // Text with no digits leaves `end` at the start, and trailing characters leave it short of the
    // terminator; "-1" wraps to a huge value and fails the range test.
    if (errno != 0 || end == text || *end != '\0' || value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

int main(int argc, char** argv)
{
    uint16_t offset = 0;
    std::optional<uint16_t> length;
    int next = 1;
    // Options are taken in pairs: "-o 4 0xB800 in out" moves `next` from 1 to 3, leaving three
    // operands.
    for (; next + 1 < argc && argv[next][0] == '-'; next += 2) {
        std::optional<uint16_t> value = number_of(argv[next + 1]);
        if (!value || argv[next][2] != '\0' || (argv[next][1] != 'o' && argv[next][1] != 'l')) {
            std::fputs(usage_text, stderr);
            return 2;
        }
        if (argv[next][1] == 'o')
            offset = *value;
        else
            length = *value;
    }
    std::optional<uint16_t> segment = next < argc ? number_of(argv[next]) : std::nullopt;
    if (argc - next != 3 || !segment) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    std::vector<uint8_t> data;
    if (!read_whole_file(argv[next + 1], data)) {
        std::fprintf(stderr, "bloadpack: cannot read %s: %s\n", argv[next + 1], std::strerror(errno));
        return 1;
    }
    // The length field has 16 bits, so 65,536 would be stored as 0; with -l a longer file is still
    // written whole.
    if (!length && data.size() > 0xFFFF) {
        std::fprintf(stderr, "bloadpack: %s has more than 65535 bytes; give -l\n", argv[next + 1]);
        return 1;
    }
    std::vector<uint8_t> image =
        bload_image(*segment, offset, length.value_or(static_cast<uint16_t>(data.size())), data);
    std::FILE* out = std::fopen(argv[next + 2], "wb");
    bool written = out && std::fwrite(image.data(), 1, image.size(), out) == image.size();
    // Closing flushes buffered bytes, so a write error may first show here.
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "bloadpack: cannot write %s: %s\n", argv[next + 2], std::strerror(errno));
        return 1;
    }
    return 0;
}
