#include "decoder/lz_ring_decoder.h"

#include <algorithm>

// What reading one item of the stream gave: a literal byte (0 to 255), a
// copy (whose position and count are now in the decoder), or nothing, when
// the data ended inside the item.
static constexpr int item_copy = -1;
static constexpr int item_missing = -2;

// One byte of input; false at the end of the data.
static bool take_byte(byte_source& source, uint8_t& byte)
{
    if (source.next == source.end && (!byte_source_more(source) || source.next == source.end))
        return false;
    byte = *source.next++;
    return true;
}

// -lzs-: tops the bit buffer up to `count` bits (16 at most), a byte at a
// time, so that no byte is taken before a bit of it is needed.
static bool lzs_have_bits(lzs_decoder& d, unsigned count)
{
    while (d.bit_count < count) {
        uint8_t byte;
        if (!take_byte(*d.source, byte))
            return false;
        d.bits = (d.bits << 8 | byte) & 0xFFFFFFu;   // 23 bits at most are ever held
        d.bit_count += 8;
    }
    return true;
}

static unsigned lzs_take_bits(lzs_decoder& d, unsigned count)
{
    d.bit_count -= count;
    return (d.bits >> d.bit_count) & ((1u << count) - 1);
}

// A whole item is in the buffer before any of it is taken: the flag bit and
// a literal, or the flag bit, a position and a count.
static int read_item(lzs_decoder& d)
{
    if (!lzs_have_bits(d, 1))
        return item_missing;
    bool literal = (d.bits >> (d.bit_count - 1) & 1) != 0;
    if (!lzs_have_bits(d, literal ? 1 + lzs_literal_bits : 1 + lzs_position_bits + lzs_count_bits))
        return item_missing;
    lzs_take_bits(d, 1);
    if (literal)
        return int(lzs_take_bits(d, lzs_literal_bits));
    d.copy_position = uint16_t(lzs_take_bits(d, lzs_position_bits));
    d.copy_left = uint16_t(lzs_take_bits(d, lzs_count_bits) + lzs_min_copy);
    return item_copy;
}

// -lz5-: a flag byte is read when the item after the last one it covered is
// wanted, never earlier.
static int read_item(lz5_decoder& d)
{
    uint8_t byte;
    if (d.flags == 1) {
        if (!take_byte(*d.source, byte))
            return item_missing;
        d.flags = uint16_t(0x100 | byte);
    }
    bool literal = (d.flags & 1) != 0;
    d.flags >>= 1;
    if (!take_byte(*d.source, byte))
        return item_missing;
    if (literal)
        return byte;
    uint8_t high;
    if (!take_byte(*d.source, high))
        return item_missing;
    d.copy_position = uint16_t(byte | (high >> 4) << 8);
    d.copy_left = uint16_t((high & 0x0F) + lz5_min_copy);
    return item_copy;
}

template <typename Decoder>
static void start_ring(Decoder& d, byte_source& source, uint64_t original_size)
{
    d.source = &source;
    d.original_size = original_size;
    d.produced = 0;
    d.state = original_size == 0 ? ring_decoder_state::complete : ring_decoder_state::decoding;
    d.copy_position = 0;
    d.copy_left = 0;
}

// Decodes up to `wanted` bytes at the write position, which has that much
// room before the ring's end; fewer when the data ends. Each byte is stored
// before the next is read, so a copy whose position lies just behind the
// write position repeats what it has just written. A copy cut off by
// `wanted` goes on in the next call; one cut off by the original size is
// dropped.
template <typename Decoder>
static uint32_t decode_into_ring(Decoder& d, uint32_t wanted)
{
    constexpr uint16_t mask = uint16_t(std::tuple_size_v<decltype(d.ring)> - 1);
    uint8_t* ring = d.ring.data();
    uint32_t got = 0;
    while (got < wanted) {
        if (d.copy_left == 0) {
            int item = read_item(d);
            if (item == item_missing) {
                d.state = ring_decoder_state::data_ended;
                break;
            }
            if (item != item_copy) {
                ring[d.write_position + got++] = uint8_t(item);
                continue;
            }
        }
        uint32_t count = std::min<uint32_t>(d.copy_left, wanted - got);
        uint8_t* out = ring + d.write_position + got;
        uint16_t from = d.copy_position;
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = ring[from];
            from = (from + 1) & mask;
        }
        d.copy_position = from;
        d.copy_left = uint16_t(d.copy_left - count);
        got += count;
    }
    d.write_position = uint16_t((d.write_position + got) & mask);
    d.produced += got;
    if (d.produced == d.original_size)
        d.state = ring_decoder_state::complete;
    return got;
}

static decode_status step_status(ring_decoder_state state)
{
    switch (state) {
    case ring_decoder_state::decoding: return decode_status::running;
    case ring_decoder_state::complete: return decode_status::complete;
    case ring_decoder_state::data_ended: return decode_status::data_ended;
    }
    return decode_status::data_ended;
}

// The bytes from the write position up to the ring's end or the member's,
// whichever comes first, or one byte: they stay in place until the ring
// comes round.
template <typename Decoder>
static decode_step ring_produce(Decoder& d, decode_amount amount)
{
    if (d.state != ring_decoder_state::decoding)
        return {step_status(d.state), 0, nullptr};
    uint32_t start = d.write_position;
    uint32_t room = uint32_t(d.ring.size()) - start;
    uint32_t wanted = amount == decode_amount::least ? 1 : uint32_t(std::min<uint64_t>(room, d.original_size - d.produced));
    uint32_t got = decode_into_ring(d, wanted);
    return {step_status(d.state), got, d.ring.data() + start};
}

void lzs_start(lzs_decoder& d, byte_source& source, uint64_t original_size)
{
    start_ring(d, source, original_size);
    d.ring.fill(lzs_initial_byte);
    d.write_position = lzs_start_position;
    d.bits = 0;
    d.bit_count = 0;
}

decode_step lzs_produce(lzs_decoder& d, decode_amount amount)
{
    return ring_produce(d, amount);
}

void lz5_start(lz5_decoder& d, byte_source& source, uint64_t original_size)
{
    start_ring(d, source, original_size);
    d.ring = lz5_initial_ring;
    d.write_position = lz5_start_position;
    d.flags = 1;
}

decode_step lz5_produce(lz5_decoder& d, decode_amount amount)
{
    return ring_produce(d, amount);
}
