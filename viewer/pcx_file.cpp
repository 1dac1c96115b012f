#include "viewer/pcx_file.h"

#include "viewer/pcx_runs.h"

#include "pc/palettes.h"
#include "pc/plane_spread.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

// How the bits of a pixel lie in a line of the file. Each line holds one
// row of `line_bytes` bytes per plane, plane 0 first.
enum class pixel_layout : uint8_t {
    packed,        // one plane of 1, 2 or 4 bits a pixel, leftmost in the high bits
    planar,        // 2 to 4 planes of 1 bit: plane n gives bit n of the colour
    palette_256,   // one plane of bytes, coloured by the palette at the file's end
    rgb_24,        // three planes of bytes: red, green, blue
};

struct file_layout {
    int32_t width = 0;
    int32_t height = 0;
    unsigned bits = 0;
    unsigned planes = 0;
    unsigned line_bytes = 0;   // per plane
    pixel_layout kind = pixel_layout::packed;
    bool known = false;
};

// The 256-colour palette: a 0x0C byte, then 256 RGB triples, the last 769
// bytes of the file.
inline constexpr uint8_t palette_256_marker = 0x0C;
inline constexpr std::size_t palette_256_bytes = 1 + 256 * 3;

static int16_t signed_field(const uint8_t (&field)[2])
{
    return static_cast<int16_t>(load_le16(field));
}

// The sizes come from the inclusive corners, which are signed words.
static file_layout layout_of(const pcx_header& header)
{
    file_layout layout;
    layout.width = int32_t(signed_field(header.x_max)) - signed_field(header.x_min) + 1;
    layout.height = int32_t(signed_field(header.y_max)) - signed_field(header.y_min) + 1;
    layout.bits = header.bits_per_pixel;
    layout.planes = header.planes;
    layout.line_bytes = load_le16(header.bytes_per_line);
    layout.known = true;
    if (layout.bits == 1 && layout.planes >= 2 && layout.planes <= 4)
        layout.kind = pixel_layout::planar;
    else if ((layout.bits == 1 || layout.bits == 2 || layout.bits == 4) && layout.planes == 1)
        layout.kind = pixel_layout::packed;
    else if (layout.bits == 8 && layout.planes == 1)
        layout.kind = pixel_layout::palette_256;
    else if (layout.bits == 8 && layout.planes == 3)
        layout.kind = pixel_layout::rgb_24;
    else
        layout.known = false;
    return layout;
}

template <typename... values>
static std::string phrase(const char* format, values... v)
{
    char text[160];
    std::snprintf(text, sizeof text, format, v...);
    return text;
}

std::string pcx_file_header_problem(const pcx_header& header)
{
    file_layout layout = layout_of(header);
    if (!layout.known)
        return phrase("no file view of %u bits per pixel in %u planes", layout.bits, layout.planes);
    if (layout.width <= 0 || layout.height <= 0)
        return phrase("its size, %d x %d, is no picture's", int(layout.width), int(layout.height));
    if (layout.width > pcx_file_largest_side || layout.height > pcx_file_largest_side ||
        int64_t(layout.width) * layout.height > pcx_file_largest_area)
        return phrase("%d x %d is larger than the file's view shows", int(layout.width), int(layout.height));
    if (uint64_t(layout.line_bytes) * 8 < uint64_t(layout.width) * layout.bits)
        return phrase("%u bytes per line cannot hold %d pixels of %u bits", layout.line_bytes, int(layout.width),
                      layout.bits);
    if (uint64_t(layout.planes) * layout.line_bytes * uint64_t(layout.height) > pcx_file_largest_line_bytes)
        return phrase("%u planes of %u bytes a line in %d lines are more than the file's view reads",
                      layout.planes, layout.line_bytes, int(layout.height));
    return "";
}

uint64_t pcx_file_byte_limit(const pcx_header& header)
{
    file_layout layout = layout_of(header);
    uint64_t lines = layout.height > 0 ? uint64_t(layout.height) : 0;
    return sizeof(pcx_header) + 2 * uint64_t(layout.planes) * layout.line_bytes * lines + palette_256_bytes;
}

// Colours ---------------------------------------------------------------------

using palette = std::array<rgb_colour, 256>;

// Files that carry no palette (the earliest versions, and many writers of
// one- and two-bit pictures) leave its 48 bytes zero. Such a picture is
// shown in the colours a card gives that many colours: black and white for
// two, the four of CGA mode 4, the sixteen for more.
static palette header_palette(const pcx_header& header, const file_layout& layout)
{
    palette colours{};
    bool blank = std::all_of(std::begin(header.palette), std::end(header.palette), [](uint8_t b) { return b == 0; });
    unsigned depth = layout.bits * layout.planes;
    if (!blank) {
        for (std::size_t i = 0; i < 16; ++i)
            colours[i] = {header.palette[3 * i], header.palette[3 * i + 1], header.palette[3 * i + 2]};
    } else if (depth == 1) {
        colours[0] = black;
        colours[1] = white;
    } else if (depth == 2) {
        std::copy(mode4_colours.begin(), mode4_colours.end(), colours.begin());
    } else {
        std::copy(standard_colours.begin(), standard_colours.end(), colours.begin());
    }
    return colours;
}

// False when the member does not end in the marker and 256 colours.
static bool end_palette(std::span<const uint8_t> member, palette& colours)
{
    if (member.size() < sizeof(pcx_header) + palette_256_bytes)
        return false;
    const uint8_t* at = member.data() + member.size() - palette_256_bytes;
    if (at[0] != palette_256_marker)
        return false;
    for (std::size_t i = 0; i < 256; ++i)
        colours[i] = {at[1 + 3 * i], at[2 + 3 * i], at[3 + 3 * i]};
    return true;
}

// The run stream ---------------------------------------------------------------

// The run stream over the member's bytes after the header (viewer/pcx_runs.h).
struct run_reader {
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    pcx_run run;
};

// The next `size` bytes of the stream into `line`; false when the data ends
// first.
static bool read_line(run_reader& runs, uint8_t* line, std::size_t size)
{
    auto next_byte = [&runs] { return runs.next == runs.end ? -1 : int{*runs.next++}; };
    std::size_t at = 0;
    while (at < size) {
        if (runs.run.copies_left == 0 && !pcx_next_run(next_byte, runs.run))
            return false;
        std::size_t piece = std::min<std::size_t>(runs.run.copies_left, size - at);
        std::memset(line + at, runs.run.value, piece);
        at += piece;
        runs.run.copies_left = static_cast<uint8_t>(runs.run.copies_left - piece);
    }
    return true;
}

// Pixels ------------------------------------------------------------------------

static void put(uint8_t* rgb, const rgb_colour& colour)
{
    rgb[0] = colour.r;
    rgb[1] = colour.g;
    rgb[2] = colour.b;
}

static void packed_row(const uint8_t* line, const file_layout& layout, const palette& colours, uint8_t* rgb)
{
    unsigned bits = layout.bits, mask = (1u << bits) - 1;
    for (int32_t x = 0; x < layout.width; ++x, rgb += 3) {
        unsigned first_bit = unsigned(x) * bits;
        unsigned shift = 8 - bits - first_bit % 8;
        put(rgb, colours[(line[first_bit / 8] >> shift) & mask]);
    }
}

static void planar_row(const uint8_t* line, const file_layout& layout, const palette& colours, uint8_t* rgb)
{
    for (int32_t x = 0; x < layout.width; x += 8) {
        uint64_t indices = 0;
        for (unsigned p = 0; p < layout.planes; ++p)
            indices |= plane_spread[line[p * layout.line_bytes + unsigned(x) / 8]] << p;
        int32_t count = std::min<int32_t>(8, layout.width - x);
        for (int32_t k = 0; k < count; ++k, rgb += 3)
            put(rgb, colours[(indices >> (8 * k)) & 0xFF]);
    }
}

static void palette_256_row(const uint8_t* line, const file_layout& layout, const palette& colours, uint8_t* rgb)
{
    for (int32_t x = 0; x < layout.width; ++x, rgb += 3)
        put(rgb, colours[line[x]]);
}

static void rgb_24_row(const uint8_t* line, const file_layout& layout, uint8_t* rgb)
{
    const uint8_t* red = line;
    const uint8_t* green = line + layout.line_bytes;
    const uint8_t* blue = line + 2 * layout.line_bytes;
    for (int32_t x = 0; x < layout.width; ++x, rgb += 3) {
        rgb[0] = red[x];
        rgb[1] = green[x];
        rgb[2] = blue[x];
    }
}

static void pixel_row(const uint8_t* line, const file_layout& layout, const palette& colours, uint8_t* rgb)
{
    switch (layout.kind) {
    case pixel_layout::packed: packed_row(line, layout, colours, rgb); break;
    case pixel_layout::planar: planar_row(line, layout, colours, rgb); break;
    case pixel_layout::palette_256: palette_256_row(line, layout, colours, rgb); break;
    case pixel_layout::rgb_24: rgb_24_row(line, layout, rgb); break;
    }
}

pcx_file_picture decode_pcx_file(std::span<const uint8_t> member)
{
    pcx_file_picture picture;
    if (member.size() < sizeof(pcx_header)) {
        picture.problem = pcx_file_header_cut_short;
        return picture;
    }
    pcx_header header;
    std::memcpy(&header, member.data(), sizeof header);
    picture.problem = pcx_file_header_problem(header);
    if (!picture.problem.empty())
        return picture;
    file_layout layout = layout_of(header);

    palette colours = header_palette(header, layout);
    std::span<const uint8_t> data = member.subspan(sizeof(pcx_header));
    if (layout.kind == pixel_layout::palette_256) {
        if (!end_palette(member, colours)) {
            picture.problem = "no 256-colour palette at its end";
            return picture;
        }
        data = data.first(data.size() - palette_256_bytes);
    }

    picture.width = static_cast<uint16_t>(layout.width);
    picture.height = static_cast<uint16_t>(layout.height);
    std::size_t row_bytes = std::size_t(layout.width) * 3;
    picture.rgb.assign(row_bytes * std::size_t(layout.height), 0);
    // The header check made sure that a plane's row holds the width, so
    // the rows read nothing beyond the line.
    std::vector<uint8_t> line(std::size_t(layout.planes) * layout.line_bytes, 0);
    run_reader runs{data.data(), data.data() + data.size(), {}};
    for (int32_t y = 0; y < layout.height; ++y) {
        if (!read_line(runs, line.data(), std::size_t(layout.planes) * layout.line_bytes))
            break;   // this line and those below stay black
        pixel_row(line.data(), layout, colours, &picture.rgb[row_bytes * std::size_t(y)]);
    }
    return picture;
}
