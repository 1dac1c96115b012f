// A member header of any level as the walk holds it (archive/header_levels.h
// reads it), used by the walk, the list line and the member output.
#pragma once

#include "archive/header_levels.h"

struct run_settings;

// The list line of one selected member, verbose or narrow; false when the
// write to standard output failed (and was reported).
bool list_member(const member_header& header, const char* name, const run_settings& options);
