// -lzs- and -lz5- streams written item by item, for tests that need copies
// no encoder would make: from the starting rings, over what they write, cut
// short. Each item's end is recorded, so that a test knows what a stream cut
// at any byte should still yield.
#pragma once

#include "decoder/lz_ring_format.h"
#include "encoder/bit_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An item boundary: the input used so far (bits for -lzs-, bytes for
// -lz5-) and the output made by then.
struct ring_item_end {
    std::size_t input;
    std::size_t output;
};

struct lzs_stream {
    bit_writer writer;
    std::size_t bits = 0;
    std::size_t output = 0;
    std::vector<ring_item_end> ends;

    lzs_stream& literal(uint8_t byte)
    {
        writer.put(1, 1);
        writer.put(byte, lzs_literal_bits);
        return ended(1 + lzs_literal_bits, 1);
    }
    lzs_stream& literals(const std::string& text)
    {
        for (char c : text)
            literal(uint8_t(c));
        return *this;
    }
    // `count` bytes (2 to 17) from ring position `position`.
    lzs_stream& copy(unsigned position, unsigned count)
    {
        writer.put(0, 1);
        writer.put(position, lzs_position_bits);
        writer.put(count - lzs_min_copy, lzs_count_bits);
        return ended(1 + lzs_position_bits + lzs_count_bits, count);
    }
    // The stream's bytes, the last one completed with zero bits.
    std::vector<uint8_t> finish()
    {
        return writer.finish();
    }

private:
    lzs_stream& ended(std::size_t item_bits, std::size_t item_output)
    {
        bits += item_bits;
        output += item_output;
        ends.push_back({bits, output});
        return *this;
    }
};

struct lz5_stream {
    std::vector<uint8_t> data;
    std::size_t output = 0;
    std::vector<ring_item_end> ends;

    lz5_stream& literal(uint8_t byte)
    {
        flag(true);
        data.push_back(byte);
        return ended(1);
    }
    lz5_stream& literals(const std::string& text)
    {
        for (char c : text)
            literal(uint8_t(c));
        return *this;
    }
    // `count` bytes (3 to 18) from ring position `position`.
    lz5_stream& copy(unsigned position, unsigned count)
    {
        flag(false);
        data.push_back(uint8_t(position & 0xFF));
        data.push_back(uint8_t((position >> 8) << 4 | (count - lz5_min_copy)));
        return ended(count);
    }

private:
    std::size_t flag_at = 0;
    unsigned flag_items = lz5_items_per_flag_byte;   // items the last flag byte covers

    // Each flag byte stands in front of the eight items it covers.
    void flag(bool literal)
    {
        if (flag_items == lz5_items_per_flag_byte) {
            flag_at = data.size();
            data.push_back(0);
            flag_items = 0;
        }
        if (literal)
            data[flag_at] = uint8_t(data[flag_at] | 1u << flag_items);
        ++flag_items;
    }
    lz5_stream& ended(std::size_t item_output)
    {
        output += item_output;
        ends.push_back({data.size(), output});
        return *this;
    }
};

// `content` as a stream of its first byte and copies that repeat the bytes
// behind the write position (each a literal where the ring holds no match
// one byte back): the way runs code.
template <typename Stream>
Stream ring_stream_of_runs(const std::vector<uint8_t>& content, uint16_t start_position, uint16_t ring_size,
                           unsigned min_copy, unsigned max_copy)
{
    Stream stream;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t run = 1;
        while (at > 0 && at + run <= content.size() && run <= max_copy && content[at + run - 1] == content[at - 1])
            ++run;
        --run;
        if (run >= min_copy) {
            // The byte before the write position, which the copy repeats.
            stream.copy(unsigned((start_position + at - 1) % ring_size), unsigned(run));
            at += run;
        } else {
            stream.literal(content[at]);
            ++at;
        }
    }
    return stream;
}
