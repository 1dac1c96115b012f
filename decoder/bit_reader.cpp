#include "decoder/bit_reader.h"

#include <algorithm>

void bit_reader_start(bit_reader& reader, byte_source& source)
{
    reader.source = &source;
    reader.start = byte_source_position(source);
    reader.saved = {0, 0, nullptr};
    reader.loaded = false;
    reader.at_end = false;
    reader.tail_held = 0;
    reader.tail_offset = 0;
    reader.tail_limit = nullptr;
    reader.load_end = nullptr;
}

// The source's last bytes, with zeros behind them, in the tail buffer.
static void enter_tail(bit_reader& reader, bit_cursor& c)
{
    byte_source& source = *reader.source;
    uint32_t held = uint32_t(source.end - c.in);
    if (held > 0)   // an empty span may have no address at all
        std::memcpy(reader.tail, c.in, held);
    std::memset(reader.tail + held, 0, sizeof reader.tail - held);
    reader.tail_held = held;
    reader.tail_offset = source.offset + uint64_t(c.in - source.origin);
    reader.tail_limit = reader.tail + held + zero_tail_bytes;
    reader.at_end = true;
    c.in = reader.tail;
    source.next = source.end;
}

static_assert(sizeof(bit_reader{}.tail) >= bit_reader_margin + zero_tail_bytes + 64,
              "the tail holds the held bytes, the zeros and the loads of a cursor a symbol past them");

[[gnu::noinline]] void bit_reader_ready(bit_reader& reader, bit_cursor& c)
{
    bit_advance(c);
    if (reader.at_end) {
        // Zeros go on past the tail: a cursor that has passed it (and then
        // passes it for good) reads on from the tail's last zeros.
        const uint8_t* last_load = reader.tail + sizeof reader.tail - 8;
        if (c.in > last_load)
            c.in = last_load;
        return;
    }
    byte_source& source = *reader.source;
    while (source.end - c.in < bit_reader_margin) {
        // A refill may move the bytes held even when it adds none.
        source.next = c.in;
        bool more = byte_source_more(source);
        c.in = source.next;
        if (!more) {
            enter_tail(reader, c);
            return;
        }
    }
    reader.load_end = source.end - bit_reader_margin;
}

// The input offset of the byte at `in`.
static uint64_t cursor_offset(const bit_reader& reader, const uint8_t* in)
{
    if (reader.at_end)
        return reader.tail_offset + uint64_t(in - reader.tail);
    return reader.source->offset + uint64_t(in - reader.source->origin);
}

uint64_t bit_reader_finish(bit_reader& reader, bool byte_ahead)
{
    byte_source& source = *reader.source;
    if (!reader.loaded)
        return byte_source_position(source);
    const bit_cursor& c = reader.saved;
    // The bytes holding the bits used, and the one a byte-wise reader took
    // ahead of its last bit.
    uint64_t bits_used = (cursor_offset(reader, c.in) - reader.start) * 8 + bit_used(c);
    uint64_t taken = (bits_used + 7) / 8 + (byte_ahead && bits_used > 0 ? 1 : 0);
    uint64_t wanted = reader.start + taken;
    if (reader.at_end) {
        // The tail's bytes are still the source's last ones.
        uint64_t end = reader.tail_offset + reader.tail_held;
        wanted = std::min(wanted, end);
        source.next = source.end - (end - wanted);
        return wanted;
    }
    // Before the end the reader holds the margin ahead of the cursor.
    source.next = source.origin + (wanted - source.offset);
    return wanted;
}
