// samplepics: computes the pixels of the sample archive's pictures and writes
// them where samples/make-sample turns them into picture members:
//
//   mandel.ppm   640 x 480 in the sixteen EGA colours (for ppmtopcx, 4 planes)
//   ega16.ppm    those colours in index order (ppmtopcx's palette)
//   rings.scr    a 320 x 200 four-colour CGA screen as it lies at B800
//   title.scr    an 80 x 25 text screen, character and attribute per cell
//
// `samplepics -views N DIR` writes instead view-001.ppm to view-N.ppm, N
// different 640 x 480 views of the set in the same colours, and ega16.ppm:
// pictures of one kind for the picture benchmark. `samplepics -noise N DIR`
// writes noise-001.ppm to noise-N.ppm, 640 x 480 pictures of random pixels
// in the same colours (the same ones on every run), and ega16.ppm: pictures
// whose runs are one pixel long.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

static const uint32_t ega_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

static bool write_bytes(const std::string& path, const bytes& data)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out && std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (out && std::fclose(out) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "samplepics: cannot write %s\n", path.c_str());
    return ok;
}

static bytes ppm(int width, int height, const std::vector<uint8_t>& indexes)
{
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes out(header.begin(), header.end());
    for (uint8_t i : indexes)
        out.insert(out.end(), {uint8_t(ega_colours[i] >> 16), uint8_t(ega_colours[i] >> 8), uint8_t(ega_colours[i])});
    return out;
}

// The part of the plane a picture shows: its left and top edges and its
// extent.
struct view {
    double left = -2.2, top = -1.2, across = 3.2, down = 2.4;
};

// The set in black; outside, the escape time picks one of the fifteen
// other colours.
static std::vector<uint8_t> mandelbrot(int width, int height, const view& v = {})
{
    std::vector<uint8_t> indexes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double cr = v.left + v.across * x / width, ci = v.top + v.down * y / height;
            double zr = 0, zi = 0;
            int n = 0;
            while (n < 96 && zr * zr + zi * zi < 4) {
                double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
                ++n;
            }
            indexes.push_back(n == 96 ? 0 : static_cast<uint8_t>(1 + n % 15));
        }
    }
    return indexes;
}

// Rings around the centre in colours 1 to 3 on black. Even lines lie in the
// first 8 KB bank, odd lines in the second, four pixels to a byte.
static bytes cga_rings()
{
    bytes screen(16384, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            double dx = x - 160, dy = (y - 100) * 1.2;   // the CGA's pixels are taller than wide
            int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy) / 9);
            int colour = ring > 10 ? ((x / 16 + y / 10) % 2 ? 1 : 0) : ring % 4;
            screen[(y & 1) * 8192 + (y >> 1) * 80 + x / 4] |= static_cast<uint8_t>(colour << (6 - 2 * (x % 4)));
        }
    }
    return screen;
}

static void put_text(bytes& screen, int row, int column, const char* text, uint8_t attribute)
{
    for (; *text && column < 80; ++text, ++column) {
        screen[2 * (row * 80 + column)] = static_cast<uint8_t>(*text);
        screen[2 * (row * 80 + column) + 1] = attribute;
    }
}

static void put_cell(bytes& screen, int row, int column, uint8_t character, uint8_t attribute)
{
    screen[2 * (row * 80 + column)] = character;
    screen[2 * (row * 80 + column) + 1] = attribute;
}

// A double frame, a title, the 128 colour pairs and the upper half of the
// character set.
static bytes title_screen()
{
    bytes screen;
    for (int i = 0; i < 2000; ++i)
        screen.insert(screen.end(), {' ', 0x17});
    for (int c = 1; c < 79; ++c) {
        put_cell(screen, 0, c, 0xCD, 0x1F);
        put_cell(screen, 24, c, 0xCD, 0x1F);
    }
    for (int r = 1; r < 24; ++r) {
        put_cell(screen, r, 0, 0xBA, 0x1F);
        put_cell(screen, r, 79, 0xBA, 0x1F);
    }
    put_cell(screen, 0, 0, 0xC9, 0x1F);
    put_cell(screen, 0, 79, 0xBB, 0x1F);
    put_cell(screen, 24, 0, 0xC8, 0x1F);
    put_cell(screen, 24, 79, 0xBC, 0x1F);
    put_text(screen, 2, 29, " kavrel sample pictures ", 0x4E);
    put_text(screen, 4, 4, "A text screen saved with BSAVE: 4000 bytes, a character and its colours", 0x1B);
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 16; ++foreground) {
            uint8_t attribute = static_cast<uint8_t>(background << 4 | foreground);
            put_cell(screen, 7 + background, 8 + 4 * foreground, 0xFE, attribute);
            put_cell(screen, 7 + background, 9 + 4 * foreground, 'A' + foreground, attribute);
        }
    for (int i = 0; i < 128; ++i)
        put_cell(screen, 17 + i / 64, 8 + i % 64, static_cast<uint8_t>(128 + i), 0x1E);
    put_text(screen, 21, 6, "Blinking text:", 0x17);
    put_text(screen, 21, 21, " PRESS ANY KEY ", 0xCF);
    return screen;
}

// Views that close in on a point of the set's edge, each a little nearer
// than the one before.
static bool write_views(const std::string& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        double scale = std::pow(0.9, i);
        view v{-0.7436 - 1.6 * scale, 0.1318 - 1.2 * scale, 3.2 * scale, 2.4 * scale};
        char name[32];
        std::snprintf(name, sizeof name, "/view-%03d.ppm", i + 1);
        if (!write_bytes(dir + name, ppm(640, 480, mandelbrot(640, 480, v))))
            return false;
    }
    return true;
}

// Each pixel one of the sixteen colours at random, from a 32-bit
// xorshift generator seeded by the picture's number: 16 colours in 4 bits
// of each step, so that neighbours are independent.
static bool write_noise(const std::string& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(i + 1) * 0x85EBCA6Bu;
        std::vector<uint8_t> indexes(640 * 480);
        for (uint8_t& index : indexes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            index = static_cast<uint8_t>(state >> 28);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/noise-%03d.ppm", i + 1);
        if (!write_bytes(dir + name, ppm(640, 480, indexes)))
            return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    bool series = argc == 4 && std::atoi(argv[2]) > 0;
    bool views = series && std::strcmp(argv[1], "-views") == 0;
    bool noise = series && std::strcmp(argv[1], "-noise") == 0;
    if (argc != 2 && !views && !noise) {
        std::fputs("usage: samplepics DIR | samplepics -views N DIR | samplepics -noise N DIR\n", stderr);
        return 2;
    }
    std::string dir = argv[argc - 1];
    std::vector<uint8_t> palette(16);
    for (int i = 0; i < 16; ++i)
        palette[i] = static_cast<uint8_t>(i);
    if (views || noise) {
        int count = std::atoi(argv[2]);
        bool written = views ? write_views(dir, count) : write_noise(dir, count);
        return write_bytes(dir + "/ega16.ppm", ppm(16, 1, palette)) && written ? 0 : 1;
    }
    bool ok = write_bytes(dir + "/mandel.ppm", ppm(640, 480, mandelbrot(640, 480))) &&
              write_bytes(dir + "/ega16.ppm", ppm(16, 1, palette)) && write_bytes(dir + "/rings.scr", cga_rings()) &&
              write_bytes(dir + "/title.scr", title_screen());
    return ok ? 0 : 1;
}
