// The tools' input files, read whole.
#pragma once

#include <cstdint>
#include <vector>

// Appends the file's bytes to `data`; false with errno set when it cannot be
// read.
bool read_whole_file(const char* path, std::vector<uint8_t>& data);
