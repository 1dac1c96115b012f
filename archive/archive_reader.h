// The archive's bytes as one forward byte source, shared by the walk and the
// decoders: the walk parses each header from the source's buffer, the
// member's decoder reads its data from the same buffer, and the next header
// follows in it. The source is refilled from the archive file, or holds the
// whole archive in memory (tests and the fuzz harnesses feed spans). Every
// reposition of the file is made here, by archive_reader_move_to.
#pragma once

#include "decoder/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <memory>
#include <vector>

struct archive_reader {
    int descriptor = -1;                  // the archive file; -1 for bytes in memory
    std::span<const uint8_t> memory;      // the archive, when it is in memory
    uint64_t length = UINT64_MAX;         // of the archive, where it can be told
    bool file_ended = false;              // a read met the end of the file
    byte_source source;                   // reads [next, end) of the buffer
    // Not cleared: only the bytes read into it are read from it.
    std::unique_ptr<uint8_t[]> buffer;
    std::size_t buffer_size = 0;
};

// The buffer's size, before a header longer than it makes it grow.
inline constexpr std::size_t archive_buffer_size = 32768;

// Starts the reader at the first byte of the file, which it reads from then
// on; the file stays open and the reader never reads it through its stream.
void archive_reader_open_file(archive_reader& reader, std::FILE* file);

// Starts the reader at the first of these bytes, which stay where they are.
void archive_reader_open_memory(archive_reader& reader, std::span<const uint8_t> bytes);

// The archive offset of the next byte.
inline uint64_t archive_reader_position(const archive_reader& reader)
{
    return byte_source_position(reader.source);
}

// archive_reader_hold and archive_reader_move_to take their common case
// inline, as the walk calls them a few times for every member: the bytes
// asked for are held already, the offset moved to lies within them. These
// two take every other case.
std::span<const uint8_t> archive_reader_hold_more(archive_reader& reader, std::size_t count);
void archive_reader_move_beyond(archive_reader& reader, uint64_t position);

// Makes the reader hold `count` bytes from its position on, reading on (and
// growing the buffer) as needed, and shows the bytes it holds from there:
// `count` or more, fewer only where the archive ends first.
inline std::span<const uint8_t> archive_reader_hold(archive_reader& reader, std::size_t count)
{
    const byte_source& source = reader.source;
    if (std::size_t(source.end - source.next) >= count)
        return {source.next, std::size_t(source.end - source.next)};
    return archive_reader_hold_more(reader, count);
}

// Moves the reader to an archive offset: within the bytes it holds, by
// reading on when the offset lies less than a buffer ahead, else by one
// reposition of the file. An offset past the end of the archive holds no
// bytes.
inline void archive_reader_move_to(archive_reader& reader, uint64_t position)
{
    byte_source& source = reader.source;
    if (reader.descriptor >= 0 && position >= source.offset &&
        position - source.offset <= uint64_t(source.end - source.origin)) {
        source.next = source.origin + (position - source.offset);
        return;
    }
    archive_reader_move_beyond(reader, position);
}
