#include "archive/list_lines.h"

#include "archive/pmarc_member.h"
#include "dos/console.h"
#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "settings/settings.h"

#include <cstdio>
#include <ctime>
#include <string>

// Indexed by the 4-bit month field; the fields no calendar has print as they are.
static constexpr const char* month_names[16] = {
    "0??", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
    "Aug", "Sep", "Oct", "Nov", "Dec", "13?", "14?", "15?",
};

// The attribute columns: system, hidden, the fixed "r", writable, and the
// archive column, which shows its letter when the bit is clear.
static char attribute_column(uint8_t attributes, uint8_t bit, char when_set, char when_clear)
{
    return (attributes & bit) ? when_set : when_clear;
}

// A size right-aligned in its 8 columns. One that fills them or needs more
// gets a blank in front, so that it never runs into the attributes or the
// slash before it: 10,000,000 bytes and up are no rarity any more.
static std::string size_column(const member_header& header, uint64_t size)
{
    std::string text = shown_size(header, size);
    return text.size() < 8 ? std::string(8 - text.size(), ' ') + text : " " + text;
}

// The stamp as the list shows it: the MS-DOS fields as stored, or a Unix
// time (levels 2 and 3, and extension 0x54) in local time. A moment the
// C library cannot place shows as the first MS-DOS day.
static dos_stamp shown_stamp(const member_header& header)
{
    if (!header.unix_time_given)
        return dos_stamp_of(header.dos_date, header.dos_time);
    std::time_t when = static_cast<std::time_t>(header.unix_time);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return dos_stamp_of(0x0021, 0);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The date and time columns, "DD Mmm YY  HH:MM:SS", or as many blanks when
// the member has no date, so that the names stay in their column.
static std::string stamp_columns(const member_header& header)
{
    char text[32];
    if (member_stamp_blank(header))
        return std::string(19, ' ');
    dos_stamp stamp = shown_stamp(header);
    std::snprintf(text, sizeof text, "%2d %3s %.2d  %.2d:%.2d:%.2d", stamp.day, month_names[stamp.month & 0x0F],
                  stamp.year % 100, stamp.hours, stamp.minutes, stamp.seconds);
    return text;
}

void list_member(output_state& output, const member_header& header, const char* stored_name,
                 const run_settings& options, const member_text* text)
{
    std::string shown = shown_on_standard_output(stored_name, text, options);
    const char* name = shown.c_str();
    if (options.narrow_list) {
        print_to(output, stdout, "%s\n", name);
        return;
    }
    uint8_t attributes = header.attributes;
    print_to(output, stdout, "%c %c%cr%c%c%s /%s  %s   %s\n", header.header_ok ? ' ' : '?',
             attribute_column(attributes, dos_attribute_system, 's', '-'),
             attribute_column(attributes, dos_attribute_hidden, 'h', '-'),
             attribute_column(attributes, dos_attribute_read_only, '-', 'w'),
             attribute_column(attributes, dos_attribute_archive, '-', 'a'),
             size_column(header, header.original_size).c_str(),
             size_column(header, header.packed_size).c_str(), stamp_columns(header).c_str(), name);
}
