#include "decoder/position_code.h"

#include "decoder/lh1_format.h"

// A code of L bits fills 2^(8 - L) consecutive entries of each table, the
// codes handed out row by row from 000 upward in increasing order of U.
static constexpr std::array<uint8_t, 256> make_position_table(bool lengths)
{
    std::array<uint8_t, 256> table{};
    unsigned entry = 0, high = 0;
    for (const position_code_row& row : position_code_rows) {
        for (unsigned v = 0; v < row.values; ++v, ++high) {
            for (unsigned n = 0; n < 1u << (8 - row.length); ++n)
                table[entry++] = uint8_t(lengths ? row.length : high);
        }
    }
    return table;
}

constexpr std::array<uint8_t, 256> position_high_table = make_position_table(false);
constexpr std::array<uint8_t, 256> position_length_table = make_position_table(true);
static_assert(position_high_table[0x57] == 4 && position_high_table[0x58] == 5);
static_assert(position_high_table[0xFF] == 63 && position_length_table[0x1F] == 3);
