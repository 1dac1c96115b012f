// The viewer as a member sink: each selected member goes to the picture
// viewer, and the key after it (or the held picture) may end the run.
#pragma once

#include "archive/member_sink.h"
#include "viewer/display.h"

struct pc_machine;
struct screen_set;

// The viewer's state and the machine and screens it draws on, which the
// driver owns.
struct picture_viewer {
    viewer_state viewer;
    pc_machine* machine = nullptr;
    screen_set* screens = nullptr;
};

// state: a picture_viewer.
member_result show_member(void* state, member_entry& member, const run_settings& options);
