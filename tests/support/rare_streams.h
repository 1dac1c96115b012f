// Streams of the rarer methods written by hand for the tests, through the
// packer's bit writer: each writer keeps the bytes its stream decodes to,
// worked out from the format's rules here (the move-to-front list, copies
// that overlap or reach before the start), not by the decoders.
#pragma once

#include "decoder/lh2_decoder.h"
#include "tests/support/scratch.h"
#include "encoder/bit_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// A bit string such as "0110", written as it reads.
void put_bit_string(bit_writer& out, const std::string& bits);

// The list of the 256 byte values that -pm1- and -pm2- literals index, moved to the
// front by every byte produced.
struct front_list {
    std::vector<uint8_t> order;
    front_list();
    unsigned place_of(uint8_t byte) const;
    void produced(uint8_t byte);
};

// The output so far and the list, for a -pm1- or -pm2- stream.
struct pmarc_output {
    bytes produced;
    front_list front;
    void put(uint8_t byte)
    {
        produced.push_back(byte);
        front.produced(byte);
    }
    // `length` bytes from `distance` back, spaces before the start.
    void copy(uint32_t distance, uint32_t length);
};

// -pm1-: the test's own account of the 32 class codes (classes 0 to 5: the
// bit strings of each, "" for none, two codes split by "|").
extern const char* const pm1_test_class_codes[32][6];

struct pm1_writer {
    bit_writer out;
    pmarc_output output;
    unsigned class_code = 0;
    explicit pm1_writer(unsigned code);
    // A literal run of these bytes (1 to 216), each in the class that holds
    // its place: `classes` picks, for a byte at place k, among the classes
    // whose range holds k (0 to 5).
    void run(const bytes& literals);
    void command(bool literal_run) { out.put(literal_run ? 1 : 0, 1); }
    void run_length(unsigned r);
    void literal(uint8_t byte);
    // The byte at `offset` in the range of class `literal_class`, through
    // the class's code number `alternative` (0, or 1 for code 17's second).
    void literal_in(unsigned literal_class, unsigned offset, unsigned alternative);
    // A copy of kind K: its bits as the output so far leaves them, the
    // length (2 for K 0 and 1, else 3 to 244) and D = distance - 1.
    void copy(unsigned kind, unsigned length, uint32_t distance_less_one);
    // The width of D for a kind at the output so far, and its base.
    static unsigned distance_bits(unsigned kind, uint64_t output);
    static uint32_t distance_base(unsigned kind);
};

// -pm2-.
struct pm2_writer {
    bit_writer out;
    pmarc_output output;
    std::vector<uint8_t> main_lengths;       // of the current main code
    std::vector<uint32_t> main_codes;
    std::vector<uint8_t> distance_lengths;
    std::vector<uint32_t> distance_codes;
    int main_single = -1;
    int distance_single = -1;
    pm2_writer() { out.put(0, 1); }   // the ignored first bit
    // A main table sent with m and w: lengths m + v - 1 for v > 0.
    void main_table(unsigned m, unsigned w, const std::vector<unsigned>& values);
    void main_single_symbol(unsigned symbol);
    void distance_table(const std::vector<uint8_t>& lengths);
    void symbol(unsigned s);
    void distance_symbol(unsigned t);
    void literal(uint8_t byte);          // through a literal class whose range holds it
    // A copy j (0 to 20) of the length it sends and D = distance - 1 (j 1 to 19 through t).
    void copy(unsigned j, unsigned extra_length, uint32_t distance_less_one);
};

// -lh3-: a block's tables and its codes.
struct lh3_writer {
    bit_writer out;
    bytes produced;
    std::vector<uint8_t> code_lengths;
    std::vector<uint32_t> codes;
    std::vector<uint8_t> position_lengths;
    std::vector<uint32_t> position_codes;
    int code_single = -1;
    int position_single = -1;
    void block(unsigned count, const std::vector<uint8_t>& lengths);
    void single_code_block(unsigned count, unsigned symbol);
    void positions(const std::vector<uint8_t>& lengths);
    void fixed_positions();
    void single_position(unsigned h);
    void literal(uint8_t byte);
    // A match of 3 to 256 bytes (through the escape from 32 on) from
    // distance 1 to 8,192.
    void match(unsigned length, uint32_t distance);
};

// -lh2-: written with the decoder's own trees, updated in step, so that a
// stream can run past what any real archive holds (rebuilds, 128 leaves).
struct lh2_writer {
    bit_writer out;
    bytes produced;
    lh2_code_model codes;
    lh2_position_tree positions;
    lh2_writer();
    void literal(uint8_t byte);
    void match(unsigned length, uint32_t distance);
    uint64_t position_updates = 0;
};
