// The PNG screen: every picture the viewer draws becomes DIR/NNN-NAME.png at
// the frame's own resolution. NNN counts the run's pictures from 001; NAME
// is the member's bare name (as -x names its file) with every byte that is
// not a safe file-name character (ASCII letters, digits, ".", "-" and "_",
// and the whole UTF-8 characters from U+00A0 up) replaced by "_", so that
// the file stays inside DIR whatever bytes the archive put into the name.
#include "screens/backends.h"

#include "dos/temporary_file.h"
#include "names/utf8_reading.h"
#include "pc/renderer.h"

#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// The PNG screen's state: its directory and how many pictures the run has
// given it.
struct png_screen {
    std::string directory;
    unsigned pictures_written = 0;
};

// Names stay well below the usual 255-byte limit of a directory entry.
inline constexpr std::size_t longest_name = 200;

static bool safe_name_byte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

static std::string file_name(unsigned number, const char* member_name)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03u", number);
    std::string name = prefix;
    name += '-';
    std::string_view text = member_name;
    for (std::size_t at = 0; at < text.size() && name.size() < longest_name;) {
        utf8_character c = utf8_character_at(text, at);
        if (c.valid && c.length > 1 && c.code_point >= 0xA0) {
            if (name.size() + c.length > longest_name)
                break;   // never a cut character
            name += text.substr(at, c.length);
        } else {
            c.length = 1;
            name += safe_name_byte(static_cast<unsigned char>(text[at])) ? text[at] : '_';
        }
        at += c.length;
    }
    return name + ".png";
}

// Each missing directory of the path is made in turn, as "mkdir -p" does.
static bool make_directories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// libpng (and zlib behind it) is loaded when the PNG screen starts, so that
// a run that writes no pictures does not map it: the loader's work for the
// two libraries would add some 7% to the start of every run.
#define KAVREL_TEXT(x) #x
#define KAVREL_NUMBER(x) KAVREL_TEXT(x)
static constexpr char png_library_name[] =
    "libpng" KAVREL_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." KAVREL_NUMBER(PNG_LIBPNG_VER_SONUM);

// The libpng functions the writer calls, as the header declares them.
struct png_functions {
    decltype(&png_create_write_struct) create_write_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_write_struct) destroy_write_struct;
    decltype(&png_get_error_ptr) get_error_ptr;
    decltype(&png_init_io) init_io;
    decltype(&png_set_IHDR) set_IHDR;
    decltype(&png_set_PLTE) set_PLTE;
    decltype(&png_set_filter) set_filter;
    decltype(&png_set_compression_level) set_compression_level;
    decltype(&png_write_info) write_info;
    decltype(&png_write_row) write_row;
    decltype(&png_write_end) write_end;
};
// The functions as looked up, or why they could not be.
struct png_library {
    png_functions functions{};
    std::string failure;
};

template <typename function>
static bool look_up(void* library, const char* name, function& found)
{
    found = reinterpret_cast<function>(dlsym(library, name));
    return found != nullptr;
}

static png_library load_png()
{
    png_library loaded;
    png_functions& libpng = loaded.functions;
    void* library = dlopen(png_library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.failure = dlerror();
        return loaded;
    }
    bool all = look_up(library, "png_create_write_struct", libpng.create_write_struct) &&
               look_up(library, "png_create_info_struct", libpng.create_info_struct) &&
               look_up(library, "png_destroy_write_struct", libpng.destroy_write_struct) &&
               look_up(library, "png_get_error_ptr", libpng.get_error_ptr) &&
               look_up(library, "png_init_io", libpng.init_io) &&
               look_up(library, "png_set_IHDR", libpng.set_IHDR) &&
               look_up(library, "png_set_PLTE", libpng.set_PLTE) &&
               look_up(library, "png_set_filter", libpng.set_filter) &&
               look_up(library, "png_set_compression_level", libpng.set_compression_level) &&
               look_up(library, "png_write_info", libpng.write_info) &&
               look_up(library, "png_write_row", libpng.write_row) &&
               look_up(library, "png_write_end", libpng.write_end);
    if (!all)
        loaded.failure = std::string(png_library_name) + ": a function is missing";
    return loaded;
}

// The library is loaded at the first use and stays: its functions are the
// same for every PNG screen, and libpng's error handler, which is given
// nothing but libpng's own state, needs one of them.
static const png_library& libpng_library()
{
    static const png_library library = load_png();
    return library;
}

std::shared_ptr<png_screen> png_screen_start(const std::string& directory)
{
    const std::string& failure = libpng_library().failure;
    if (!failure.empty()) {
        std::fprintf(stderr, "kavrel: cannot write PNG files: %s\n", failure.c_str());
        return nullptr;
    }
    if (!make_directories(directory)) {
        std::fprintf(stderr, "kavrel: cannot use %s for pictures: %s\n", directory.c_str(),
                     std::strerror(errno));
        return nullptr;
    }
    return std::make_shared<png_screen>(png_screen{directory, 0});
}

// libpng reports its errors through these; the message is kept for the one
// line the writer prints, and the jump leaves the write.
struct png_failure {
    std::jmp_buf jump;
    char message[200] = "";
};

static void png_error_handler(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<png_failure*>(libpng_library().functions.get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

static void png_warning_handler(png_structp, png_const_charp)
{
}

// A screen of the emulated card has at most 256 colours (16 in most modes,
// 2 or 4 in the CGA and Hercules ones), so a picture is written with a
// palette and the fewest bits a pixel that tell its colours apart: a
// 640 x 480 screen of 16 colours is 153,600 bytes of 4-bit pixels instead
// of 921,600 of RGB. Only a frame of more colours (a 24-bit picture shown as
// its file holds it) is written as RGB.
inline constexpr unsigned palette_limit = 256;

// The frame's pixels as palette indices, the palette in the order in which
// its colours first appear (so the same screen always gives the same file).
struct indexed_frame {
    std::vector<uint8_t> indices;   // width * height, rows top down
    png_color palette[palette_limit] = {};
    unsigned colours = 0;
    bool fits = false;   // at most palette_limit colours: written with a palette
};

// The colours seen so far, in an open-addressed table of sixteen times the
// palette's size keyed by the 24-bit RGB value, so that a colour is nearly
// always in the first slot its key hashes to. Neighbouring pixels mostly
// share their colour, so the last one is kept aside and most pixels of a
// smooth picture need no look-up; those of noise need one probe.
struct colour_table {
    static constexpr unsigned slot_bits = 12;
    static constexpr unsigned slots = 1u << slot_bits;
    static constexpr uint32_t empty = 0xFFFFFFFFu;   // no 24-bit colour has this key
    uint32_t keys[slots];
    uint8_t indices[slots] = {};
    colour_table() { std::fill(std::begin(keys), std::end(keys), empty); }
};

static unsigned first_slot(uint32_t key)
{
    return (key * 0x9E3779B1u) >> (32 - colour_table::slot_bits);
}

// The slot of `key`, or the empty slot where it belongs, from its first.
static unsigned colour_slot(const colour_table& table, uint32_t key)
{
    unsigned slot = first_slot(key);
    while (table.keys[slot] != colour_table::empty && table.keys[slot] != key)
        slot = (slot + 1) % colour_table::slots;
    return slot;
}

// A pixel's three bytes as one key, the first in the low bits.
static uint32_t colour_key_of_bytes(const uint8_t* rgb)
{
    return static_cast<uint32_t>(rgb[0]) | static_cast<uint32_t>(rgb[1]) << 8 |
           static_cast<uint32_t>(rgb[2]) << 16;
}

// The same key from one 32-bit load, where the byte after the pixel can be
// read: on a little-endian machine the load holds the three bytes in the
// same places.
static uint32_t colour_key(const uint8_t* rgb)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, rgb, sizeof word);
        return word & 0x00FFFFFFu;
    } else {
        return colour_key_of_bytes(rgb);
    }
}

// The palette index of a colour not in its first slot: found further on,
// or added. False when the palette is full.
[[gnu::noinline]] static bool look_up_colour(colour_table& table, indexed_frame& out, uint32_t key,
                                             const uint8_t* rgb, uint8_t& index)
{
    unsigned slot = colour_slot(table, key);
    if (table.keys[slot] == colour_table::empty) {
        if (out.colours == palette_limit)
            return false;
        table.keys[slot] = key;
        table.indices[slot] = static_cast<uint8_t>(out.colours);
        out.palette[out.colours++] = {rgb[0], rgb[1], rgb[2]};
    }
    index = table.indices[slot];
    return true;
}

// False when the frame has more colours than a palette holds.
static bool index_frame(const screen_frame& frame, indexed_frame& out)
{
    std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
    out.indices.resize(pixels);
    out.colours = 0;
    if (pixels == 0)
        return true;
    colour_table table;
    uint32_t last_key = colour_table::empty;
    uint8_t last_index = 0;
    auto take = [&](std::size_t i, uint32_t key, const uint8_t* rgb) {
        if (key != last_key) {
            unsigned slot = first_slot(key);
            if (table.keys[slot] == key)
                last_index = table.indices[slot];
            else if (!look_up_colour(table, out, key, rgb, last_index))
                return false;
            last_key = key;
        }
        out.indices[i] = last_index;
        return true;
    };
    // Every pixel but the last has a byte after it.
    const uint8_t* rgb = frame.rgb;
    std::size_t last = pixels - 1;
    for (std::size_t i = 0; i < last; ++i, rgb += 3)
        if (!take(i, colour_key(rgb), rgb))
            return false;
    return take(last, colour_key_of_bytes(rgb), rgb);
}

// The smallest PNG palette depth that holds `colours` indices.
static int palette_bit_depth(unsigned colours)
{
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// One row of indices packed at `depth` bits, the leftmost pixel in the
// highest bits of its byte, as PNG orders them; the last byte of a row is
// filled up with zero bits.
template <int depth>
static void pack_row(const uint8_t* indices, unsigned width, uint8_t* row)
{
    constexpr unsigned per_byte = 8 / depth;
    unsigned whole = width / per_byte;
    for (unsigned i = 0; i < whole; ++i, indices += per_byte) {
        unsigned byte = 0;
        for (unsigned k = 0; k < per_byte; ++k)
            byte = byte << depth | indices[k];
        row[i] = static_cast<uint8_t>(byte);
    }
    if (unsigned rest = width % per_byte) {
        unsigned byte = 0;
        for (unsigned k = 0; k < per_byte; ++k)
            byte = byte << depth | (k < rest ? indices[k] : 0);
        row[whole] = static_cast<uint8_t>(byte);
    }
}

static void pack_row(const uint8_t* indices, unsigned width, int depth, uint8_t* row)
{
    switch (depth) {
    case 1: pack_row<1>(indices, width, row); break;
    case 2: pack_row<2>(indices, width, row); break;
    case 4: pack_row<4>(indices, width, row); break;
    default: std::memcpy(row, indices, width); break;
    }
}

// Palette pixels do not predict from their neighbours the way levels of
// colour do, so rows go unfiltered (the choice PNG itself recommends for
// them), and zlib's fastest level still takes runs of a colour at a small
// fraction of their size.
static void set_fast_compression(png_structp png)
{
    const png_functions& libpng = libpng_library().functions;
    libpng.set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    libpng.set_compression_level(png, 1);
}

static void write_palette_rows(png_structp png, png_infop info, const screen_frame& frame,
                               const indexed_frame& indexed)
{
    const png_functions& libpng = libpng_library().functions;
    int depth = palette_bit_depth(indexed.colours);
    libpng.set_IHDR(png, info, frame.width, frame.height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    libpng.set_PLTE(png, info, indexed.palette, static_cast<int>(indexed.colours));
    set_fast_compression(png);
    libpng.write_info(png, info);
    std::vector<uint8_t> row((frame.width * depth + 7) / 8);
    for (unsigned y = 0; y < frame.height; ++y) {
        pack_row(&indexed.indices[static_cast<std::size_t>(y) * frame.width], frame.width, depth, row.data());
        libpng.write_row(png, row.data());
    }
}

static void write_rgb_rows(png_structp png, png_infop info, const screen_frame& frame)
{
    const png_functions& libpng = libpng_library().functions;
    libpng.set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    libpng.set_compression_level(png, 1);
    libpng.write_info(png, info);
    for (unsigned y = 0; y < frame.height; ++y)
        libpng.write_row(png, frame.rgb + static_cast<std::size_t>(y) * frame.width * 3);
}

// Writes the frame; false on failure, with libpng's reason in `failure`.
static bool write_png(std::FILE* file, const screen_frame& frame, png_failure& failure)
{
    const png_functions& libpng = libpng_library().functions;
    indexed_frame indexed;
    // Kept in the indexed frame, which lives in memory, not in a local that
    // setjmp could leave clobbered.
    indexed.fits = index_frame(frame, indexed);
    png_structp png =
        libpng.create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_error_handler, png_warning_handler);
    if (!png)
        return false;
    png_infop info = libpng.create_info_struct(png);
    if (!info || setjmp(failure.jump)) {
        libpng.destroy_write_struct(&png, &info);
        return false;
    }
    libpng.init_io(png, file);
    if (indexed.fits)
        write_palette_rows(png, info, frame, indexed);
    else
        write_rgb_rows(png, info, frame);
    libpng.write_end(png, info);
    libpng.destroy_write_struct(&png, &info);
    return true;
}

// The file is written under a temporary name in DIR and renamed to its own
// name once whole: a link planted at the name is replaced, never written
// through, and a file already there stays as it was until the new one is
// complete (a full disk leaves it untouched, and no temporary behind).
static bool open_picture_file(temporary_file& file, const std::string& path)
{
    if (!temporary_file_create(file, path)) {
        std::fprintf(stderr, "kavrel: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Closes the written file and puts it in place; `written` false (the
// encoder's failure, with its reason) removes it instead.
static bool put_picture_in_place(temporary_file& file, bool written, const char* reason)
{
    if (written && !temporary_file_close(file)) {
        written = false;
        reason = std::strerror(errno);
    }
    if (written && !temporary_file_rename(file)) {
        written = false;
        reason = std::strerror(errno);
    }
    if (!written) {
        temporary_file_remove(file);
        std::fprintf(stderr, "kavrel: cannot write %s: %s\n", file.final_name.c_str(), reason);
    }
    return written;
}

bool png_screen_picture(png_screen& screen, const screen_frame& frame, const char* member_name)
{
    std::string path = screen.directory + "/" + file_name(++screen.pictures_written, member_name);
    if (frame.width == 0 || frame.height == 0) {
        std::fprintf(stderr, "kavrel: cannot write %s: the screen shows no picture\n", path.c_str());
        return false;
    }
    temporary_file file;
    if (!open_picture_file(file, path))
        return false;
    png_failure failure;
    bool written = write_png(file.stream, frame, failure);
    return put_picture_in_place(file, written, failure.message[0] ? failure.message : "out of memory");
}
