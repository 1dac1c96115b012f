// The archive's bytes as a decoder's byte source: a buffer refilled from the
// archive file, whose position the walk owns. A reader is started where the
// walk stands, at a member's data; when the member is over the walk puts the
// file where the decoder says the member ends.
#pragma once

#include "decoder/byte_source.h"

#include <cstdint>
#include <cstdio>

struct archive_reader {
    std::FILE* file = nullptr;
    byte_source source;
    uint8_t buffer[32768];
};

// The source reads the file from its current position on; its offsets are
// the file's own.
byte_source& archive_reader_start(archive_reader& reader, std::FILE* file);
