#include "driver/driver.h"

#include "archive/walk.h"
#include "dos/console.h"
#include "dos/dos_path.h"
#include "dos/dos_search.h"
#include "dos/extract_tree.h"
#include "names/charsets.h"
#include "pc/pc.h"
#include "screens/screen.h"
#include "settings/selection.h"
#include "settings/settings.h"
#include "sinks/member_output.h"
#include "sinks/picture_sink.h"
#include "viewer/display.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// 255 is the status of the fatal errors; a failure total never reaches it, so
// that 256 failed members cannot look like success.
static constexpr uint32_t highest_failure_status = 254;
static constexpr int fatal_status = 255;

// Normal, read-only, hidden, system and archive files. Subdirectories are
// passed over: a directory is no archive, and "*.*" matches "." and ".." in
// every directory of Linux.
// The mask keeps the unused bit 6 that the program always set.
static constexpr uint16_t archive_search_attributes = dos_attribute_read_only | dos_attribute_hidden |
                                                      dos_attribute_system | dos_attribute_archive |
                                                      dos_attribute_unused;
static_assert(archive_search_attributes == 0x67);

static void print_usage_text()
{
    std::fputs("\n", stdout);
    std::fputs("Usage: kavrel [-xvcgh] arcname [filename ...]\n\n", stdout);
    std::fputs("           X => extract files\n", stdout);
    std::fputs(" (default) V => list archive contents\n", stdout);
    std::fputs("           M => narrow list of contents\n", stdout);
    std::fputs("           P => display on console\n", stdout);
    std::fputs("           G => show PCX or BLOAD image\n", stdout);
    std::fputs("           H => show and hold image\n", stdout);
}

void usage()
{
    print_usage_text();
    std::exit(1);
}

// What --help adds to the usage text, which stays as the original printed
// it: the options it did not name, the "@" argument, the environment, the
// exit statuses and where the manual is.
static constexpr char help_text[] =
    "\n"
    "kavrel [--LONG-OPTION ...] [-LETTER] [@HEADER,DATA,SIZE,NUMBER,NAME] ARCHIVE [PATTERN ...]\n"
    "\n"
    "  -x        extract the members into files here; asks before replacing a file\n"
    "  -t        test the members: decode them and check their CRCs, write nothing\n"
    "  -v        list the members, one line each (the default)\n"
    "  -m        list the members' names only\n"
    "  --json    list the members as JSON Lines, an object of fields each, with\n"
    "            their offsets for \"@\" (the manual tells every field)\n"
    "  -p, -c    type the members on standard output\n"
    "  -g        show the pictures, waiting for a key after each (q ends the run)\n"
    "  -s        show the pictures without waiting\n"
    "  -h        show the first member and end with its video mode as the status\n"
    "  --help    this text\n"
    "  --version the version\n"
    "\n"
    "Long options, before the option letter:\n"
    "  --directory=DIR  extract into DIR (made if missing) instead of here\n"
    "  --tree           recreate the stored directories under it (without it,\n"
    "                   members take their bare names)\n"
    "  --overwrite=ask|always|never\n"
    "                   an existing file: ask (the default; the end of input\n"
    "                   answers N), replace it, or keep it\n"
    "  --names=auto|raw|CHARSET\n"
    "                   how stored names are read: auto (the default) takes a\n"
    "                   member's UTF-16 name or code page where it has one, else\n"
    "                   decides per archive between UTF-8, Shift_JIS and the\n"
    "                   system's Western code page; raw keeps the stored bytes;\n"
    "                   or one set for every name: cp437, cp850, cp932 (also\n"
    "                   sjis), euc-jp, cp1252, latin1, macroman or utf-8\n"
    "\n"
    "  @HEADER,DATA,SIZE,NUMBER,NAME\n"
    "            one member by its place: the byte offsets of its header and of\n"
    "            its data, the number of bytes to decode, a number that is not\n"
    "            used, and the name to extract it as (up to the first blank);\n"
    "            -1 is \"not given\"\n"
    "  ARCHIVE   the archive; * and ? in its last part; .lzh added without a dot\n"
    "  PATTERN   member names by the rules of MS-DOS, and names no MS-DOS file\n"
    "            could have by the shell's too (default: every member); one that\n"
    "            selects nothing in the run counts as a failure\n"
    "\n"
    "Environment, read by -g, -s and -h:\n"
    "  KAVREL_SCREEN   where pictures go: png:DIR, window or terminal, or several\n"
    "                  separated by commas; by default a window, else the terminal\n"
    "  KAVREL_ADAPTER  the emulated card: vga (the default), cga or hercules\n"
    "  KAVREL_VIEW     how a PCX picture shows: card (the default), as the card\n"
    "                  showed it, or file, in the file's own size and colours\n"
    "\n"
    "Exit status:\n"
    "  0         every member was processed (also after --help and --version)\n"
    "  1 to 254  that many members (or patterns that selected nothing) failed;\n"
    "            254 stands for 254 or more\n"
    "  1         also after the usage text\n"
    "  255       no archive found or one that cannot be opened, a write error on\n"
    "            standard output, an unknown KAVREL_SCREEN, KAVREL_ADAPTER or\n"
    "            KAVREL_VIEW, or a screen that cannot open\n"
    "  mode      -h: the video mode of the picture (255 for none, or for one whose\n"
    "            PNG file cannot be written)\n"
    "\n"
    "The manual: man kavrel (in the build: man -l build/man/kavrel.1).\n";

// "--help" and "--version" answer at once; the other long options come
// before the option letter (see long_option_taken); any other argument
// that starts with "-" is read by its first letter after the "-".
static void answer_long_option(const char* argument)
{
    if (std::strcmp(argument, "--help") == 0) {
        print_usage_text();
        std::fputs(help_text, stdout);
    } else if (std::strcmp(argument, "--version") == 0)
        std::puts("kavrel " KAVREL_VERSION);
    else
        return;
    // An answer that could not be written is no answer.
    output_state output;
    flush_standard_output(output);
    if (output.failed) {
        report_output_failure(output);
        std::exit(fatal_status);
    }
    std::exit(0);
}

// The option letters (upper and lower case act alike) and what each
// sets; a setting a row does not name keeps its start value.
struct option_row {
    char letter;
    run_action action;
    output_kind output;
    bool narrow_list;
    bool no_wait;
    bool hold_image;
};

// clang-format off
static constexpr option_row option_table[] = {
    {'X', run_action::decode, output_kind::files,    false, false, false},
    {'V', run_action::list,   output_kind::files,    false, false, false},
    {'M', run_action::list,   output_kind::files,    true,  false, false},
    {'P', run_action::decode, output_kind::console,  false, false, false},
    {'C', run_action::decode, output_kind::console,  false, false, false},
    {'G', run_action::decode, output_kind::pictures, false, false, false},
    {'S', run_action::decode, output_kind::pictures, false, true,  false},
    {'H', run_action::decode, output_kind::pictures, false, true,  true},
    {'T', run_action::decode, output_kind::nowhere,  false, false, false},
};
// clang-format on

// Sets the options for the letter after the "-"; false when it is none of them.
static bool apply_option(char letter, run_settings& options)
{
    letter = dos_upper(letter);
    for (const option_row& row : option_table) {
        if (row.letter == letter) {
            options.action = row.action;
            options.output = row.output;
            options.narrow_list = row.narrow_list;
            options.no_wait = row.no_wait;
            options.hold_image = row.hold_image;
            return true;
        }
    }
    return false;
}

// The value of "--NAME=VALUE", or of "--NAME VALUE" (the next argument,
// which is then used up); null when the argument is not that option.
static const char* long_option_value(const char* name, int argc, char** argv, int& next)
{
    std::size_t length = std::strlen(name);
    const char* argument = argv[next];
    if (std::strncmp(argument, name, length) != 0)
        return nullptr;
    if (argument[length] == '=')
        return argument + length + 1;
    if (argument[length] != '\0')
        return nullptr;
    if (next + 1 >= argc)
        usage();
    return argv[++next];
}

static overwrite_rule overwrite_rule_named(const char* value)
{
    static constexpr std::pair<const char*, overwrite_rule> rules[] = {
        {"ask", overwrite_rule::ask}, {"always", overwrite_rule::always}, {"never", overwrite_rule::never}};
    for (auto [name, rule] : rules) {
        if (std::strcmp(value, name) == 0)
            return rule;
    }
    usage();
}

// The --names= value: "auto", "raw" or a character set's spelling; any
// other is named, then the usage text ends the run.
static names_setting names_setting_named(const char* value)
{
    if (std::optional<names_setting> setting = names_setting_of(value))
        return *setting;
    std::fprintf(stderr,
                 "kavrel: unknown --names value '%s' (use auto, raw, cp437, cp850, cp932, sjis, euc-jp, "
                 "cp1252, latin1, macroman or utf-8)\n",
                 terminal_safe(stderr, value));
    usage();
}

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG), as an iconv name. The program itself stays in the "C" locale:
// nothing else it does changes with the environment's.
static std::string locale_charset_read()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string kept = current ? current : "C";
    std::setlocale(LC_CTYPE, "");
    std::string set = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, kept.c_str());
    return set;
}

// Takes the long option at argv[next] into the settings and moves past it;
// false when argv[next] does not begin with "--". An unknown one, or one
// without its value, is a usage error.
static bool long_option_taken(int argc, char** argv, int& next, run_settings& options)
{
    const char* argument = argv[next];
    if (std::strncmp(argument, "--", 2) != 0)
        return false;
    answer_long_option(argument);
    if (std::strcmp(argument, "--json") == 0)
        options.json_list = true;   // the list, as for -v, in lines of JSON
    else if (std::strcmp(argument, "--tree") == 0)
        options.tree = true;
    else if (const char* directory = long_option_value("--directory", argc, argv, next)) {
        if (!*directory)
            usage();
        options.target_directory = directory;
    } else if (const char* rule = long_option_value("--overwrite", argc, argv, next))
        options.overwrite = overwrite_rule_named(rule);
    else if (const char* names = long_option_value("--names", argc, argv, next))
        options.names = names_setting_named(names);
    else
        usage();
    ++next;
    return true;
}

// A field of the "@" argument holds a signed 32-bit number; a longer one
// does not convert, as it would not on the 32-bit longs of MS-DOS.
static bool fits_in_32_bits(long value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// "header offset,data offset,original size,number,name": fields are taken
// from the left until one does not convert. The name is read up to the first
// blank and never cut. False when the first field fails.
static bool scan_direct_spec(const char* text, direct_member_spec& direct_spec)
{
    long numbers[4] = {-1, -1, -1, -1};
    std::vector<char> name(std::strlen(text) + 1, '\0');
    int fields = std::sscanf(text, "%ld,%ld,%ld,%ld,%s", &numbers[0], &numbers[1], &numbers[2], &numbers[3],
                             name.data());
    for (int i = 0; i < 4 && i < fields; ++i) {
        if (!fits_in_32_bits(numbers[i]))
            fields = i;   // the scan stops at this field; it and all after it stay absent
    }
    if (fields == 0)
        return false;   // an empty text reports EOF, which is accepted
    int32_t* offsets_and_size[3] = {&direct_spec.header_offset, &direct_spec.data_offset,
                                    &direct_spec.original_size};
    for (int i = 0; i < 3 && i < fields; ++i)
        *offsets_and_size[i] = static_cast<int32_t>(numbers[i]);
    if (fields > 3)
        direct_spec.number = static_cast<int16_t>(numbers[3]);   // an int of 16 bits; read by nothing
    if (fields > 4)
        direct_spec.name = name.data();
    return true;
}

// The specification up to and including its last "\", "/" or ":".
static std::string directory_prefix_of(const std::string& spec)
{
    return spec.substr(0, dos_directory_length(spec));
}

// ".lzh" is added when the base name has no "." at all.
static std::string search_pattern_of(const std::string& spec)
{
    if (spec.find('.', dos_name_offset(spec)) == std::string::npos)
        return spec + ".lzh";
    return spec;
}

// True when the environment variable is set and not empty.
static bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// The window's X server went away (its message is out, the other screens
// are closed): the run cannot go on.
[[noreturn]] static void end_run_display_lost()
{
    std::exit(fatal_status);
}

// KAVREL_VIEW: "card" (also when unset or empty) or "file".
static picture_view picture_view_named()
{
    const char* view = std::getenv("KAVREL_VIEW");
    if (!view || !*view || std::strcmp(view, "card") == 0)
        return picture_view::card;
    if (std::strcmp(view, "file") == 0)
        return picture_view::file;
    std::fprintf(stderr, "kavrel: unknown KAVREL_VIEW value '%s' (use card or file)\n", terminal_safe(stderr, view));
    std::exit(fatal_status);
}

// The picture options run on an emulated PC whose card KAVREL_ADAPTER names
// (a VGA when it is unset or empty), and its screen goes where KAVREL_SCREEN
// says; KAVREL_VIEW says how PCX pictures show. All are checked before any
// archive is read; the displays the environment names go to `displays`.
static void read_picture_environment(run_settings& options, screen_displays& displays)
{
    const char* adapter = std::getenv("KAVREL_ADAPTER");
    std::optional<card_kind> card = card_kind_named(adapter && *adapter ? adapter : "vga");
    if (!card) {
        std::fprintf(stderr, "kavrel: unknown KAVREL_ADAPTER value '%s' (use vga, cga or hercules)\n",
                     terminal_safe(stderr, adapter));
        std::exit(fatal_status);
    }
    options.card = *card;
    options.view = picture_view_named();
    const char* screens = std::getenv("KAVREL_SCREEN");
    options.screens = screens ? screens : "";
    displays.x11 = variable_set("DISPLAY");
    displays.wayland = variable_set("WAYLAND_DISPLAY");
    displays.video_driver_named = variable_set("SDL_VIDEODRIVER");
}

// The emulated PC and its screens, made here for the whole run. A run that
// shows no pictures starts neither.
struct picture_machine {
    std::unique_ptr<pc_machine> machine = std::make_unique<pc_machine>();
    screen_set screens;
};

// Every way out of the run once the screens may be open closes them first,
// so that the terminal is put back and a window goes away.
[[noreturn]] static void exit_run(picture_machine* pictures, int status)
{
    if (pictures)
        screen_stop(pictures->screens);
    std::exit(status);
}

static void start_picture_machine(picture_machine& pictures, const run_settings& options,
                                  const screen_displays& displays)
{
    pc_start(*pictures.machine, options.card);
    if (!screen_start(pictures.screens, *pictures.machine, options.screens.c_str(), displays,
                      end_run_display_lost))
        exit_run(&pictures, fatal_status);   // screen_start has said why
}

// What is still buffered for standard output goes out: a failure there
// ends the run as a write error, with its message.
static void flush_or_end_run(picture_machine* pictures, output_state& output)
{
    flush_standard_output(output);
    if (!output.failed)
        return;
    report_output_failure(output);
    exit_run(pictures, fatal_status);
}

// What is still buffered for standard output goes out first: a failure
// there ends the run as a write error, not with the members' count.
[[noreturn]] static void end_run(picture_machine* pictures, output_state& output, uint32_t failure_total)
{
    flush_or_end_run(pictures, output);
    exit_run(pictures, static_cast<int>(std::min(failure_total, highest_failure_status)));
}

// The options of the run from its arguments and environment; ends the run
// on the usage text, --help and --version, and the environment's errors.
// The archive specification is left in `spec`.
static run_settings options_from(int argc, char** argv, std::string& spec, screen_displays& displays)
{
    run_settings options;
    int next = 1;
    if (next >= argc)
        usage();
    while (next < argc && long_option_taken(argc, argv, next, options)) {
    }
    if (next >= argc)
        usage();
    if (!options.json_list && argv[next][0] == '-') {
        if (!apply_option(argv[next][1], options))
            usage();
        ++next;
    }
    if (next < argc && argv[next][0] == '@') {
        options.direct_member = true;
        if (!scan_direct_spec(argv[next] + 1, options.direct))
            usage();
        ++next;
    }
    if (next >= argc)
        usage();
    spec = argv[next++];
    options.selection = selection_of(argc - next, argv + next);
    // Read once and put back: what the members' Unix modes are narrowed by.
    mode_t mask = ::umask(022);
    ::umask(mask);
    options.umask = static_cast<uint16_t>(mask);
    options.output_is_terminal = isatty(STDOUT_FILENO);
    options.locale_charset.read = locale_charset_read;
    if (options.output == output_kind::pictures)
        read_picture_environment(options, displays);
    return options;
}

// The sink the options choose, and the state it works on, for the whole run.
struct run_sinks {
    extractor files;
    picture_viewer pictures;
};

static member_sink sink_for(const run_settings& options, run_sinks& sinks)
{
    switch (options.output) {
    case output_kind::files: return {extract_member, &sinks.files};
    case output_kind::console: return {type_member, nullptr};
    case output_kind::nowhere: return {test_member, nullptr};
    case output_kind::pictures: break;
    }
    return {show_member, &sinks.pictures};
}

// The chosen sink, with the members it was handed counted for the run's
// summary.
struct counting_sink {
    member_sink inner;
    uint64_t members = 0;
};

static member_result take_counted(void* state, member_entry& member, const run_settings& options)
{
    auto* counting = static_cast<counting_sink*>(state);
    ++counting->members;
    return counting->inner.take(counting->inner.state, member, options);
}

// The directory --directory names, made where missing and open for the
// run; a run that cannot have it ends before any archive is read.
static void open_target_directory(const run_settings& options, extractor& files)
{
    files.target_fd = AT_FDCWD;
    if (options.output != output_kind::files || options.action != run_action::decode)
        return;
    files.target_fd = extract_target_open(options.target_directory);
    if (files.target_fd == -1) {
        std::fprintf(stderr, "kavrel: cannot make directory '%s': %s\n",
                     terminal_safe(stderr, options.target_directory.c_str()), std::strerror(errno));
        std::exit(fatal_status);
    }
}

// One letter that is an option's, given without its "-" ("kavrel x ARC"),
// is most likely meant as one.
static bool looks_like_option_letter(const std::string& spec)
{
    if (spec.size() != 1)
        return false;
    char letter = dos_upper(spec[0]);
    return std::any_of(std::begin(option_table), std::end(option_table),
                       [letter](const option_row& row) { return row.letter == letter; });
}

// Each pattern that selected no member in any archive of the run is
// named, and counts as one failure.
static uint32_t report_unmatched_patterns(const run_settings& options, const std::vector<bool>& matched)
{
    if (options.direct_member && !options.direct.name.empty())
        return 0;   // the "@" name takes its member whatever the patterns say
    uint32_t unmatched = 0;
    const std::vector<std::string>& patterns = options.selection.patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i < matched.size() && matched[i])
            continue;
        std::fprintf(stderr, "kavrel: no member matches '%s'\n", terminal_safe(stderr, patterns[i].c_str()));
        ++unmatched;
    }
    return unmatched;
}

// The failures of one archive in a run that covers several.
struct archive_tally {
    std::string path;
    uint32_t failures = 0;
};

// After -x or -t over several archives: each archive that had failures,
// then the totals, on standard error.
static void print_summary(const std::vector<archive_tally>& tallies, uint64_t members)
{
    uint64_t failed = 0;
    for (const archive_tally& tally : tallies) {
        failed += tally.failures;
        if (tally.failures != 0)
            std::fprintf(stderr, "kavrel: %s: %u failed\n", terminal_safe(stderr, tally.path.c_str()),
                         tally.failures);
    }
    std::fprintf(stderr, "kavrel: %llu members, %llu failed, in %zu archives\n",
                 static_cast<unsigned long long>(members), static_cast<unsigned long long>(failed),
                 tallies.size());
}

void kavrel_main(int argc, char** argv)
{
    std::string spec;
    screen_displays displays;
    run_settings settings = options_from(argc, argv, spec, displays);
    std::unique_ptr<picture_machine> pictures;
    if (settings.output == output_kind::pictures) {
        pictures = std::make_unique<picture_machine>();
        start_picture_machine(*pictures, settings, displays);
    }
    std::string directory_prefix = directory_prefix_of(spec);
    find_record search;
    if (find_first_named(search_pattern_of(spec), archive_search_attributes, search) != 0) {
        std::fprintf(stderr, "qmt:  ERROR -- could not find any archive files matching '%s'.\n",
                     terminal_safe(stderr, spec.c_str()));
        if (looks_like_option_letter(spec))
            std::fprintf(stderr, "kavrel: options begin with \"-\": kavrel -%s ...\n",
                         terminal_safe(stderr, spec.c_str()));
        exit_run(pictures.get(), fatal_status);
    }
    settings.several_archives = search.names.size() > 1 && !settings.direct_member;
    const run_settings& options = settings;

    // The decoder, the archive's buffer and the sinks' state live for the
    // whole run. Their buffers and tables are filled before they are read,
    // so they are not cleared first.
    auto input = std::make_unique_for_overwrite<member_input>();
    auto sinks = std::make_unique_for_overwrite<run_sinks>();
    input->patterns_matched.clear();
    sinks->files.directory_hint_given = false;
    sinks->files.made_directories.clear();
    if (pictures) {
        sinks->pictures.machine = pictures->machine.get();
        sinks->pictures.screens = &pictures->screens;
    }
    counting_sink counted{sink_for(options, *sinks)};
    const member_sink sink{take_counted, &counted};
    open_target_directory(options, sinks->files);

    uint32_t failure_total = 0;
    bool archive_unopened = false;
    std::vector<archive_tally> tallies;
    do {
        std::string archive_path = directory_prefix + search.name;
        std::FILE* archive = dos_fopen_regular(archive_path);
        if (!archive) {
            // The other archives of a wildcard run are still walked; the
            // run ends as a fatal one all the same.
            std::fprintf(stderr, "qmw:  ERROR -- could not open archive file '%s'.\n",
                         terminal_safe(stderr, archive_path.c_str()));
            archive_unopened = true;
            continue;
        }
        member_input_open_file(*input, archive, archive_path.c_str());
        walk_result walked = walk_archive(*input, options, sink);
        failure_total += walked.failures;
        tallies.push_back(archive_tally{archive_path, walked.failures});
        // "q", a held picture, the window's close and a failed standard
        // output end the run at once, with their own status.
        if (walked.stop)
            exit_run(pictures.get(), walked.stop->status);
        if (pictures)
            viewer_archive_end(sinks->pictures.viewer, *pictures->machine);
        if (makes_directories(options))
            extractor_archive_end(sinks->files);
        std::fclose(archive);
        input->archive = nullptr;
        if (options.direct_member)
            break;   // only the first archive found is walked
    } while (find_next(search) == 0);
    failure_total += report_unmatched_patterns(options, input->patterns_matched);
    bool checked = options.action == run_action::decode &&
                   (options.output == output_kind::files || options.output == output_kind::nowhere);
    if (checked && options.several_archives) {
        flush_or_end_run(pictures.get(), input->standard_output);
        print_summary(tallies, counted.members);
    }
    if (archive_unopened) {
        flush_or_end_run(pictures.get(), input->standard_output);
        exit_run(pictures.get(), fatal_status);
    }
    end_run(pictures.get(), input->standard_output, failure_total);
}
