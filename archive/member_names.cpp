#include "archive/member_names.h"

#include "archive/header_format.h"
#include "archive/header_levels.h"
#include "dos/console.h"
#include "names/name_text.h"

#include <cstring>
#include <vector>

std::optional<char> system_id_of(const member_header& header)
{
    if (!header.os_given)
        return std::nullopt;
    return static_cast<char>(header.os_id);
}

bool names_converted(const run_settings& options, bool list_on_terminal)
{
    if (options.names.how == names_setting::kind::raw)
        return false;
    if (!options.selection.patterns.empty() || options.json_list)
        return true;
    if (options.action == run_action::list)
        return list_on_terminal;
    if (options.output == output_kind::nowhere)
        return list_on_terminal;   // the announcements of -t
    return options.output == output_kind::files || options.output == output_kind::pictures;
}

namespace {

// A byte name that takes part in the decision, its bytes held.
struct held_name {
    std::string bytes;
    std::optional<char> system_id;
    std::optional<uint32_t> code_page;
};

// The byte names of a header that are read through the decision: none when
// its UTF-16 names stand for them all.
std::string decided_bytes_of(const member_header& header)
{
    std::string_view path = header.name;
    std::string bytes;
    if (!header.utf16_directory)
        bytes += path.substr(0, header.directory_length);
    if (!header.utf16_name)
        bytes += path.substr(header.directory_length);
    return bytes;
}

void add_byte_names(const member_header& header, std::vector<held_name>& names)
{
    std::string bytes = decided_bytes_of(header);
    if (beyond_ascii(bytes))
        names.push_back({std::move(bytes), system_id_of(header), header.code_page});
}

// The header at the reader's position, read as the walk reads one but for
// the header's own checks, which the names do not need; false where the
// walk would stop.
bool read_header_only(archive_reader& reader, member_header& header)
{
    std::span<const uint8_t> held = archive_reader_hold(reader, level_field::level + 1);
    header_extent extent;
    for (;;) {
        extent = header_extent_of(held, extent);
        if (extent.state == header_state::invalid)
            return false;
        if (extent.state == header_state::complete)
            break;
        held = archive_reader_hold(reader, std::size_t(extent.length));
        if (held.size() < extent.length)
            return false;
    }
    parse_header_into(held.first(std::size_t(extent.length)), header, header_checks::skipped);
    return true;
}

}   // namespace

bool byte_names_beyond_ascii(const member_header& header)
{
    std::string_view path = header.name;
    if (!header.utf16_directory && !header.utf16_name)
        return beyond_ascii(path);   // both parts, in one pass
    return (!header.utf16_directory && beyond_ascii(path.substr(0, header.directory_length))) ||
           (!header.utf16_name && beyond_ascii(path.substr(header.directory_length)));
}

names_decision archive_names_decision(archive_reader& reader, const names_setting& setting)
{
    if (setting.how != names_setting::kind::automatic)
        return names_decision{setting};
    uint64_t start = archive_reader_position(reader);
    std::vector<held_name> names;
    member_header header;
    for (;;) {
        uint64_t position = archive_reader_position(reader);
        std::span<const uint8_t> held = archive_reader_hold(reader, 1);
        if (held.empty())
            break;
        if (held[0] == 0) {
            archive_reader_move_to(reader, position + 1);
            continue;
        }
        if (!read_header_only(reader, header) || !member_sizes_possible(header))
            break;
        add_byte_names(header, names);
        // The next header, as the walk finds it; a step that goes back or
        // past the end ends the pass.
        uint64_t data_start = position + header.data_offset;
        uint64_t step = sizes_signed(header) ? static_cast<uint32_t>(header.packed_size) : header.packed_size;
        if (sizes_signed(header) && static_cast<int32_t>(step) < 0)
            break;
        if (step > reader.length || data_start > reader.length - step)
            break;
        archive_reader_move_to(reader, data_start + step);
    }
    archive_reader_move_to(reader, start);
    std::vector<stored_name> stored;
    stored.reserve(names.size());
    for (const held_name& name : names)
        stored.push_back({name.bytes, name.system_id, name.code_page});
    return names_decision_of(setting, stored);
}

bool member_text_into(const member_header& header, const names_decision& decision, member_text& into)
{
    if (decision.setting.how == names_setting::kind::raw)
        return false;
    std::optional<char> system_id = system_id_of(header);
    // An ASCII name reads the same in every set the decision can give: it
    // needs no conversion, and is copied into the room the text has.
    auto read_onto = [&](std::string_view bytes, std::string& onto) {
        stored_name stored{bytes, system_id, header.code_page};
        if (!beyond_ascii(bytes)) {
            onto.append(bytes);
            return *charset_of(decision, stored);
        }
        name_text text = *name_text_of(decision, stored);
        onto += text.utf8;
        return text.set;
    };
    if (!header.utf16_name && !header.utf16_directory) {
        // The usual name, ASCII throughout, written over the last text: one
        // as long as the last is made without a call to grow the string.
        const std::string_view bytes = header.name;
        if (!beyond_ascii(bytes)) {
            into.path.resize(bytes.size());
            if (!bytes.empty())
                std::memcpy(into.path.data(), bytes.data(), bytes.size());
            into.set = *charset_of(decision, stored_name{bytes, system_id, header.code_page});
            return true;
        }
        into.path.clear();
        into.set = read_onto(bytes, into.path);
        return true;
    }
    into.path.clear();
    std::string_view path = header.name;
    if (header.utf16_directory) {
        into.path = *header.utf16_directory;
        if (!into.path.empty())
            into.path += '\\';
    } else {
        read_onto(path.substr(0, header.directory_length), into.path);
    }
    if (header.utf16_name) {
        into.path += *header.utf16_name;
        into.set = charset::utf16le;
    } else {
        into.set = read_onto(path.substr(header.directory_length), into.path);
    }
    return true;
}

std::optional<member_text> member_text_of(const member_header& header, const names_decision& decision)
{
    member_text text;
    if (!member_text_into(header, decision, text))
        return std::nullopt;
    return text;
}

std::string bare_text_of(const member_text& text)
{
    std::size_t separator = text.path.find_last_of("\\/");
    return separator == std::string::npos ? text.path : text.path.substr(separator + 1);
}

std::optional<std::string> pattern_text_of(const member_text& text, const std::string& locale_charset)
{
    if (locale_charset == "UTF-8")
        return text.path;
    return converted_whole(text.path, "UTF-8", locale_charset);
}

std::string_view shown_on_standard_output(const char* stored_name, const member_text* text,
                                          const run_settings& options, std::string& room)
{
    if (!options.output_is_terminal)
        return stored_name;   // a pipe or a file takes the stored bytes as they are
    if (text) {
        room = terminal_text_of(text->path, locale_charset_for(options, text->path));
        return room;
    }
    return terminal_safe(stdout, stored_name);
}
