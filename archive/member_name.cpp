/*
 * Returns a pointer into the caller's string, valid while that lives.
 */
#include "archive/member_name.h"

#include "dos/dos_path.h"

const char* member_bare_name(const char* name)
{
    return name + dos_name_offset(name);
}
