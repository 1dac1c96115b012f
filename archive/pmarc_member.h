// Members written by the CP/M and MSX archivers of the "-pm0-" to "-pm2-"
// methods.
// Their machines mostly had no clock: the MS-DOS date and time words are
// usually 0 or hold no real moment, and such a stamp is no date at all.
#pragma once

#include "archive/member_header.h"
#include "dos/dos_date_time.h"

#include <string_view>

// A method field "-pm" digit "-": -pm0-, -pm1-, -pm2- and any later number.
constexpr bool pmarc_method_name(std::string_view method)
{
    return method.size() == 5 && method.substr(0, 3) == "-pm" && method[3] >= '0' && method[3] <= '9' &&
           method[4] == '-';
}

// True when the list shows no date for the member: a "-pm?-" member whose
// MS-DOS stamp is no real moment. Members of other methods keep the stored
// fields on their list line, as the original printed them.
inline bool member_stamp_blank(const member_header& header)
{
    return !header.unix_time_given && pmarc_method_name(header.method_name) &&
           !dos_stamp_possible(dos_stamp_of(header.dos_date, header.dos_time));
}
