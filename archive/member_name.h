// The stored name as the list writers and the sinks show it.
#pragma once

// The member's bare name. A drive prefix stays.
const char* member_bare_name(const char* name);
