#include "archive/list_lines.h"

#include "archive/member_name.h"
#include "dos/code_page_437.h"
#include "dos/console.h"
#include "dos/dos_date_time.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <string>

// The keys stay in the order they are set, so that every line reads alike.
using json = nlohmann::ordered_json;

static std::string hex_of(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        // Where char is signed, 0xE9 would be negative and index outside the table without the
        // cast; with it the byte gives "e9".
        hex += digits[static_cast<uint8_t>(byte) >> 4];
        hex += digits[static_cast<uint8_t>(byte) & 0x0F];
    }
    return hex;
}

// A size as a number: signed at level 0, as the list shows it.
static json size_of(const member_header& header, uint64_t size)
{
    if (sizes_signed(header))
        return static_cast<int32_t>(static_cast<uint32_t>(size));
    return size;
}

// ISO 8601: an MS-DOS stamp as the local time it stores, a Unix time in UTC
// with its "Z"; null for a stamp that names no real moment.
static json time_of(const member_header& header)
{
    char text[32];
    if (header.unix_time_given) {
        std::time_t when = static_cast<std::time_t>(header.unix_time);
        std::tm utc{};
        if (!gmtime_r(&when, &utc))
            return nullptr;
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }
    dos_stamp stamp = dos_stamp_of(header.dos_date, header.dos_time);
    if (!dos_stamp_possible(stamp))
        return nullptr;
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", stamp.year, stamp.month, stamp.day,
                  stamp.hours, stamp.minutes, stamp.seconds);
    return text;
}

// A Mac member's forks and Finder codes; null for any other member.
static json mac_of(const mac_binary* mac)
{
    if (!mac)
        return nullptr;
    json fields;
    fields["type"] = utf8_text_of(std::string(mac->type.begin(), mac->type.end()));
    fields["creator"] = utf8_text_of(std::string(mac->creator.begin(), mac->creator.end()));
    fields["data_fork_size"] = mac->data_length;
    fields["resource_fork_size"] = mac->resource_length;
    return fields;
}

std::string member_json_line(const member_header& header, const member_place& place, const member_text* text,
                             const mac_binary* mac)
{
    json line;
    line["archive"] = utf8_text_of(place.archive_path);
    line["index"] = place.index;
    line["header_offset"] = place.header_offset;
    line["data_offset"] = place.header_offset + header.data_offset;
    line["header_level"] = header.level;
    line["method"] = utf8_text_of(header.method_name);
    line["packed_size"] = size_of(header, header.packed_size);
    line["original_size"] = size_of(header, header.original_size);
    line["crc16"] = header.crc_given ? json(header.crc) : json(nullptr);
    if (text) {
        line["path"] = text->path;
        line["name"] = bare_text_of(*text);
    } else {
        line["path"] = utf8_text_of(header.name);
        line["name"] = utf8_text_of(member_bare_name(header.name.c_str()));
    }
    line["path_hex"] = hex_of(header.name);
    line["charset"] = text ? json(std::string(option_name_of(text->set))) : json(nullptr);
    line["time"] = time_of(header);
    line["dos_attributes"] = header.attributes;
    // A system id of 0 names no system: some archivers leave it so.
    bool os_named = header.os_given && header.os_id != 0;
    line["os"] =
        os_named ? json(utf8_text_of(std::string(1, static_cast<char>(header.os_id)))) : json(nullptr);
    line["header_ok"] = header.header_ok;
    line["directory"] = header.method == member_method::directory;
    line["mac"] = mac_of(mac);
    return line.dump();
}

void list_member_json(output_state& output, const member_header& header, const member_place& place,
                      const member_text* text, const mac_binary* mac)
{
    print_to(output, stdout, "%s\n", member_json_line(header, place, text, mac).c_str());
}
