// The MS-DOS date and time words, as directory entries and level-0 member
// headers store them: local time, in 16 bits each.
//
//   date: bits 15-9 years since 1980, 8-5 month (1-12), 4-0 day (1-31)
//   time: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
#pragma once

#include <cstdint>

// The fields as stored, whether or not they name a real moment: the month
// field runs 0 to 15, the day 0 to 31, the seconds 0 to 62.
struct dos_stamp {
    int year = 1980;
    int month = 0;
    int day = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

constexpr dos_stamp dos_stamp_of(uint16_t dos_date, uint16_t dos_time)
{
    return {1980 + (dos_date >> 9), dos_date >> 5 & 0x0F, dos_date & 0x1F,
            dos_time >> 11,         dos_time >> 5 & 0x3F, (dos_time & 0x1F) * 2};
}

// True when the fields name a real moment: a month of 1 to 12, a day of
// that month (29 February in leap years), an hour up to 23, a minute up to
// 59 and seconds up to 58.
constexpr bool dos_stamp_possible(const dos_stamp& stamp)
{
    constexpr int8_t days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1)
        return false;
    bool leap_year = stamp.year % 4 == 0 && (stamp.year % 100 != 0 || stamp.year % 400 == 0);
    int last_day = days_in_month[stamp.month - 1] + (stamp.month == 2 && leap_year ? 1 : 0);
    return stamp.day <= last_day && stamp.hours <= 23 && stamp.minutes <= 59 && stamp.seconds <= 59;
}

// The words for a date from 1980 to 2107 and a time of day; odd seconds go
// down to the even second below.
constexpr uint16_t dos_date_word(int year, int month, int day)
{
    return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

constexpr uint16_t dos_time_word(int hours, int minutes, int seconds)
{
    return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

static_assert(dos_date_word(1980, 1, 1) == 0x0021);
static_assert(dos_stamp_of(dos_date_word(2107, 12, 31), dos_time_word(23, 59, 58)).seconds == 58);
static_assert(dos_stamp_possible(dos_stamp_of(dos_date_word(2000, 2, 29), 0)));
static_assert(!dos_stamp_possible(dos_stamp_of(dos_date_word(2100, 2, 29), 0)));
static_assert(!dos_stamp_possible(dos_stamp_of(dos_date_word(1991, 3, 5), 0x1F)));   // 62 seconds
