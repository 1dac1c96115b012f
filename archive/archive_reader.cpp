#include "archive/archive_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// A refill keeps this many of the bytes before the next one, so that the
// walk can step back over the few bytes a decoder read past its member's
// end (its bit reader reads whole words ahead) without a reposition.
static constexpr std::size_t kept_history = 64;

// The archive offset one past the last byte held; the file's own position
// stands there.
static uint64_t held_end(const byte_source& source)
{
    return source.offset + uint64_t(source.end - source.origin);
}

// Nothing held, at `position`.
static void hold_nothing_at(archive_reader& reader, uint64_t position)
{
    byte_source& source = reader.source;
    source.origin = source.next = source.end = reader.buffer.get();
    source.offset = position;
}

static std::size_t read_file(int descriptor, uint8_t* into, std::size_t wanted)
{
    for (;;) {
        ssize_t got = read(descriptor, into, wanted);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return 0;   // a read error ends the input, as the end of the file does
    }
}

// Reads on behind the bytes held, in one read. When less than half the
// buffer is left behind them, the bytes from a little before `next` to
// `end` are first put at its front. A file read in whole buffers is so
// read a buffer at a time, and a small archive stays whole in the buffer
// after its last read, so that a pass over its headers goes back to its
// start without reading it again. A read that yields nothing (the end of
// the file, or a read error) adds nothing.
static bool refill_from_file(byte_source& source)
{
    archive_reader& reader = *static_cast<archive_reader*>(source.reader);
    if (reader.file_ended)
        return false;
    uint8_t* front = reader.buffer.get();
    if (reader.buffer_size - std::size_t(source.end - front) < reader.buffer_size / 2) {
        std::size_t history = std::min(kept_history, std::size_t(source.next - source.origin));
        const uint8_t* keep = source.next - history;
        std::size_t kept = std::size_t(source.end - keep);
        if (keep != front) {
            source.offset += uint64_t(keep - source.origin);
            std::memmove(front, keep, kept);
            source.origin = front;
            source.next = front + history;
            source.end = front + kept;
        }
    }
    std::size_t held = std::size_t(source.end - front);
    if (held == reader.buffer_size)
        return false;   // no room: the caller holds a whole buffer already
    std::size_t got = read_file(reader.descriptor, front + held, reader.buffer_size - held);
    source.end = front + held + got;
    reader.file_ended = got == 0;
    return got > 0;
}

void archive_reader_open_file(archive_reader& reader, std::FILE* file)
{
    reader.descriptor = fileno(file);
    reader.memory = {};
    struct stat st;
    reader.length = fstat(reader.descriptor, &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : UINT64_MAX;
    reader.file_ended = false;
    if (reader.buffer_size != archive_buffer_size) {
        reader.buffer = std::make_unique_for_overwrite<uint8_t[]>(archive_buffer_size);
        reader.buffer_size = archive_buffer_size;
    }
    reader.source = byte_source{};
    reader.source.refill = refill_from_file;
    reader.source.reader = &reader;
    hold_nothing_at(reader, 0);
}

void archive_reader_open_memory(archive_reader& reader, std::span<const uint8_t> bytes)
{
    reader.descriptor = -1;
    reader.memory = bytes;
    reader.length = bytes.size();
    reader.file_ended = true;
    reader.buffer.reset();
    reader.buffer_size = 0;
    reader.source = span_source(bytes);
}

// Room for `count` bytes after the kept history: a header longer than the
// buffer makes it grow, to twice its size at least, so that a long header
// read in steps is copied a few times, not once a step.
static void make_room(archive_reader& reader, std::size_t count)
{
    std::size_t needed = count + kept_history;
    if (needed <= reader.buffer_size)
        return;
    byte_source& source = reader.source;
    std::size_t history = std::min(kept_history, std::size_t(source.next - source.origin));
    const uint8_t* keep = source.next - history;
    std::size_t larger_size = std::max(needed, 2 * reader.buffer_size);
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(larger_size);
    std::size_t kept = std::size_t(source.end - keep);
    std::memcpy(larger.get(), keep, kept);
    source.offset += uint64_t(keep - source.origin);
    reader.buffer = std::move(larger);
    reader.buffer_size = larger_size;
    source.origin = reader.buffer.get();
    source.next = source.origin + history;
    source.end = source.origin + kept;
}

std::span<const uint8_t> archive_reader_hold_more(archive_reader& reader, std::size_t count)
{
    byte_source& source = reader.source;
    if (reader.descriptor >= 0 && std::size_t(source.end - source.next) < count) {
        make_room(reader, count);
        while (std::size_t(source.end - source.next) < count && byte_source_more(source)) {
        }
    }
    return {source.next, std::size_t(source.end - source.next)};
}

void archive_reader_move_beyond(archive_reader& reader, uint64_t position)
{
    byte_source& source = reader.source;
    if (reader.descriptor < 0) {
        // In memory, every byte is held; past the end none is.
        if (position <= reader.memory.size()) {
            source = span_source(reader.memory);
            source.next += position;
        } else {
            source.origin = source.next = source.end = reader.memory.data() + reader.memory.size();
            source.offset = position;
        }
        return;
    }
    if (position >= source.offset && position <= held_end(source)) {
        source.next = source.origin + (position - source.offset);
        return;
    }
    // A short way ahead: read on to it, the bytes before it dropped.
    if (position > held_end(source) && position - held_end(source) < reader.buffer_size) {
        do {
            source.next = source.end;
            if (!byte_source_more(source))
                break;
        } while (held_end(source) < position);
        if (held_end(source) >= position) {
            source.next = source.origin + (position - source.offset);
            return;
        }
    }
    // Anywhere else, also past the end of the file: the one reposition.
    // An offset the file cannot take reads nothing.
    bool moved = position <= uint64_t(INT64_MAX) && lseek(reader.descriptor, off_t(position), SEEK_SET) >= 0;
    reader.file_ended = !moved;
    hold_nothing_at(reader, position);
}
