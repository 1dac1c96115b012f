// The numbers of the "-pm1-" and "-pm2-" codings, each stated once: the
// decoder and the tests take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Both code a literal as a place in a list of the 256 byte values, and move
// every byte they produce, literal or copied, to the front of it. The list
// starts as five ascending runs.
constexpr std::array<uint8_t, 256> pmarc_initial_front()
{
    std::array<uint8_t, 256> list{};
    constexpr uint8_t runs[][2] = {{0x20, 0x7F}, {0x00, 0x1F}, {0xA0, 0xDF}, {0x80, 0x9F}, {0xE0, 0xFF}};
    unsigned at = 0;
    for (const auto& run : runs)
        for (unsigned byte = run[0]; byte <= run[1]; ++byte)
            list[at++] = uint8_t(byte);
    return list;
}
inline constexpr std::array<uint8_t, 256> pmarc_front_start = pmarc_initial_front();

// -pm1-: copies reach 1 to 10,816 bytes back, never before the member.
inline constexpr uint32_t pm1_farthest = 10816;
inline constexpr unsigned pm1_class_code_bits = 5;
inline constexpr unsigned pm1_longest_run = 216;

// A literal's class gives the base of its place in the list and the bits
// that follow.
struct pmarc_literal_class {
    uint8_t base;
    uint8_t bits;
};
inline constexpr pmarc_literal_class pm1_classes[6] = {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}};

// The 32 class codes, chosen per member by its first 5 bits: each a prefix
// code of up to six classes, written as "class:bits" in any order. Code 17
// gives classes 3 and 4 two codes each and classes 0, 1 and 5 none; code 31
// takes no bits and is always class 0.
inline constexpr std::string_view pm1_class_code_text[32] = {
    "0:0000 1:0001 2:001 3:01 4:10 5:11",       "0:000 1:001 2:010 3:10 4:11 5:011",
    "0:000 1:001 2:01 3:10 4:110 5:111",        "0:00 1:010 2:011 3:10 4:110 5:111",
    "0:00 1:010 3:011 2:10 4:110 5:111",        "0:00 1:010 4:0110 5:0111 2:10 3:11",
    "0:00 1:01 2:100 3:101 4:110 5:111",        "0:00 1:01 2:100 4:1010 5:1011 3:11",
    "0:00 1:01 2:10 3:110 4:1110 5:1111",       "0:0 1:1000 5:1001 2:101 3:110 4:111",
    "0:0 1:1000 4:10010 5:10011 2:101 3:11",    "0:0 1:1000 2:1001 3:101 4:110 5:111",
    "0:0 1:100 2:1010 5:1011 3:110 4:111",      "0:0 1:100 2:101 3:110 4:1110 5:1111",
    "0:0 1:100 3:1010 4:10110 5:10111 2:11",    "0:0 1:10 2:1100 3:1101 4:1110 5:1111",
    "0:0 1:10 2:110 3:1110 4:11110 5:11111",    "3:000 4:001 2:01 3:10 4:11",
    "0:00 1:010 4:011 2:10 3:11",               "0:00 1:01 2:10 3:110 4:111",
    "0:0 1:1000 4:1001 2:101 3:11",             "0:0 1:100 2:101 3:110 4:111",
    "0:0 1:100 3:1010 4:1011 2:11",             "0:0 1:10 2:110 3:1110 4:1111",
    "0:000 1:001 2:01 3:1",                     "0:00 1:010 3:011 2:1",
    "0:00 1:01 2:10 3:11",                      "0:0 1:100 3:101 2:11",
    "0:0 1:10 2:110 3:111",                     "0:0 1:10 2:11",
    "0:0 1:1",                                  "0:",
};

// A class code as entries: the code's bits (the first sent highest), its
// length and its class. An entry of length 0 is the whole code of 31.
struct pm1_class_entry {
    uint8_t bits;
    uint8_t length;
    uint8_t literal_class;
};
struct pm1_class_code {
    pm1_class_entry entries[6];
    uint8_t count;
};

constexpr pm1_class_code pm1_parse_class_code(std::string_view text)
{
    pm1_class_code code{};
    std::size_t at = 0;
    while (at < text.size()) {
        pm1_class_entry& e = code.entries[code.count++];
        e.literal_class = uint8_t(text[at] - '0');
        at += 2;   // the class and the colon
        while (at < text.size() && text[at] != ' ') {
            e.bits = uint8_t(e.bits << 1 | (text[at] - '0'));
            ++e.length;
            ++at;
        }
        ++at;
    }
    return code;
}

constexpr std::array<pm1_class_code, 32> pm1_parse_class_codes()
{
    std::array<pm1_class_code, 32> codes{};
    for (unsigned i = 0; i < 32; ++i)
        codes[i] = pm1_parse_class_code(pm1_class_code_text[i]);
    return codes;
}
inline constexpr std::array<pm1_class_code, 32> pm1_class_codes = pm1_parse_class_codes();

// Every class code fills its code space exactly and no code is a prefix of
// another: whatever the bits, a class is decoded.
constexpr bool pm1_class_codes_complete()
{
    for (const pm1_class_code& code : pm1_class_codes) {
        uint32_t space = 0;   // in units of 2^-5
        for (unsigned i = 0; i < code.count; ++i) {
            const pm1_class_entry& e = code.entries[i];
            if (e.length > 5 || e.literal_class > 5)
                return false;
            space += 32u >> e.length;
            for (unsigned j = 0; j < code.count; ++j) {
                const pm1_class_entry& f = code.entries[j];
                if (j != i && f.length >= e.length && (f.bits >> (f.length - e.length)) == e.bits)
                    return false;
            }
        }
        if (space != 32)
            return false;
    }
    return true;
}
static_assert(pm1_class_codes.size() == 1u << pm1_class_code_bits);
static_assert(pm1_class_codes_complete(), "every class code is a complete prefix code");
static_assert(pm1_class_codes[17].count == 5 && pm1_class_codes[31].count == 1 &&
              pm1_class_codes[31].entries[0].length == 0);
static_assert(pm1_classes[5].base + (1u << pm1_classes[5].bits) == 256, "the classes reach the whole list");

// -pm2-: an 8,192-byte window of spaces at the start; a main code of up to
// 31 symbols (literal classes 0 to 7, copies 8 to 28) and a distance code
// of 5 to 8 symbols.
inline constexpr uint32_t pm2_window = 8192;
inline constexpr unsigned pm2_most_main = 31;
inline constexpr unsigned pm2_first_copy = 8;
inline constexpr unsigned pm2_last_copy = 28;
inline constexpr unsigned pm2_most_distance = 8;
inline constexpr pmarc_literal_class pm2_classes[8] = {{0, 3},  {8, 3},  {16, 4},  {32, 5},
                                                       {64, 5}, {96, 5}, {128, 6}, {192, 6}};
static_assert(pm2_classes[7].base + (1u << pm2_classes[7].bits) == 256, "the classes reach the whole list");

// Copies j = symbol - 8: lengths j + 2 below 15, then a base and extra bits.
struct pm2_long_copy {
    uint16_t base;
    uint8_t bits;
};
inline constexpr pm2_long_copy pm2_long_copies[6] = {{17, 3}, {25, 3}, {33, 5}, {65, 6}, {129, 7}, {256, 0}};
static_assert(pm2_long_copies[4].base + (1u << pm2_long_copies[4].bits) - 1 == pm2_long_copies[5].base,
              "the longest copies reach 256 bytes either way");

// Tables are read again when the output reaches these points, and then at
// every multiple of pm2_table_period.
inline constexpr uint32_t pm2_table_period = 4096;
