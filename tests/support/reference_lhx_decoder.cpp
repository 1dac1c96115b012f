#include "tests/support/reference_lhx_decoder.h"

#include <array>

namespace {

// Thrown to end the member: the data ran out, or it cannot be a stream.
struct stop {
    static_huffman_status status;
};

struct bit_input {
    std::span<const uint8_t> data;
    uint64_t used = 0;    // bits taken so far
    uint64_t limit = 0;   // bits that may be taken: the data and its zero tail

    unsigned bit()
    {
        if (used >= limit)
            throw stop{static_huffman_status::data_ended};
        uint64_t at = used / 8;
        unsigned byte = at < data.size() ? data[at] : 0;
        unsigned value = (byte >> (7 - used % 8)) & 1;
        ++used;
        return value;
    }

    uint32_t bits(unsigned count)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }
};

// A canonical code from its lengths: the codes of length 1 first, then 2 and
// so on, symbols in order within a length. A table of one symbol (count 0)
// decodes to that symbol from no bits.
struct code_table {
    std::vector<uint8_t> lengths;
    int single = -1;
    std::array<std::vector<unsigned>, longest_code_bits + 1> of_length;   // symbols in order

    void check_fill()
    {
        uint64_t space = 0;
        for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] == 0)
                continue;
            space += uint64_t(1) << (longest_code_bits - lengths[symbol]);
            of_length[lengths[symbol]].push_back(symbol);
        }
        if (space > (uint64_t(1) << longest_code_bits))
            throw stop{static_huffman_status::over_full_code};
    }

    unsigned decode(bit_input& in) const
    {
        if (single >= 0)
            return unsigned(single);
        uint32_t code = 0;    // the bits read so far
        uint32_t first = 0;   // the first code of the current length
        for (unsigned length = 1; length <= longest_code_bits; ++length) {
            code = (code << 1) | in.bit();
            uint32_t count = uint32_t(of_length[length].size());
            if (code - first < count)
                return of_length[length][code - first];
            first = (first + count) << 1;
        }
        throw stop{static_huffman_status::unused_code};
    }
};

// A length in 3 bits; 7 goes on by one for each following 1 bit, up to a 0.
unsigned read_length(bit_input& in)
{
    unsigned length = in.bits(short_length_bits);
    if (length == extended_length_start) {
        while (in.bit() == 1) {
            if (++length > longest_code_bits)
                throw stop{static_huffman_status::length_too_long};
        }
    }
    return length;
}

// The pre-code's or the position code's lengths. `zero_run_after` is the
// index after which 2 bits give a run of zero lengths (the pre-code's), or 0.
code_table read_direct_lengths(bit_input& in, unsigned size, unsigned count_bits, unsigned zero_run_after)
{
    code_table table;
    table.lengths.assign(size, 0);
    unsigned n = in.bits(count_bits);
    if (n == 0) {
        unsigned symbol = in.bits(count_bits);
        if (symbol >= size)
            throw stop{static_huffman_status::single_symbol_outside};
        table.single = int(symbol);
        return table;
    }
    if (n > size)
        throw stop{static_huffman_status::count_too_large};
    unsigned i = 0;
    while (i < n) {
        table.lengths[i++] = uint8_t(read_length(in));
        if (zero_run_after != 0 && i == zero_run_after) {
            // At most 3 zeros after index 2: they stay inside the 19.
            for (unsigned zeros = in.bits(pre_zero_run_bits); zeros > 0; --zeros)
                table.lengths[i++] = 0;
        }
    }
    table.check_fill();
    return table;
}

code_table read_literal_lengths(bit_input& in, const code_table& pre)
{
    code_table table;
    table.lengths.assign(literal_length_codes, 0);
    unsigned n = in.bits(literal_length_count_bits);
    if (n == 0) {
        unsigned symbol = in.bits(literal_length_count_bits);
        if (symbol >= literal_length_codes)
            throw stop{static_huffman_status::single_symbol_outside};
        table.single = int(symbol);
        return table;
    }
    if (n > literal_length_codes)
        throw stop{static_huffman_status::count_too_large};
    unsigned i = 0;
    while (i < n) {
        unsigned symbol = pre.decode(in);
        unsigned zeros = 0;
        if (symbol == pre_one_zero)
            zeros = 1;
        else if (symbol == pre_short_zero_run)
            zeros = short_zero_run_base + in.bits(short_zero_run_bits);
        else if (symbol == pre_long_zero_run)
            zeros = long_zero_run_base + in.bits(long_zero_run_bits);
        else {
            table.lengths[i++] = uint8_t(symbol - pre_length_bias);
            continue;
        }
        if (i + zeros > literal_length_codes)
            throw stop{static_huffman_status::zero_run_too_long};
        i += zeros;   // the lengths are 0 already
    }
    table.check_fill();
    return table;
}

void decode_member(bit_input& in, uint32_t original_size, static_huffman_method method,
                   std::vector<uint8_t>& out)
{
    const static_huffman_sizes sizes = static_huffman_method_sizes(method);
    uint32_t left_in_block = 0;
    code_table literals, positions;
    while (out.size() < original_size) {
        if (left_in_block == 0) {
            left_in_block = in.bits(block_count_bits);
            if (left_in_block == 0)
                throw stop{static_huffman_status::empty_block};
            code_table pre = read_direct_lengths(in, pre_codes, pre_count_bits, pre_zero_run_after);
            literals = read_literal_lengths(in, pre);
            positions = read_direct_lengths(in, sizes.position_codes, sizes.position_count_bits, 0);
        }
        unsigned symbol = literals.decode(in);
        --left_in_block;
        if (symbol < literal_codes) {
            out.push_back(uint8_t(symbol));
            continue;
        }
        unsigned length = symbol - length_symbol_bias;
        unsigned p = positions.decode(in);
        uint32_t distance = p < 2 ? p : (uint32_t(1) << (p - 1)) + in.bits(p - 1);
        if (distance + 1 > sizes.window_bytes)
            throw stop{static_huffman_status::distance_too_far};
        // Byte by byte, so that a copy overlapping itself repeats what it
        // has just written; before the member's first byte lie spaces.
        for (unsigned k = 0; k < length && out.size() < original_size; ++k) {
            uint64_t back = uint64_t(distance) + 1;
            out.push_back(back > out.size() ? uint8_t(' ') : out[out.size() - back]);
        }
    }
}

}   // namespace

reference_lhx_result reference_lhx_decode(std::span<const uint8_t> data, uint32_t original_size,
                                          static_huffman_method method)
{
    reference_lhx_result result;
    bit_input in{data, 0, (uint64_t(data.size()) + zero_tail_bytes) * 8};
    std::vector<uint8_t> out;
    // The bytes of a code are kept only once the code has been read whole.
    try {
        decode_member(in, original_size, method, out);
        result.status = static_huffman_status::complete;
    } catch (const stop& s) {
        result.status = s.status;
    }
    result.bytes = std::move(out);
    result.bits_used = in.used;
    return result;
}
