#include "dos/dos_file_time.h"

#include "dos/dos_date_time.h"
#include "dos/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>

bool dos_local_time(uint16_t dos_date, uint16_t dos_time, std::time_t& when)
{
    const dos_stamp stamp = dos_stamp_of(dos_date, dos_time);
    if (!dos_stamp_possible(stamp))
        return false;
    const auto [year, month, day, hours, minutes, seconds] = stamp;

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
