#include "dos/dos_file_time.h"

#include "dos/dos_date_time.h"
#include "dos/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

static constexpr int8_t days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static bool leap_year(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool dos_local_time(uint16_t dos_date, uint16_t dos_time, std::time_t& when)
{
    const auto [year, month, day, hours, minutes, seconds] = dos_stamp_of(dos_date, dos_time);
    if (month < 1 || month > 12 || day < 1)
        return false;
    int last_day = days_in_month[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
    if (day > last_day || hours > 23 || minutes > 59 || seconds > 59)
        return false;

    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = seconds;
    local.tm_isdst = -1;   // whatever the zone's rules say for that day
    when = std::mktime(&local);
    return when != static_cast<std::time_t>(-1);   // no moment from 1980 on is -1
}

bool dos_set_file_time(std::string_view dos_path, std::time_t when)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    // The file was just written as a regular file; should a link have taken
    // its place since, the link's own time changes, never its target's.
    return utimensat(AT_FDCWD, host_path(dos_path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
