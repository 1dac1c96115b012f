/*
 * Makes PCX test pictures in two ways and reads pictures back as RGB. The netpbm route passes
 * files through the directory given: pixels become a PPM, which ppmtopcx turns into PCX, and
 * pcxtoppm turns PCX into a PPM that is parsed here. The fixed file names in that directory are
 * overwritten by each call. The manual route builds a header and run-coded lines separately, for
 * the caller to join.
 */
#include "tests/support/pcx_pictures.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <gtest/gtest.h>

bool netpbm_missing()
{
    return !std::filesystem::exists(ppmtopcx_path) || !std::filesystem::exists(pcxtoppm_path);
}

void write_ppm(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes out(header.begin(), header.end());
    // The top byte falls away: 0x00123456 is written as 12 34 56.
    for (uint32_t p : pixels)
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    write_file(path, out);
}

bytes ppmtopcx(const std::string& dir, int width, int height, const std::vector<uint32_t>& pixels,
               const std::vector<std::string>& options)
{
    write_ppm(dir + "/in.ppm", width, height, pixels);
    std::vector<std::string> args = options;
    args.push_back(dir + "/in.ppm");
    run_options run;
    run.stdout_path = dir + "/out.pcx";
    run_result r = run_program(ppmtopcx_path, args, dir, run);
    // A failed run marks the test as failed but does not stop it, so the output file is read all
    // the same.
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(dir + "/out.pcx");
}

// A P6 file of maximum value 255, as pcxtoppm writes; empty when it is not.
static rgb_image parse_ppm(const bytes& file)
{
    std::string text(file.begin(), file.end());
    std::size_t at = 0;
    auto token = [&]() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        std::size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return text.substr(start, at - start);
    };
    if (token() != "P6")
        return {};
    rgb_image image;
    image.width = static_cast<unsigned>(std::stoul(token()));
    image.height = static_cast<unsigned>(std::stoul(token()));
    if (token() != "255")
        return {};
    // Exactly one is skipped, since the first pixel bytes may themselves have the value of a
    // blank.
    ++at;   // the one blank after the maximum
    image.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    if (image.rgb.size() != std::size_t(image.width) * image.height * 3)
        return {};
    return image;
}

rgb_image pcxtoppm(const std::string& dir, const bytes& pcx)
{
    write_file(dir + "/in.pcx", pcx);
    run_options options;
    options.stdout_path = dir + "/out.ppm";
    run_result r = run_program(pcxtoppm_path, {dir + "/in.pcx"}, dir, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return parse_ppm(read_file(dir + "/out.ppm"));
}

// Low byte first: 348, or 0x015C, is stored as 5C 01. Both bytes must already exist in b.
static void put16(bytes& b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

bytes pcx_header_bytes(const pcx_fields& f)
{
    bytes h(128, 0);
    h[0] = 10;
    h[1] = f.version;
    h[2] = 1;
    h[3] = f.bits;
    // The casts keep the bit pattern of negative corners: -1 is stored as FF FF.
    put16(h, 4, static_cast<uint16_t>(f.x_min));
    put16(h, 6, static_cast<uint16_t>(f.y_min));
    put16(h, 8, static_cast<uint16_t>(f.x_max));
    put16(h, 10, static_cast<uint16_t>(f.y_max));
    put16(h, 12, 75);
    put16(h, 14, 75);
    std::copy(f.palette.begin(), f.palette.begin() + std::min<std::ptrdiff_t>(48, f.palette.size()), h.begin() + 16);
    h[65] = f.planes;
    put16(h, 66, f.line_bytes);
    put16(h, 68, 1);
    return h;
}

static void append_runs(bytes& out, const bytes& part)
{
    for (std::size_t i = 0; i < part.size();) {
        std::size_t j = i;
        // A run stops at 63 because the count has only the low six bits of its byte: 70 copies of
        // 0x11 become FF 11 C7 11.
        while (j < part.size() && part[j] == part[i] && j - i < 63)
            ++j;
        std::size_t n = j - i;
        // A single byte of 0xC0 or more also needs a count, or a reader would take it for one:
        // 0xC5 becomes C1 C5.
        if (n > 1 || part[i] >= 0xC0)
            out.insert(out.end(), {static_cast<uint8_t>(0xC0 | n), part[i]});
        else
            out.push_back(part[i]);
        i = j;
    }
}

bytes pcx_run_code(const std::vector<bytes>& lines, bool across_lines)
{
    bytes out;
    if (!across_lines) {
        for (const bytes& line : lines)
            append_runs(out, line);
        return out;
    }
    bytes stream;
    for (const bytes& line : lines)
        stream.insert(stream.end(), line.begin(), line.end());
    append_runs(out, stream);
    return out;
}
