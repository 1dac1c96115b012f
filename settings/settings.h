// The options of one run, made by driver/ from the command line and the
// environment and handed down by const reference: nothing below driver/
// changes them.
#pragma once

#include "names/charsets.h"
#include "pc/card_kind.h"
#include "settings/selection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What is done with the selected members.
enum class run_action : uint8_t {
    list,
    decode,
};

// Where decoded members go.
enum class output_kind : uint8_t {
    files,      // a file each, in the target directory
    console,    // standard output
    pictures,   // the picture viewer
    nowhere,    // -t: decoded and checked, written nowhere
};

// What extraction does where a file of the member's name exists.
enum class overwrite_rule : uint8_t {
    ask,      // the question, whose end of input answers N
    always,   // replaced, still by a temporary and a rename
    never,    // kept, and said so
};

// How a PCX picture is shown (KAVREL_VIEW): as the card showed it, or as
// its file describes it.
enum class picture_view : uint8_t { card, file };

// The values of the "@" argument; -1 or empty when not given.
struct direct_member_spec {
    int32_t header_offset = -1;
    int32_t data_offset = -1;
    int32_t original_size = -1;
    int16_t number = -1;   // kept, read by nothing
    std::string name;
};

// The character set of the locale (LC_CTYPE) as an iconv name: "UTF-8" on
// any current system, the "C" locale's "ANSI_X3.4-1968" when none is set.
// driver/ gives the function that reads it from the environment; it is read
// once, the first time a name beyond ASCII needs it, since reading a locale
// costs a run's start some fifty microseconds and most names are ASCII.
struct locale_charset_source {
    std::string (*read)() = nullptr;
    mutable std::optional<std::string> known;
};

struct run_settings {
    run_action action = run_action::list;
    output_kind output = output_kind::files;
    bool narrow_list = false;     // the list shows bare names
    bool json_list = false;       // --json: the list as JSON Lines, its messages on standard error
    bool no_wait = false;         // no key wait and no return to text after a picture
    bool hold_image = false;      // leave the first picture on the screen and end
    bool direct_member = false;   // an "@" argument was given
    direct_member_spec direct;
    member_selection selection;
    // --names=: how the stored names are read (decided per archive by
    // default), and where the locale's character set comes from (see
    // locale_charset_for).
    names_setting names;
    locale_charset_source locale_charset;
    // Extraction: where files go (empty for the current directory), whether
    // the stored directories are made under it, and what an existing file
    // gets.
    std::string target_directory;
    bool tree = false;
    overwrite_rule overwrite = overwrite_rule::ask;
    // The process's umask, taken from the permission bits a member's Unix
    // mode gives.
    uint16_t umask = 022;
    // Standard output is a terminal: names are then shown in the locale's
    // characters with control bytes replaced. Asked once, at the start.
    bool output_is_terminal = false;
    // The run covers more than one archive: messages on standard error name
    // theirs, and -x and -t end with a summary.
    bool several_archives = false;
    // The picture options' machine and screens: the card KAVREL_ADAPTER
    // names, the value of KAVREL_SCREEN (empty for the default) and the
    // view KAVREL_VIEW names.
    card_kind card = card_kind::vga;
    std::string screens;
    picture_view view = picture_view::card;
};

// The numbers of an "@" argument serve the first member only; the name stays.
inline direct_member_spec direct_numbers_cleared(const direct_member_spec& spec)
{
    direct_member_spec cleared;
    cleared.name = spec.name;
    return cleared;
}

// The character set to write `text` (UTF-8) in for the disk, the terminal
// or a pattern: the locale's, read the first time it is needed; for a text
// of ASCII alone "UTF-8", which writes it as it is, as every locale's set
// does, so that the locale is not read for it.
const std::string& locale_charset_for(const run_settings& options, std::string_view text);

