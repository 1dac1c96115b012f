// The walk over an archive's members: each header in turn, each selected
// member listed or handed to the sink.
#pragma once

#include "archive/member_sink.h"
#include "settings/settings.h"

#include <cstdint>
#include <optional>

struct walk_result {
    uint32_t failures = 0;   // failed members and damaged headers
    std::optional<run_stop> stop;
};

// Walks the archive that `input` was opened on (a file, which stays open,
// or bytes in memory), from its start or from the "@" header offset.
walk_result walk_archive(member_input& input, const run_settings& options, const member_sink& sink);
