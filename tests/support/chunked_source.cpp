#include "tests/support/chunked_source.h"

#include <algorithm>
#include <cstring>

static bool refill_chunk(byte_source& source)
{
    chunked_source& chunked = *static_cast<chunked_source*>(source.reader);
    std::size_t kept = std::size_t(source.end - source.next);
    std::size_t added = std::min({chunked.chunk, chunked.data.size() - chunked.given,
                                  sizeof chunked.buffer - kept});
    // The held bytes move to the front even when none are added, as a file
    // reader's do before it finds the end of its file.
    source.offset += uint64_t(source.next - source.origin);
    std::memmove(chunked.buffer, source.next, kept);
    if (added > 0)
        std::memcpy(chunked.buffer + kept, chunked.data.data() + chunked.given, added);
    chunked.given += added;
    source.origin = source.next = chunked.buffer;
    source.end = chunked.buffer + kept + added;
    return added > 0;
}

void chunked_source_start(chunked_source& chunked, std::span<const uint8_t> data, std::size_t chunk)
{
    chunked.data = data;
    chunked.given = 0;
    chunked.chunk = chunk;
    chunked.source = byte_source{};
    chunked.source.next = chunked.source.end = chunked.source.origin = chunked.buffer;
    chunked.source.refill = refill_chunk;
    chunked.source.reader = &chunked;
}
