// lzhpack's archive, written whole under a temporary name in the directory
// of its final name and renamed over it only when it is complete and
// closed: a failure, a full disk or a signal leaves what was there before.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct safe_output {
    int fd = -1;
    std::string temporary;   // in the final name's directory
    std::string path;        // the final name
};

// Creates the temporary beside `path` (O_CREAT | O_EXCL | O_NOFOLLOW, so no
// link is followed and no file is shared) and has it removed by every
// signal whose default action ends the process. False with errno set.
bool safe_output_open(safe_output& output, const std::string& path);

// Writes all of `bytes` at the end, or at `offset`; false with errno set.
bool safe_output_write(safe_output& output, std::span<const uint8_t> bytes);
bool safe_output_write_at(safe_output& output, uint64_t offset, std::span<const uint8_t> bytes);

// Closes the temporary and renames it over the final name (a link there is
// replaced, never followed); on any failure the temporary is removed.
bool safe_output_commit(safe_output& output);

// Closes and removes the temporary.
void safe_output_abandon(safe_output& output);
