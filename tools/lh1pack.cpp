// lh1pack: writes an LZH archive of level-0 headers from the files named on
// the command line, each compressed as "-lh1-" or stored as "-lh0-".
#include "tools/packer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

// Packs in two passes: main loads all inputs into memory through load_source, and write_archive
// opens the output after the last one has loaded. An unusable input therefore leaves an existing
// archive untouched, and memory must hold all the files at once. Each pack_source carries the
// stored name, data, stamp and attributes from the first pass to pack_member, whose bytes go to
// the file in command-line order.
static const char usage_text[] = "usage: lh1pack [-v] OUT.lzh FILE...\n";

struct dos_stamp {
    uint16_t time;
    uint16_t date;
};

// MS-DOS dates count years from 1980 in 7 bits, so 1980 to 2107; times keep
// seconds in 2-second steps.
static dos_stamp dos_stamp_from(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980)
        return {0, 0x0021};   // 1980-01-01 00:00:00
    // A later year would overflow its 7 bits: 2108 gives 128 << 9 = 65536, which the cast to 16
    // bits cuts to 0, the year 1980.
    if (local.tm_year + 1900 > 2107)
        return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;   // a leap second
    uint16_t time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
    // For example, 1995-03-15 packs as 15 << 9 | 3 << 5 | 15 = 0x1E6F.
    uint16_t date =
        static_cast<uint16_t>((local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    return {time, date};
}

// Archives of the time separate directories with '\\'.
static std::string stored_name(const char* path)
{
    std::string name = path;
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

// Appends to data, so the caller passes it empty. On failure errno holds the reason for the caller
// to print, and data may keep the part already read.
static bool read_whole_file(const char* path, std::vector<uint8_t>& data)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        data.insert(data.end(), block, block + got);
    bool failed = std::ferror(file) != 0;
    // fclose may change errno, so the value left by a failed read is kept across it.
    int saved_errno = errno;
    std::fclose(file);
    errno = saved_errno;
    return !failed;
}

// Reads one input and its stamp; prints why on failure.
static bool load_source(const char* path, pack_source& source)
{
    source.name = stored_name(path);
    if (source.name.size() > max_name_bytes) {
        std::fprintf(stderr, "lh1pack: %s: name longer than %zu bytes\n", path, max_name_bytes);
        return false;
    }
    struct stat status {};
    if (stat(path, &status) != 0) {
        std::fprintf(stderr, "lh1pack: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // On Linux fopen can open a directory for reading and only the read fails, so it is caught
    // here first.
    if (S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "lh1pack: %s: is a directory\n", path);
        return false;
    }
    if (!read_whole_file(path, source.data)) {
        std::fprintf(stderr, "lh1pack: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    if (source.data.size() > UINT32_MAX) {
        std::fprintf(stderr, "lh1pack: %s: larger than 4 GB\n", path);
        return false;
    }
    dos_stamp stamp = dos_stamp_from(status.st_mtime);
    source.dos_time = stamp.time;
    source.dos_date = stamp.date;
    source.attributes = (status.st_mode & S_IWUSR) ? 0x20 : 0x21;   // read-only when the owner cannot write
    return true;
}

static void report_member(const pack_source& source, const std::vector<uint8_t>& member)
{
    // A level-0 header takes 24 bytes besides the name; what follows it in the member is the
    // packed data.
    std::size_t header_bytes = 24 + source.name.size();
    std::size_t packed = member.size() - header_bytes;
    // An empty file would divide by zero, so it counts as 100%.
    double percent = source.data.empty() ? 100.0 : 100.0 * packed / source.data.size();
    std::printf("%-40s %10zu %10zu %5.1f%% %.5s\n", source.name.c_str(), source.data.size(), packed, percent,
                reinterpret_cast<const char*>(&member[2]));
}

static bool write_archive(const char* path, const std::vector<pack_source>& sources, bool verbose)
{
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "lh1pack: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = true;
    for (const pack_source& source : sources) {
        std::vector<uint8_t> member = pack_member(source);
        // After a failed write the later ones are skipped, though the loop still packs and reports
        // the remaining members.
        ok = ok && std::fwrite(member.data(), 1, member.size(), out) == member.size();
        if (verbose)
            report_member(source, member);
    }
    ok = ok && std::fputc(0, out) != EOF;   // the closing size byte of 0
    // fclose comes first in the condition so that it runs even after a failure; it also flushes,
    // and so can report a full disk.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "lh1pack: %s: write failed\n", path);
        std::remove(path);
    }
    return ok;
}

int main(int argc, char** argv)
{
    int first = 1;
    bool verbose = false;
    if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
        verbose = true;
        first = 2;
    }
    // The archive and at least one input must remain after the option.
    if (argc - first < 2) {
        std::fputs(usage_text, stderr);
        return 1;
    }
    std::vector<pack_source> sources(static_cast<std::size_t>(argc - first - 1));
    for (int i = first + 1; i < argc; ++i)
        if (!load_source(argv[i], sources[static_cast<std::size_t>(i - first - 1)]))
            return 1;   // no archive is written when an input is unusable
    return write_archive(argv[first], sources, verbose) ? 0 : 1;
}
