// lzhpack: writes an LZH archive from the files named on the command line
// and everything under the directories named there, each file compressed by
// the method asked for or stored as "-lh0-", with headers of the level asked
// for. The archive is written under a temporary name and replaces OUT only
// when it is whole.
#include "archive/header_levels.h"
#include "encoder/packer.h"
#include "names/charsets.h"
#include "tools/pack_inputs.h"
#include "tools/pack_writer.h"
#include "tools/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Runs the packer from the command line: main parses the options into one command_line, then
// gathers the inputs, checks OUT, opens the temporary output, writes the members and commits, in
// that order. Nothing is created on disk until the inputs have been looked at and OUT has been
// found replaceable, so a refusal up to then leaves no trace. parse_options settles the level once
// and copies it to the writer's options and to the input rules, which must agree on it. A failure
// is reported where it is found, and main turns it into exit status 1.
static const char usage_text[] =
    "usage: lzhpack [-v] [-q] [-f] [-j N] [--links] [--names=CHARSET]\n"
    "               [-m lh0|lh1|lh5|lh6|lh7] [-l 0|1|2] OUT.lzh FILE|DIRECTORY...\n"
    "       lzhpack --help | --version\n"
    "Packs each FILE, and each DIRECTORY with everything under it in byte order\n"
    "of the paths, into OUT.lzh. A member keeps its path as given, with \"\\\"\n"
    "between the parts. Directories are -lhd- entries at levels 1 and 2.\n"
    "-m codes each file by that method (default lh5), or stores it as -lh0-\n"
    "   when that would not be smaller.\n"
    "-l writes headers of that level: by default 2 for lh5 to lh7, 0 for lh0\n"
    "   and lh1. At level 0 names are limited to 76 bytes; levels 1 and 2\n"
    "   keep the directory apart, and level 1 limits the last part to 230.\n"
    "   Level 2 stores each member's Unix mode and files of 4 GiB and more.\n"
    "-j N codes N members at once (default: the processors available); the\n"
    "   archive is the same for every N.\n"
    "-f replaces an OUT that is not an LZH archive.\n"
    "--links stores a symbolic link as a -lhd- link entry (else it is refused).\n"
    "--names=CHARSET stores the names in that set (cp437, cp850, cp932 or sjis,\n"
    "   euc-jp, cp1252, latin1, macroman, utf-8); by default UTF-8 at levels 1\n"
    "   and 2 (system id U, with the Unix time and mode) and cp437 at level 0.\n"
    "   A name the set cannot hold as it is is refused. At levels 1 and 2 a\n"
    "   name beyond ASCII also goes in UTF-16 with its set's code page.\n"
    "-v prints the name, both sizes and the method of each member.\n"
    "-q prints no progress line (shown on a terminal for large inputs).\n";
static_assert(max_name_bytes == 76 && level1_longest_name == 230, "the usage text states the limits");

struct command_line {
    // The worker count of 0 stands for no -j; main then fills in the processors available.
    pack_run run{{pack_method::lh5, 2}, 0, false, true};
    input_rules rules;
    bool force = false;
    int first = 1;   // the archive's argument
};

static bool parse_workers(const char* text, unsigned& workers)
{
    char* end = nullptr;
    // strtoul reports a number too large for it only through errno, hence the reset. end shows
    // whether anything was read and whether all of it was, so "" and "4x" both fail.
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    // strtoul takes a minus sign and wraps the value round, so a leading one is refused by its
    // look.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1024 || text[0] == '-')
        return false;
    workers = static_cast<unsigned>(value);
    return true;
}

// The options before the archive, then the archive and at least one input.
static bool parse_options(int argc, char** argv, command_line& line)
{
    bool level_given = false;
    int at = 1;
    // Options end at the first argument without a leading "-", which is OUT; arguments after it
    // are inputs even when they begin with "-".
    for (; at < argc && argv[at][0] == '-'; ++at) {
        std::string option = argv[at];
        if (option == "-v") {
            line.run.verbose = true;
        } else if (option == "-q") {
            line.run.progress = false;
        } else if (option == "-f") {
            line.force = true;
        } else if (option == "--links") {
            line.rules.links = true;
        } else if (option.rfind("--names=", 0) == 0) {
            // "auto" is the default; "raw" keeps bytes only in a reader.
            std::optional<names_setting> setting = names_setting_of(option.substr(8));
            if (!setting || setting->how == names_setting::kind::raw)
                return false;
            // Cleared first so that the last --names wins: --names=auto after --names=cp932 goes
            // back to the default.
            line.rules.names.reset();
            if (setting->how == names_setting::kind::fixed)
                line.rules.names = setting->set;
        } else if (option == "-j" && at + 1 < argc) {
            if (!parse_workers(argv[++at], line.run.workers))
                return false;
        } else if (option == "-m" && at + 1 < argc) {
            if (!pack_method_named(argv[++at], line.run.options.method))
                return false;
        } else if (option == "-l" && at + 1 < argc) {
            std::string level = argv[++at];
            if (level.size() != 1 || level[0] < '0' || level[0] > '2')
                return false;
            line.run.options.level = static_cast<uint8_t>(level[0] - '0');
            level_given = true;
        } else {
            return false;
        }
    }
    pack_method method = line.run.options.method;
    // Decided after the loop, so -l and -m may come in either order: -m lh1 alone gives level 0,
    // while -l 2 -m lh1 keeps level 2.
    if (!level_given)
        line.run.options.level = method == pack_method::lh0 || method == pack_method::lh1 ? 0 : 2;
    line.rules.level = line.run.options.level;
    line.first = at;
    // OUT and at least one input must remain: for "lzhpack -q a.lzh f" argc is 4 and at is 2,
    // which just suffices.
    return argc - at >= 2;
}

// Returns false so that a check can report and fail in one return statement.
static bool refuse(const std::string& path, const char* why)
{
    std::fprintf(stderr, "lzhpack: %s: %s\n", path.c_str(), why);
    return false;
}

// Whether the file's first header holds: what an archive that may be
// replaced starts with. An empty file and a lone closing 0 byte are archives
// with no members.
static bool holds_an_archive(int fd)
{
    std::vector<uint8_t> bytes(smallest_header_size);
    ssize_t got = read(fd, bytes.data(), bytes.size());
    // A read error counts as no archive, so such a file is replaced only with -f.
    if (got <= 0)
        return got == 0;
    bytes.resize(static_cast<std::size_t>(got));
    if (bytes[0] == 0)
        return bytes.size() == 1;
    // The reader captures nothing and gets the descriptor through its context pointer. It reads on
    // from where the first read stopped, since both use the descriptor's own offset.
    struct context_t {
        int fd;
    } context{fd};
    auto reader = [](void* context, uint8_t* into, std::size_t wanted) -> std::size_t {
        ssize_t more = read(static_cast<context_t*>(context)->fd, into, wanted);
        return more > 0 ? static_cast<std::size_t>(more) : 0;
    };
    if (read_header_bytes(bytes, reader, &context) != header_bytes_read::complete)
        return false;
    member_header header = parse_header(bytes);
    // The method must also have the shape of "-lh5-". The three characters between the dashes are
    // not looked at, so an archive by a method this packer cannot write still counts.
    return header.header_ok && header.method_name.size() == 5 && header.method_name[0] == '-' && header.method_name[4] == '-';
}

// What is at OUT may be replaced: nothing, a link (replaced itself, never
// followed), an archive, or with -f any regular file; never a file among the
// inputs.
static bool output_may_be_replaced(const std::string& path, bool force, const std::vector<pack_input>& inputs)
{
    struct stat status {};
    // lstat describes a link itself; stat would report on its target, and the link test below
    // could never hold.
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? true : refuse(path, std::strerror(errno));
    if (S_ISLNK(status.st_mode))
        return true;
    if (!S_ISREG(status.st_mode))
        return refuse(path, "exists and is not a regular file");
    // Device and inode find the same file under another spelling or hard link. With d/out.lzh
    // already there, "lzhpack d/out.lzh d" gathers it as an input and stops here; as this comes
    // before the -f test, -f does not override it.
    for (const pack_input& input : inputs)
        if (input.device == status.st_dev && input.inode == status.st_ino)
            return refuse(path, "is one of the inputs");
    if (force)
        return true;
    // The path may have changed since lstat: O_NOFOLLOW fails on a link, and O_NONBLOCK keeps a
    // FIFO from blocking the open.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(path, std::strerror(errno));
    bool archive = holds_an_archive(fd);
    close(fd);
    return archive ? true : refuse(path, "exists and is not an LZH archive (-f replaces it)");
}

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        // The third character tells the two options apart, 'h' in --help and 'v' in --version.
        std::fputs(argv[1][2] == 'h' ? usage_text : "lzhpack " KAVREL_VERSION "\n", stdout);
        // stdout is buffered, so a write error may show up only at the flush.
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
    if (line.run.workers == 0)
        line.run.workers = available_processors();
    line.run.progress = line.run.progress && isatty(STDERR_FILENO);
    const std::string out = argv[line.first];
    std::vector<std::string> arguments(argv + line.first + 1, argv + argc);
    std::vector<pack_input> inputs;
    // Gathering comes before the temporary output is opened, so the walk of a directory cannot
    // pick up the archive being written.
    if (!gather_inputs(arguments, line.rules, inputs))
        return 1;   // no archive is written when an input is unusable
    if (!output_may_be_replaced(out, line.force, inputs))
        return 1;
    safe_output output;
    if (!safe_output_open(output, out)) {
        std::fprintf(stderr, "lzhpack: %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }
    if (!write_members(output, inputs, line.run)) {
        safe_output_abandon(output);
        return 1;
    }
    // The -v listing is flushed first, and a failure there skips the commit, so OUT stays as it
    // was.
    if (std::fflush(stdout) != 0 || !safe_output_commit(output)) {
        // Printed before the abandon, while errno still belongs to the failed step.
        std::fprintf(stderr, "lzhpack: %s: write failed: %s\n", out.c_str(), std::strerror(errno));
        safe_output_abandon(output);
        return 1;
    }
    return 0;
}
