// The inputs of lzhpack: the paths named on the command line and everything
// under the directories among them, each looked at with lstat before
// anything opens it, so that no FIFO, device or socket is ever opened and no
// link is followed.
#pragma once

#include "encoder/packer.h"
#include "names/charsets.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pack_input {
    std::string path;     // as the file system names it
    pack_source source;   // everything of the member but its data; its `name` is the path in UTF-8
                          // (as the file system has it), its `stored` the bytes the headers hold
    uint64_t size = 0;    // a file's size when it was looked at
    dev_t device = 0;     // which file it is, for the checks when it is opened
    ino_t inode = 0;
};

struct input_rules {
    uint8_t level = 2;
    bool links = false;   // store symbolic links as "-lhd-" link entries instead of refusing them
    std::optional<charset> names;   // the set of the stored names, when --names= chooses one
};

// The inputs in order: each argument, a directory followed by what is under
// it in byte order of the paths. Directories are entries of their own at
// levels 1 and 2. False after a message on standard error naming the path
// and why it is refused.
bool gather_inputs(const std::vector<std::string>& arguments, const input_rules& rules,
                   std::vector<pack_input>& inputs);
