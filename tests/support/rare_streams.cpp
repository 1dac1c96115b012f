/*
 * Writes compressed streams one symbol at a time and works out alongside which bytes they decode
 * to. Each literal or copy puts its bits into the writer's bit_writer, then appends the resulting
 * bytes, and later bits can depend on that output. For -pm2- and -lh3- the caller sends the tables
 * first, and later symbols use the codes kept from them; the -lh2- writer instead changes its
 * trees after each symbol.
 */
#include "tests/support/rare_streams.h"

#include "decoder/huffman_model.h"
#include "tests/support/static_huffman_stream.h"

#include <algorithm>
#include <stdexcept>

void put_bit_string(bit_writer& out, const std::string& bits)
{
    for (char c : bits)
        out.put(c == '1' ? 1 : 0, 1);
}

// 0x20 to 0x7F, 0x00 to 0x1F, 0xA0 to 0xDF, 0x80 to 0x9F, 0xE0 to 0xFF.
front_list::front_list()
{
    for (unsigned b = 0x20; b < 0x80; ++b)
        order.push_back(uint8_t(b));
    for (unsigned b = 0x00; b < 0x20; ++b)
        order.push_back(uint8_t(b));
    for (unsigned b = 0xA0; b < 0xE0; ++b)
        order.push_back(uint8_t(b));
    for (unsigned b = 0x80; b < 0xA0; ++b)
        order.push_back(uint8_t(b));
    for (unsigned b = 0xE0; b < 0x100; ++b)
        order.push_back(uint8_t(b));
}

// The list holds each value exactly once, so the search always succeeds. In a fresh list 0x00 is
// at place 96.
unsigned front_list::place_of(uint8_t byte) const
{
    return unsigned(std::find(order.begin(), order.end(), byte) - order.begin());
}

void front_list::produced(uint8_t byte)
{
    order.erase(order.begin() + place_of(byte));
    order.insert(order.begin(), byte);
}

void pmarc_output::copy(uint32_t distance, uint32_t length)
{
    // The output grows each round, so the same distance reads the next byte along. With 3 bytes
    // out, distance 5 gives two spaces and then the first byte.
    for (uint32_t i = 0; i < length; ++i)
        put(distance > produced.size() ? uint8_t(' ') : produced[produced.size() - distance]);
}

// Rows are class codes and columns literal classes; nullptr marks a class the code lacks.
const char* const pm1_test_class_codes[32][6] = {
    {"0000", "0001", "001", "01", "10", "11"},     {"000", "001", "010", "10", "11", "011"},
    {"000", "001", "01", "10", "110", "111"},      {"00", "010", "011", "10", "110", "111"},
    {"00", "010", "10", "011", "110", "111"},      {"00", "010", "10", "11", "0110", "0111"},
    {"00", "01", "100", "101", "110", "111"},      {"00", "01", "100", "11", "1010", "1011"},
    {"00", "01", "10", "110", "1110", "1111"},     {"0", "1000", "101", "110", "111", "1001"},
    {"0", "1000", "101", "11", "10010", "10011"},  {"0", "1000", "1001", "101", "110", "111"},
    {"0", "100", "1010", "110", "111", "1011"},    {"0", "100", "101", "110", "1110", "1111"},
    {"0", "100", "11", "1010", "10110", "10111"},  {"0", "10", "1100", "1101", "1110", "1111"},
    {"0", "10", "110", "1110", "11110", "11111"},  {nullptr, nullptr, "01", "000|10", "001|11", nullptr},
    {"00", "010", "10", "11", "011", nullptr},     {"00", "01", "10", "110", "111", nullptr},
    {"0", "1000", "101", "11", "1001", nullptr},   {"0", "100", "101", "110", "111", nullptr},
    {"0", "100", "11", "1010", "1011", nullptr},   {"0", "10", "110", "1110", "1111", nullptr},
    {"000", "001", "01", "1", nullptr, nullptr},   {"00", "010", "1", "011", nullptr, nullptr},
    {"00", "01", "10", "11", nullptr, nullptr},    {"0", "100", "11", "101", nullptr, nullptr},
    {"0", "10", "110", "111", nullptr, nullptr},   {"0", "10", "11", nullptr, nullptr, nullptr},
    {"0", "1", nullptr, nullptr, nullptr, nullptr}, {"", nullptr, nullptr, nullptr, nullptr, nullptr},
};

struct place_class {
    unsigned base;
    unsigned bits;
};
// In both tables the ranges run on without gaps from 0 to 255, so every place has exactly one
// class.
static constexpr place_class pm1_test_classes[6] = {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}};
static constexpr place_class pm2_test_classes[8] = {{0, 3},  {8, 3},  {16, 4},  {32, 5},
                                                    {64, 5}, {96, 5}, {128, 6}, {192, 6}};

pm1_writer::pm1_writer(unsigned code) : class_code(code)
{
    out.put(code, 5);
}

// Each field keeps its top values as escapes to longer forms: 3 in two bits, 7 in three, 14 and 15
// in four. The 31 joins the first two, so a run of 30 is 31, 14, then 5 in six bits.
void pm1_writer::run_length(unsigned r)
{
    if (r < 4) {
        out.put(r - 1, 2);
    } else if (r < 11) {
        out.put(3, 2);
        out.put(r - 4, 3);
    } else if (r < 25) {
        out.put(3, 2);
        out.put(7, 3);
        out.put(r - 11, 4);
    } else if (r < 89) {
        out.put(31, 5);
        out.put(14, 4);
        out.put(r - 25, 6);
    } else {
        out.put(31, 5);
        out.put(15, 4);
        out.put(r - 89, 7);
    }
}

// The first class of the code that holds the byte's place, through its
// first code.
void pm1_writer::literal(uint8_t byte)
{
    // Looked up before output.put moves the byte to the front, since the decoder still has the old
    // order.
    unsigned place = output.front.place_of(byte);
    for (unsigned c = 0; c < 6; ++c) {
        const char* codes = pm1_test_class_codes[class_code][c];
        const place_class& range = pm1_test_classes[c];
        if (codes != nullptr && place >= range.base && place < range.base + (1u << range.bits)) {
            std::string first(codes);
            put_bit_string(out, first.substr(0, first.find('|')));
            out.put(place - range.base, range.bits);
            output.put(byte);
            return;
        }
    }
    // Class code 17 covers only places 32 to 191, so a space as the very first byte, at place 0,
    // ends here.
    throw std::invalid_argument("the class code has no class for this place");
}

// Takes whatever byte is now at that place in the list. The class code must have the class, as a
// null entry cannot become a string.
void pm1_writer::literal_in(unsigned literal_class, unsigned offset, unsigned alternative)
{
    std::string codes(pm1_test_class_codes[class_code][literal_class]);
    std::size_t split = codes.find('|');
    put_bit_string(out, alternative == 0 ? codes.substr(0, split) : codes.substr(split + 1));
    out.put(offset, pm1_test_classes[literal_class].bits);
    output.put(output.front.order[pm1_test_classes[literal_class].base + offset]);
}

void pm1_writer::run(const bytes& literals)
{
    command(true);
    run_length(unsigned(literals.size()));
    for (uint8_t byte : literals)
        literal(byte);
}

// For kinds 3 to 5 the width grows once the output reaches the base plus 2 to the power of the
// width: kind 4, from base 576, goes from 8 bits to 9 at 832.
unsigned pm1_writer::distance_bits(unsigned kind, uint64_t n)
{
    switch (kind) {
    case 0: case 2: return 6;
    case 1: return 8;
    case 3: return n < 320 ? 8 : 9;
    case 4: return n < 832 ? 8 : n < 1088 ? 9 : n < 1600 ? 10 : 11;
    default: return n < 2880 ? 8 : n < 3136 ? 9 : n < 3648 ? 10 : n < 4672 ? 11 : n < 6720 ? 12 : 13;
    }
}

uint32_t pm1_writer::distance_base(unsigned kind)
{
    static constexpr uint32_t bases[6] = {0, 64, 0, 64, 576, 2624};
    return bases[kind];
}

void pm1_writer::copy(unsigned kind, unsigned length, uint32_t distance_less_one)
{
    // Taken before the copy extends the output, since it decides both the flag bits and the
    // distance width.
    const uint64_t n = output.produced.size();
    // a, then b and c unless the output so far implies them.
    switch (kind) {
    case 0: case 1:
        out.put(0, 1);
        if (n >= 576)
            out.put(0, 1);
        if (n >= 64)
            out.put(kind, 1);
        break;
    // Needs 576 bytes of output: from 64 to 575 the same two bits stand for kind 1.
    case 4:
        out.put(0, 1);
        out.put(1, 1);
        break;
    case 3:
        out.put(1, 1);
        out.put(0, 1);
        break;
    default:
        // Kinds 2 and 5 differ only in the third bit, so kind 5 needs 2624 bytes of output.
        out.put(1, 1);
        if (n >= 64)
            out.put(1, 1);
        if (n >= 2624)
            out.put(kind == 2 ? 1 : 0, 1);
        break;
    }
    // Kinds 0 and 1 send no length, so the caller must pass the 2 they imply. Length 90 is 31, 62,
    // then 5 in five bits.
    if (kind >= 2) {
        if (length < 6) {
            out.put(length - 3, 2);
        } else if (length < 11) {
            out.put(3, 2);
            out.put(length - 6, 3);
        } else if (length < 15) {
            out.put(3, 2);
            out.put(5, 3);
            out.put(length - 11, 2);
        } else if (length < 23) {
            out.put(3, 2);
            out.put(6, 3);
            out.put(length - 15, 3);
        } else if (length < 85) {
            out.put(31, 5);
            out.put(length - 23, 6);
        } else if (length < 117) {
            out.put(31, 5);
            out.put(62, 6);
            out.put(length - 85, 5);
        } else {
            out.put(31, 5);
            out.put(63, 6);
            out.put(length - 117, 7);
        }
    }
    out.put(distance_less_one - distance_base(kind), distance_bits(kind, n));
    output.copy(distance_less_one + 1, length);
}

void pm2_writer::main_table(unsigned m, unsigned w, const std::vector<unsigned>& values)
{
    out.put(unsigned(values.size()), 5);
    out.put(m, 3);
    out.put(w, 3);
    main_lengths.clear();
    for (unsigned v : values) {
        out.put(v, w);
        // With m = 3, values 1, 0, 2 give lengths 3, 0, 4.
        main_lengths.push_back(uint8_t(v == 0 ? 0 : m + v - 1));
    }
    main_codes = canonical_codes(main_lengths);
    main_single = -1;
}

// The 0 sent for m means no lengths follow, and symbol writes nothing until the next main_table.
void pm2_writer::main_single_symbol(unsigned symbol)
{
    out.put(symbol + 1, 5);
    out.put(0, 3);
    main_single = int(symbol);
}

// Exactly one used length makes that entry the single symbol, which then costs no bits: 0 0 3 0
// gives 2.
void pm2_writer::distance_table(const std::vector<uint8_t>& lengths)
{
    unsigned used = 0;
    for (uint8_t length : lengths) {
        out.put(length, 3);
        used += length != 0;
    }
    distance_single = -1;
    if (used == 1)
        distance_single = int(std::find_if(lengths.begin(), lengths.end(), [](uint8_t l) { return l != 0; }) -
                              lengths.begin());
    distance_lengths = lengths;
    distance_codes = canonical_codes(lengths);
}

void pm2_writer::symbol(unsigned s)
{
    if (main_single >= 0)
        return;
    out.put(main_codes.at(s), main_lengths.at(s));
}

void pm2_writer::distance_symbol(unsigned t)
{
    if (distance_single >= 0)
        return;
    out.put(distance_codes.at(t), distance_lengths.at(t));
}

void pm2_writer::literal(uint8_t byte)
{
    unsigned place = output.front.place_of(byte);
    // Class 0 starts at place 0, so the loop ends before s can wrap. Place 20 goes to class 2 with
    // offset 4.
    for (unsigned s = 7;; --s) {
        if (place >= pm2_test_classes[s].base) {
            symbol(s);
            out.put(place - pm2_test_classes[s].base, pm2_test_classes[s].bits);
            output.put(byte);
            return;
        }
    }
}

// Symbols 0 to 7 are the literal classes, so copies start at 8. From j = 15 extra bits add to a
// base: j = 17 with 5 extra is length 38.
void pm2_writer::copy(unsigned j, unsigned extra_length, uint32_t distance_less_one)
{
    static constexpr unsigned long_base[6] = {17, 25, 33, 65, 129, 256};
    static constexpr unsigned long_bits[6] = {3, 3, 5, 6, 7, 0};
    symbol(8 + j);
    unsigned length = j + 2;
    if (j >= 15) {
        out.put(extra_length, long_bits[j - 15]);
        length = long_base[j - 15] + extra_length;
    }
    if (j == 0) {
        out.put(distance_less_one, 6);
    } else if (j < 20) {
        unsigned t = 0;
        // For 100, t is 1 and 100 - 64 = 36 goes out in 6 bits.
        while (t < 7 && (1u << (t + 6)) <= distance_less_one)
            ++t;
        distance_symbol(t);
        if (t == 0)
            out.put(distance_less_one, 6);
        else
            out.put(distance_less_one - (1u << (t + 5)), t + 5);
    } else {
        // The last byte is repeated, whatever distance was passed.
        distance_less_one = 0;
    }
    output.copy(distance_less_one + 1, length);
}

static void produce_copy(bytes& produced, uint32_t distance, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        produced.push_back(distance > produced.size() ? uint8_t(' ') : produced[produced.size() - distance]);
}

// The count is sent as given and not tracked, so the caller must follow with that many symbols.
void lh3_writer::block(unsigned count, const std::vector<uint8_t>& lengths)
{
    out.put(count, 16);
    for (uint8_t length : lengths) {
        out.put(length != 0, 1);
        if (length != 0)
            out.put(length - 1u, 4);
    }
    code_lengths = lengths;
    codes = canonical_codes(lengths);
    code_single = -1;
}

void lh3_writer::single_code_block(unsigned count, unsigned symbol)
{
    out.put(count, 16);
    // Each 10000 is what block writes for a length of 1; three one-bit codes cannot coexist, so
    // the pattern can only announce a single symbol.
    for (int i = 0; i < 3; ++i)
        put_bit_string(out, "10000");
    out.put(symbol, 9);
    code_single = int(symbol);
}

void lh3_writer::positions(const std::vector<uint8_t>& lengths)
{
    out.put(1, 1);
    for (uint8_t length : lengths)
        out.put(length, 4);
    position_lengths = lengths;
    position_codes = canonical_codes(lengths);
    position_single = -1;
}

// Symbol 0: 2 bits; 1 to 2: 4; 3 to 5: 5; 6 to 12: 6; 13 to 30: 7; 31 to
// 77: 8; 78 to 127: 9.
void lh3_writer::fixed_positions()
{
    out.put(0, 1);
    // Only the first 78 symbols get shorter codes; together the 128 lengths fill the code space
    // exactly.
    position_lengths.assign(128, 9);
    const unsigned ends[] = {1, 3, 6, 13, 31, 78};
    const uint8_t lengths[] = {2, 4, 5, 6, 7, 8};
    unsigned s = 0;
    for (unsigned i = 0; i < 6; ++i)
        for (; s < ends[i]; ++s)
            position_lengths[s] = lengths[i];
    position_codes = canonical_codes(position_lengths);
    position_single = -1;
}

void lh3_writer::single_position(unsigned h)
{
    out.put(1, 1);
    for (int i = 0; i < 3; ++i)
        out.put(1, 4);
    out.put(h, 7);
    position_single = int(h);
}

void lh3_writer::literal(uint8_t byte)
{
    if (code_single < 0)
        out.put(codes.at(byte), code_lengths.at(byte));
    produced.push_back(byte);
}

void lh3_writer::match(unsigned length, uint32_t distance)
{
    // Length 31 becomes symbol 284; from 32 on all share 285 and the excess follows in 8 bits, so
    // 256 sends 224.
    unsigned c = length + 253;
    unsigned symbol = std::min(c, 285u);
    if (code_single < 0)
        out.put(codes.at(symbol), code_lengths.at(symbol));
    if (symbol == 285)
        out.put(c - 285, 8);
    // Only the high part is coded and the low six bits go out plain: distance 8192 gives 127 and
    // 63.
    unsigned h = (distance - 1) >> 6;
    if (position_single < 0)
        out.put(position_codes.at(h), position_lengths.at(h));
    out.put((distance - 1) & 63, 6);
    produce_copy(produced, distance, length);
}

lh2_writer::lh2_writer()
{
    model_reset(codes);
    lh2_position_reset(positions);
}

void lh2_writer::literal(uint8_t byte)
{
    // The code is taken before the update, because the decoder reads the symbol with the tree as
    // it was.
    symbol_code code = model_symbol_code(codes, byte);
    out.put(code.bits, unsigned(code.length));
    model_update(codes, byte);
    produced.push_back(byte);
}

void lh2_writer::match(unsigned length, uint32_t distance)
{
    int16_t symbol = int16_t(length <= 31 ? length + 253 : 285);
    symbol_code code = model_symbol_code(codes, symbol);
    out.put(code.bits, unsigned(code.length));
    model_update(codes, symbol);
    if (symbol == 285)
        out.put(length - 32, 8);
    // Grown from the output before this copy, ahead of the leaf check, so that leaves now due can
    // be used.
    lh2_position_grow(positions, produced.size());
    unsigned h = (distance - 1) >> 6;
    if (h >= positions.leaves)
        throw std::invalid_argument("the position tree has no leaf for this distance yet");
    symbol_code position = lh2_position_code(positions, h);
    out.put(position.bits, unsigned(position.length));
    out.put((distance - 1) & 63, 6);
    lh2_position_update(positions, h);
    ++position_updates;
    produce_copy(produced, distance, length);
}
