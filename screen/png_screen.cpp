// The PNG screen: every picture the viewer draws becomes DIR/NNN-NAME.png,
// an 8-bit RGB image at the mode's own resolution. NNN counts the run's
// pictures from 001; NAME is the member's bare name with every byte that is
// not a safe file-name character (anything but ASCII letters, digits, ".",
// "-" and "_") replaced by "_", so that the file stays inside DIR whatever
// bytes the archive put into the name.
#include "screen/backends.h"

#include "platform/renderer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

static std::string picture_directory;
static unsigned pictures_written = 0;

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
    for (const char* c = member_name; *c && name.size() < longest_name; ++c)
        name += safe_name_byte(static_cast<unsigned char>(*c)) ? *c : '_';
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

bool png_screen_start(const std::string& directory)
{
    if (!make_directories(directory)) {
        std::fprintf(stderr, "kavrel: cannot use %s for pictures: %s\n", directory.c_str(),
                     std::strerror(errno));
        return false;
    }
    picture_directory = directory;
    pictures_written = 0;
    return true;
}

// libpng reports its errors through these; the message is kept for the one
// line the writer prints, and the jump leaves the write.
struct png_failure {
    std::jmp_buf jump;
    char message[200] = "";
};

static void png_error_handler(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

static void png_warning_handler(png_structp, png_const_charp)
{
}

// Writes the frame; false on failure, with libpng's reason in `failure`.
static bool write_png(std::FILE* file, const screen_frame& frame, png_failure& failure)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_error_handler, png_warning_handler);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(failure.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < frame.height; ++y)
        png_write_row(png, frame.rgb + static_cast<std::size_t>(y) * frame.width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void png_screen_picture(const screen_frame& frame, const char* member_name)
{
    std::string path = picture_directory + "/" + file_name(++pictures_written, member_name);
    if (frame.width == 0 || frame.height == 0) {
        std::fprintf(stderr, "kavrel: cannot write %s: the screen shows no picture\n", path.c_str());
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "kavrel: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    png_failure failure;
    bool written = write_png(file, frame, failure);
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        const char* reason =
            !written ? (failure.message[0] ? failure.message : "out of memory") : std::strerror(errno);
        std::fprintf(stderr, "kavrel: cannot write %s: %s\n", path.c_str(), reason);
        std::remove(path.c_str());
    }
}
