// The MS-DOS service that sets a file's date and time, on the Linux file
// system. MS-DOS keeps both as two 16-bit words of local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

// The local time that an MS-DOS date and time word stand for (their fields
// are in dos/dos_date_time.h). False when they name no real moment (month 0 or
// above 12, day 0 or past the month's end, hour above 23, minute above 59,
// seconds above 58).
bool dos_local_time(uint16_t dos_date, uint16_t dos_time, std::time_t& when);

// Sets the modification time of the file at the mapped path and leaves its
// access time as it is. False, with errno set, when the system refuses.
bool dos_set_file_time(std::string_view dos_path, std::time_t when);
