#include "archive/archive_reader.h"

#include <cstring>

// Keeps the bytes not yet taken at the front and reads on behind them. A
// read that yields nothing (the end of the file, or a read error) adds
// nothing.
static bool refill_from_file(byte_source& source)
{
    archive_reader& reader = *static_cast<archive_reader*>(source.reader);
    std::size_t kept = std::size_t(source.end - source.next);
    source.offset += uint64_t(source.next - source.origin);
    std::memmove(reader.buffer, source.next, kept);
    source.origin = source.next = reader.buffer;
    std::size_t got = std::fread(reader.buffer + kept, 1, sizeof reader.buffer - kept, reader.file);
    source.end = reader.buffer + kept + got;
    return got > 0;
}

byte_source& archive_reader_start(archive_reader& reader, std::FILE* file)
{
    reader.file = file;
    long position = std::ftell(file);
    reader.source = byte_source{};
    reader.source.next = reader.source.end = reader.source.origin = reader.buffer;
    reader.source.offset = position < 0 ? 0 : uint64_t(position);
    reader.source.refill = refill_from_file;
    reader.source.reader = &reader;
    return reader.source;
}
