#include "archive/member_header.h"

#include "platform/console.h"
#include "settings/settings.h"

// Indexed by the 4-bit month field; the fields no calendar has print as they are.
static constexpr const char* month_names[16] = {
    "0??", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
    "Aug", "Sep", "Oct", "Nov", "Dec", "13?", "14?", "15?",
};

void list_member(const member_header& header, const char* stored_name)
{
    const char* name = terminal_safe(stdout, stored_name);
    if (narrow_list) {
        std::printf("%s\n", name);
        return;
    }
    uint8_t attributes = header.store[header_field::attributes];
    uint16_t date = header_u16(header, header_field::date);
    uint16_t time = header_u16(header, header_field::time);
    // The archive column shows its letter when the bit is clear.
    std::printf(
        "%c %c%cr%c%c%8ld /%8ld  %2d %3s %.2d  %.2d:%.2d:%.2d   %s\n", header_checksum_ok(header) ? ' ' : '?',
        (attributes & 0x04) ? 's' : '-', (attributes & 0x02) ? 'h' : '-', (attributes & 0x01) ? '-' : 'w',
        (attributes & 0x20) ? '-' : 'a', static_cast<long>(header_i32(header, header_field::original_size)),
        static_cast<long>(header_i32(header, header_field::packed_size)), date & 0x1F,
        month_names[(date >> 5) & 0x0F], ((date >> 9) + 80) % 100, time >> 11, (time >> 5) & 0x3F,
        (time & 0x1F) * 2, name);
}
