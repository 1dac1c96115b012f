#include "archive/list_lines.h"

#include "archive/pmarc_member.h"
#include "dos/console.h"
#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "settings/settings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>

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
static void append_size_column(std::string& line, const member_header& header, uint64_t size)
{
    char digits[24];
    char* end =
        sizes_signed(header)
            ? std::to_chars(digits, std::end(digits), static_cast<int32_t>(static_cast<uint32_t>(size))).ptr
            : std::to_chars(digits, std::end(digits), size).ptr;
    std::size_t length = static_cast<std::size_t>(end - digits);
    line.append(length < 8 ? 8 - length : 1, ' ');
    line.append(digits, length);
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

// Two digits of a number of 0 to 99; the first a blank rather than a 0 for
// `blank_first`.
static void put_two_digits(char* at, int value, bool blank_first)
{
    at[0] = value < 10 && blank_first ? ' ' : static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// The date and time columns, "DD Mmm YY  HH:MM:SS" (as "%2d %3s %.2d
// %.2d:%.2d:%.2d" prints them), or as many blanks when the member has no
// date, so that the names stay in their column.
static void append_stamp_columns(std::string& line, const member_header& header)
{
    if (member_stamp_blank(header)) {
        line.append(19, ' ');
        return;
    }
    dos_stamp stamp = shown_stamp(header);
    const int fields[] = {stamp.day, stamp.year % 100, stamp.hours, stamp.minutes, stamp.seconds};
    char text[32];
    if (std::all_of(std::begin(fields), std::end(fields),
                    [](int field) { return field >= 0 && field <= 99; })) {
        std::memcpy(text, "DD Mmm YY  HH:MM:SS", 19);
        put_two_digits(text, stamp.day, true);
        std::memcpy(text + 3, month_names[stamp.month & 0x0F], 3);
        put_two_digits(text + 7, stamp.year % 100, false);
        put_two_digits(text + 11, stamp.hours, false);
        put_two_digits(text + 14, stamp.minutes, false);
        put_two_digits(text + 17, stamp.seconds, false);
        line.append(text, 19);
        return;
    }
    int length = std::snprintf(text, sizeof text, "%2d %3s %.2d  %.2d:%.2d:%.2d", stamp.day,
                               month_names[stamp.month & 0x0F], stamp.year % 100, stamp.hours, stamp.minutes,
                               stamp.seconds);
    line.append(text, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof text) - 1)));
}

void list_member(output_state& output, const member_header& header, const char* stored_name,
                 const run_settings& options, const member_text* text)
{
    std::string room;
    const std::string_view shown = shown_on_standard_output(stored_name, text, options, room);
    if (options.narrow_list) {
        std::string line;
        line.reserve(shown.size() + 1);
        line.append(shown).append(1, '\n');
        put_to(output, stdout, line);
        return;
    }
    // "%c %c%cr%c%c%s /%s  %s   %s\n", made whole and written in one call.
    uint8_t attributes = header.attributes;
    const char flags[] = {header.header_ok ? ' ' : '?',
                          ' ',
                          attribute_column(attributes, dos_attribute_system, 's', '-'),
                          attribute_column(attributes, dos_attribute_hidden, 'h', '-'),
                          'r',
                          attribute_column(attributes, dos_attribute_read_only, '-', 'w'),
                          attribute_column(attributes, dos_attribute_archive, '-', 'a')};
    std::string line;
    line.reserve(64 + shown.size());
    line.append(flags, sizeof flags);
    append_size_column(line, header, header.original_size);
    line += " /";
    append_size_column(line, header, header.packed_size);
    line += "  ";
    append_stamp_columns(line, header);
    line += "   ";
    line += shown;
    line += '\n';
    put_to(output, stdout, line);
}
