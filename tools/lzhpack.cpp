// lzhpack: writes an LZH archive from the files named on the command line
// and the files under the directories named there, each compressed by the
// method asked for or stored as "-lh0-", with headers of the level asked for.
#include "encoder/packer.h"
#include "tools/whole_file.h"

#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

static const char usage_text[] =
    "usage: lzhpack [-v] [-m lh0|lh1|lh5|lh6|lh7] [-l 0|1|2] OUT.lzh FILE|DIRECTORY...\n"
    "       lzhpack --help | --version\n"
    "Packs each FILE, and the files under each DIRECTORY in byte order of\n"
    "their paths, into OUT.lzh. A member keeps its path as given, with \"\\\"\n"
    "between the parts.\n"
    "-m codes each member by that method (default lh5), or stores it as -lh0-\n"
    "   when that would not be smaller.\n"
    "-l writes headers of that level: by default 2 for lh5 to lh7, 0 for lh0\n"
    "   and lh1. At level 0 names are limited to 76 bytes; levels 1 and 2\n"
    "   keep the directory apart, and level 1 limits the last part to 230.\n"
    "-v prints the name, both sizes and the method of each member.\n";
static_assert(max_name_bytes == 76 && level1_longest_name == 230, "the usage text states the limits");

struct dos_words {
    uint16_t time;
    uint16_t date;
};

// MS-DOS dates count years from 1980 in 7 bits, so 1980 to 2107; times keep
// seconds in 2-second steps.
static dos_words dos_words_from(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980)
        return {dos_time_word(0, 0, 0), dos_date_word(1980, 1, 1)};
    if (local.tm_year + 1900 > 2107)
        return {dos_time_word(23, 59, 58), dos_date_word(2107, 12, 31)};
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;   // a leap second
    return {dos_time_word(local.tm_hour, local.tm_min, seconds),
            dos_date_word(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

// Archives of the time separate directories with '\\'. A leading "./" says
// nothing about the member and is left out.
static std::string stored_name(const std::string& path)
{
    std::string name = path;
    while (name.size() > 2 && name[0] == '.' && name[1] == '/')
        name.erase(0, name.find_first_not_of('/', 1));
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return name;
}

static bool refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "lzhpack: %s: %s\n", path.c_str(), why);
    return false;
}

// Why a name does not fit the level's header.
static const char* name_limit_text(uint8_t level)
{
    static_assert(max_name_bytes == 76 && level1_longest_name == 230, "the texts state the limits");
    if (level == 0)
        return "name longer than 76 bytes";
    if (level == 1)
        return "last part of the name longer than 230 bytes";
    return "name longer than a header holds";
}

// Level 2 stores the time as a 32-bit count of seconds since 1970.
static uint32_t unix_seconds(std::time_t when)
{
    if (when < 0)
        return 0;
    if (static_cast<uint64_t>(when) > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(when);
}

// Reads one input and its stamp; prints why on failure.
static bool load_source(const std::string& path, uint8_t level, pack_source& source)
{
    source.name = stored_name(path);
    if (!name_fits(source.name, level))
        return refuse(path, name_limit_text(level));
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return refuse(path, std::strerror(errno));
    if (!read_whole_file(path.c_str(), source.data))
        return refuse(path, std::strerror(errno));
    if (source.data.size() > UINT32_MAX)
        return refuse(path, "larger than 4 GB");
    dos_words stamp = dos_words_from(status.st_mtime);
    source.dos_time = stamp.time;
    source.dos_date = stamp.date;
    source.unix_time = unix_seconds(status.st_mtime);
    source.attributes = dos_attribute_archive;
    if (!(status.st_mode & S_IWUSR))
        source.attributes |= dos_attribute_read_only;   // the owner cannot write
    return true;
}

static void report_member(const pack_source& source, const packed_member& member)
{
    std::size_t packed = member.data.size();
    double percent = source.data.empty() ? 100.0 : 100.0 * packed / source.data.size();
    std::printf("%-40s %10zu %10zu %5.1f%% %.5s\n", source.name.c_str(), source.data.size(), packed, percent,
                reinterpret_cast<const char*>(&member.header[header_field::method]));
}

static bool write_archive(const char* path, const std::vector<pack_source>& sources,
                          const pack_options& options, bool verbose)
{
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "lzhpack: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // An empty vector may have no address, which fwrite may not be given.
    auto put = [&](const std::vector<uint8_t>& bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    };
    bool ok = true;
    for (const pack_source& source : sources) {
        packed_member member = pack_member_parts(source, options);
        ok = ok && put(member.header) && put(member.data);
        if (verbose)
            report_member(source, member);
    }
    ok = ok && std::fputc(0, out) != EOF;   // the closing size byte of 0
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "lzhpack: %s: write failed\n", path);
        std::remove(path);
    }
    return ok;
}

// The files under a directory, in byte order of their paths. Symbolic links
// to directories are not followed, so that no walk can loop; anything that
// is neither a file nor a directory is refused rather than left out.
static bool files_under(const std::string& directory, std::vector<std::string>& paths)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    fs::recursive_directory_iterator walk(directory, error), end;
    for (; !error && walk != end; walk.increment(error)) {
        const std::string path = walk->path().string();
        std::error_code kind_error;
        if (walk->is_directory(kind_error) && walk->is_symlink(kind_error))
            return refuse(path, "link to a directory, not followed");
        if (walk->is_directory(kind_error))
            continue;
        if (!walk->is_regular_file(kind_error))
            return refuse(path, kind_error ? kind_error.message().c_str() : "not a file or a directory");
        found.push_back(path);
    }
    if (error)
        return refuse(directory, error.message().c_str());
    std::sort(found.begin(), found.end());   // std::string compares bytes as unsigned
    paths.insert(paths.end(), found.begin(), found.end());
    return true;
}

// The inputs named on the command line, each directory replaced by the files
// under it.
static bool input_paths(int count, char** arguments, std::vector<std::string>& paths)
{
    for (int i = 0; i < count; ++i) {
        struct stat status {};
        if (stat(arguments[i], &status) == 0 && S_ISDIR(status.st_mode)) {
            if (!files_under(arguments[i], paths))
                return false;
        } else {
            paths.push_back(arguments[i]);   // load_source reports what is wrong with it
        }
    }
    return true;
}

struct command_line {
    pack_options options{pack_method::lh5, 2};
    bool verbose = false;
    int first = 1;   // the archive's argument
};

// The options before the archive, then the archive and at least one input.
static bool parse_options(int argc, char** argv, command_line& line)
{
    bool level_given = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        std::string option = argv[at];
        if (option == "-v") {
            line.verbose = true;
        } else if (option == "-m" && at + 1 < argc) {
            if (!pack_method_named(argv[++at], line.options.method))
                return false;
        } else if (option == "-l" && at + 1 < argc) {
            std::string level = argv[++at];
            if (level.size() != 1 || level[0] < '0' || level[0] > '2')
                return false;
            line.options.level = static_cast<uint8_t>(level[0] - '0');
            level_given = true;
        } else {
            return false;
        }
    }
    if (!level_given)
        line.options.level =
            line.options.method == pack_method::lh0 || line.options.method == pack_method::lh1 ? 0 : 2;
    line.first = at;
    return argc - at >= 2;
}

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        std::fputs(argv[1][2] == 'h' ? usage_text : "lzhpack " KAVREL_VERSION "\n", stdout);
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "lzhpack: write error: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    command_line line;
    if (!parse_options(argc, argv, line)) {
        std::fputs(usage_text, stderr);
        return 1;
    }
    std::vector<std::string> paths;
    if (!input_paths(argc - line.first - 1, argv + line.first + 1, paths))
        return 1;
    std::vector<pack_source> sources(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!load_source(paths[i], line.options.level, sources[i]))
            return 1;   // no archive is written when an input is unusable
    return write_archive(argv[line.first], sources, line.options, line.verbose) ? 0 : 1;
}
