/*
 * Reads a file in 64 KiB blocks, so its size is never asked for beforehand.
 */
#include "tools/whole_file.h"

#include <cerrno>
#include <cstdio>

bool read_whole_file(const char* path, std::vector<uint8_t>& data)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        data.insert(data.end(), block, block + got);
    bool failed = std::ferror(file) != 0;
    // Closing may overwrite errno, so the read's value is kept across it.
    int saved_errno = errno;
    std::fclose(file);
    errno = saved_errno;
    return !failed;
}
