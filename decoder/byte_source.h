// Where a decoder's input comes from: bytes in memory, or the archive
// reader, which refills one buffer from the archive for the walk and the
// decoders alike. A decoder takes bytes from [next, end)
// and asks for more only when those run short, so a refill costs one call
// through a function pointer per buffer, never one per symbol or byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct byte_source {
    const uint8_t* next = nullptr;   // the first byte not yet taken
    const uint8_t* end = nullptr;    // one past the last byte held
    // The input offset of `next` is `offset + (next - origin)`: a refill that
    // moves the held bytes moves `origin` and `offset` with them.
    const uint8_t* origin = nullptr;
    uint64_t offset = 0;
    // Keeps the bytes [next, end) (and perhaps a few before them), puts them
    // at the front of the buffer and appends the bytes that follow; false
    // when nothing could be added (the end of the input, or a read error).
    // Null for bytes in memory, which have no more than they hold.
    bool (*refill)(byte_source& source) = nullptr;
    void* reader = nullptr;   // the refill's own state
};

// The input offset of the next byte to be taken.
inline uint64_t byte_source_position(const byte_source& source)
{
    return source.offset + uint64_t(source.next - source.origin);
}

// More bytes behind those held; false at the end of the input.
inline bool byte_source_more(byte_source& source)
{
    return source.refill != nullptr && source.refill(source);
}

// The bytes of a span, at offset 0 from its first byte.
inline byte_source span_source(std::span<const uint8_t> bytes)
{
    byte_source source;
    source.next = bytes.data();
    source.end = bytes.data() + bytes.size();
    source.origin = bytes.data();
    return source;
}
