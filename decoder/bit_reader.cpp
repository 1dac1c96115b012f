#include "decoder/bit_reader.h"

#include <algorithm>

void bit_reader_start(bit_reader& reader, byte_source& source)
{
    reader.source = &source;
    reader.start = byte_source_position(source);
    reader.loaded = false;
    reader.at_end = false;
    reader.last_held = 0;
    reader.last_offset = 0;
    // Past `end` from the start: the first refill takes the source's bytes.
    reader.saved = {0, 0, reader.last + 1, reader.last};
}

// The input offset of the cursor's next byte.
static uint64_t cursor_position(const bit_reader& reader, const bit_cursor& c)
{
    if (!reader.loaded)
        return reader.start;
    if (reader.at_end)
        return reader.last_offset + uint64_t(c.next - reader.last);
    return reader.source->offset + uint64_t(c.next - reader.source->origin);
}

bool bit_reader_more(bit_reader& reader, bit_cursor& c)
{
    if (!reader.at_end) {
        byte_source& source = *reader.source;
        if (!reader.loaded) {
            reader.loaded = true;
            c.next = source.next;
        }
        source.next = c.next;
        while (source.end - source.next < 8 && byte_source_more(source)) {
        }
        if (source.end - source.next >= 8) {
            c.next = source.next;
            c.end = source.end - 8;
            bit_load_word(c);
            return true;
        }
        // The last bytes of data and the zeros behind them: loads may go on
        // as long as the bits used can still lie within the zero tail.
        uint32_t held = uint32_t(source.end - source.next);
        if (held > 0)   // an empty span may have no address at all
            std::memcpy(reader.last, source.next, held);
        std::memset(reader.last + held, 0, sizeof reader.last - held);
        reader.last_held = held;
        reader.last_offset = byte_source_position(source);
        reader.at_end = true;
        source.next = source.end;
        c.next = reader.last;
        c.end = reader.last + held + 2 * zero_tail_bytes;
    }
    if (c.next > c.end) {
        c.count = 63;   // zeros, and the bits used stay past the tail
        return false;
    }
    bit_load_word(c);
    return false;
}

uint64_t bit_reader_finish(bit_reader& reader)
{
    const bit_cursor& c = reader.saved;
    uint64_t used = cursor_position(reader, c) - reader.start;
    uint64_t bits_used = used * 8 - c.count;
    // The last read of a member is a single bit, before which the byte-wise
    // reader had topped itself up to 9 bits or more.
    uint64_t taken = bits_used == 0 ? 0 : (bits_used + 15) / 8;
    uint64_t wanted = reader.start + taken;
    if (reader.at_end)
        return std::min(wanted, reader.last_offset + reader.last_held);
    // Bytes the byte-wise reader would have taken beyond those held: taking
    // them stops at the end of the input, as its reads did.
    byte_source& source = *reader.source;
    if (reader.loaded)
        source.next = c.next;
    auto held_end = [&] { return source.offset + uint64_t(source.end - source.origin); };
    while (held_end() < wanted) {
        source.next = source.end;
        if (!byte_source_more(source))
            return held_end();
    }
    if (wanted >= source.offset)
        source.next = source.origin + (wanted - source.offset);
    return wanted;
}
