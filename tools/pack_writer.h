// The archive's members, coded by a pool of workers and written in the
// order of the inputs: each member's coding depends on its own bytes alone,
// so any number of workers writes the same archive as one.
#pragma once

#include "encoder/packer.h"
#include "tools/pack_inputs.h"
#include "tools/safe_output.h"

#include <vector>

struct pack_run {
    pack_options options;
    unsigned workers = 1;
    bool verbose = false;    // a line on standard output for each member
    bool progress = false;   // a progress line on standard error
};

// Writes every member and the closing 0 byte. False after a message on
// standard error (a file that cannot be read, changes size while it is
// read, or a write that fails); the output is then to be abandoned.
bool write_members(safe_output& output, const std::vector<pack_input>& inputs, const pack_run& run);

// The processors this process may run on.
unsigned available_processors();
