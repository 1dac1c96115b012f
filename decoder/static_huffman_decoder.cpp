// Why this decoder is fast:
//  - A 64-bit bit buffer, topped up without a branch by one unaligned 8-byte
//    load whose address does not wait for the bits just taken, holds enough
//    bits for a literal and a whole match (62 at most) or for three table
//    lookups of literals. A small block, whose codes are short, tops it up
//    only when fewer than 32 bits are left, as many as its longest pass.
//  - One lookup of the next 12 bits resolves most literal/length codes, and
//    two literals at once where both codes fit in those 12 bits; a second,
//    small table serves only the codes longer than 12 bits.
//  - A match takes its length, its position code and the position's extra
//    bits from the same refill, and its offset back by one shift and one
//    subtraction: the position entry holds the code's own bits less its base.
//    In a block of many codes, a match whose position code fits the index
//    after its length code comes out of the one lookup, position and all.
//  - Matches are copied 16 bytes at a time, the first 16 or 48 whatever
//    their length, the overlapping ones of a short distance 8 bytes at a time or in
//    whole periods of their pattern (decoder/match_copy.h).
//  - The fast loop runs only while named worst-case bounds hold (input and
//    output margins, codes left in the block): it works them into one bound
//    on the output, the one thing it checks per pass. A careful loop, one
//    code at a time, takes over near the ends. Both trust the data equally:
//    every way in which it can lie is looked up in the same table entries.
//  - Where the processor has them, the fast loop is built a second time for
//    the shifts that take their count in any register (BMI2) and the loads
//    that swap their bytes (MOVBE), which saves moving every count into one.
//  - Output goes out in blocks straight from the window's line; the caller
//    folds the CRC over each block.
#include "decoder/static_huffman_decoder.h"

#include "decoder/cpu_features.h"
#include "decoder/match_copy.h"







#include <algorithm>
#include <bit>
#include <cstring>

// Entry fields (see the header).
static constexpr uint32_t entry_bits_mask = 0xFF;
static constexpr uint32_t literal_count_shift = 8;
static constexpr uint32_t subtable_flag = 0x40 << 8;
static constexpr uint32_t unused_flag = 0x80 << 8;
static constexpr unsigned top_shift_shift = 8;   // position entries, 64 bits
// Literal/length entries of the pair table: a match with its position.
static constexpr uint32_t with_position_flag = 0x20 << 8;
static constexpr unsigned with_position_shift_shift = 16;   // the shift that leaves the top bits
static constexpr unsigned with_position_length_shift = 24;  // the length less 3
// Positions: a code and extra bits of none or of more than 31.
static constexpr uint32_t careful_distance_flag = 1u << 16;
static constexpr uint32_t too_far_flag = 2u << 16;
static constexpr uint32_t position_rare_flags = subtable_flag | unused_flag | careful_distance_flag | too_far_flag;
static constexpr uint32_t fast_position_bits_most = 31;
static constexpr unsigned position_code_length_shift = 24;   // positions: the code's own length
static constexpr unsigned distance_shift = 32;
static constexpr uint32_t value_shift = 16;
static constexpr uint32_t one_literal = 1u << literal_count_shift;
static constexpr uint32_t two_literals = 2u << literal_count_shift;
static constexpr uint32_t literal_flags = 3u << literal_count_shift;
static_assert(one_literal + one_literal == two_literals, "a pair's entry is its first literal's plus a count of one");

static_assert(std::endian::native == std::endian::little, "loads and stores of several bytes are little-endian");

// The fast loop's worst cases per pass: it refills once, at its end, and
// takes at most 12 + 50 bits of the 64 the refill before left; its refill
// loads the 8 bytes at most 8 after the byte of the pass's first bit (16
// bytes read in all); two lookups of up to 4 codes; output of 4 literals, or
// 2 literals and the longest match with its last chunk's overrun. Four
// literals before the stop keep a pass from decoding a code past a
// member's end.
static constexpr unsigned match_bits_most = 2 * longest_code_bits + longest_extra_bits;
static_assert(literal_table_bits + match_bits_most <= 64, "a literal and a match fit one refill");
static_assert(2 * literal_table_bits + literal_table_bits <= 64, "two literals and the next lookup fit one refill");
static constexpr std::ptrdiff_t fast_input_margin = 8 + 8;
static constexpr unsigned fast_codes_per_pass = 4;
static constexpr std::ptrdiff_t fast_output_margin = 4;
static constexpr std::ptrdiff_t fast_output_per_pass = 2 + longest_match;
// The most bits a code takes per byte it gives: a match of the fewest bytes
// and the longest codes (50 bits for 3 bytes), or a literal of 16 bits.
static constexpr std::ptrdiff_t fast_bits_per_byte = (match_bits_most + shortest_match - 1) / shortest_match;
static_assert(fast_bits_per_byte >= longest_code_bits);
static_assert(fast_input_margin <= bit_reader_margin, "the reader keeps a pass's input ready");
static_assert(fast_output_per_pass + copy_overrun <= line_slack, "a pass begun before the stop stays inside the line's slack");

// Decoding stops to hand out bytes when the line has less room than this.
static constexpr uint32_t smallest_decode = 4096;

// One position-code symbol p per method: either every distance it can code
// fits the window or none does, so that a table entry can say which.
constexpr bool position_symbols_decide_the_window()
{
    for (auto method : {static_huffman_method::lh4, static_huffman_method::lh5, static_huffman_method::lh6,
                        static_huffman_method::lh7, static_huffman_method::lhx}) {
        static_huffman_sizes sizes = static_huffman_method_sizes(method);
        for (unsigned p = 2; p < sizes.position_codes; ++p) {
            uint32_t nearest = (1u << (p - 1)) + 1, farthest = (1u << p);
            if (nearest <= sizes.window_bytes && farthest > sizes.window_bytes)
                return false;
        }
    }
    return true;
}
static_assert(position_symbols_decide_the_window());
// The slide moves the last window to the front; the two never overlap.
static_assert(line_bytes >= 2 * largest_window + smallest_decode);
static_assert(lhx_line_bytes >= 2 * static_huffman_method_sizes(static_huffman_method::lhx).window_bytes + smallest_decode);

// The first failure of a member is the one it keeps.
static void fail(static_huffman_decoder& d, static_huffman_status status)
{
    if (d.status == static_huffman_status::running)
        d.status = status;
}

// Damage that takes `more` bits to see counts as the data's end when those
// bits are not there: a stream cut short reads on into zeros, which may
// well look like damage.
static void fail_after(static_huffman_decoder& d, bit_cursor c, uint32_t more, static_huffman_status status)
{
    fail(d, bit_passes_tail(d.input, c, more) ? static_huffman_status::data_ended : status);
}

// The reader made ready and the cursor refilled, through a copy: the
// caller's cursor never has its address taken, so that it can stay in
// registers while the lengths are stored (which might, as far as the
// compiler knows, overwrite a cursor in memory). Before the input's end, a
// cursor that loads no further than the reader's margin allows is ready
// already, which is the case but near the end of the bytes in hand.
[[gnu::always_inline]] static inline void refill_carefully(static_huffman_decoder& d, bit_cursor& c)
{
    if (!d.input.at_end && c.in + (bit_used(c) >> 3) <= d.input.load_end) [[likely]] {
        bit_refill(c);
        return;
    }
    bit_cursor ready = c;
    bit_reader_ready(d.input, ready);
    bit_refill(ready);
    c = ready;
}

// `count` bits (1 to 16) for the block's header, read carefully. Inline:
// a block's header takes some 40 fields, and a call costs more than one.
[[gnu::always_inline]] static inline uint32_t take(static_huffman_decoder& d, bit_cursor& c, unsigned count)
{
    if (bit_used(c) > 64 - count) [[unlikely]]
        refill_carefully(d, c);
    if (bit_passes_tail(d.input, c, count)) [[unlikely]] {
        fail(d, static_huffman_status::data_ended);
        return 0;
    }
    uint32_t value = uint32_t(c.bits >> (64 - count));
    bit_consume(c, count);
    return value;
}

static bool running(const static_huffman_decoder& d)
{
    return d.status == static_huffman_status::running;
}

// Bulk moves of whole 16-byte chunks, for the window's slide, its spaces
// and the pair table. Library calls would do the same as fast, but take
// large moves a byte per counted step (rep movsb), which the benchmark's
// instruction counts would then hold against the decoder.
static void copy_chunks(uint8_t* to, const uint8_t* from, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; i += 16) {
        uint8_t chunk[16];
        std::memcpy(chunk, from + i, 16);
        std::memcpy(to + i, chunk, 16);
        asm("" ::: "memory");   // keeps the loop from being turned into a memcpy call
    }
}

static void fill_chunks(uint8_t* to, uint8_t value, std::size_t bytes)
{
    uint8_t chunk[16];
    std::memset(chunk, value, 16);
    for (std::size_t i = 0; i < bytes; i += 16) {
        std::memcpy(to + i, chunk, 16);
        asm("" ::: "memory");
    }
}

// ---- Code tables ---------------------------------------------------------

// A run of a power of two entries from a multiple of it: 16 bytes at a time
// once the run is that long, 64 bytes (two 32-byte stores where the
// processor has them) or 128 bytes for a run of that long, and 256 bytes a
// step for a longer one. The entries stay in vector registers; no byte pattern of an
// entry is known at compile time, so that no loop becomes a call of memset.
template <typename entry_type>
[[gnu::always_inline]] static inline void fill_entries(entry_type* at, uint32_t count, entry_type entry)
{
    typedef entry_type chunk_16 __attribute__((vector_size(16)));
    typedef entry_type chunk_32 __attribute__((vector_size(32)));
    constexpr uint32_t per_chunk = 16 / sizeof(entry_type);
    if (count < per_chunk) {
        // One entry, or two of 32 bits.
        at[0] = entry;
        if (per_chunk > 2 && count > 1)
            at[1] = entry;
        return;
    }
    if (count < 4 * per_chunk) {
        const chunk_16 chunk = chunk_16{} + entry;
        std::memcpy(at, &chunk, sizeof chunk);
        if (count == 2 * per_chunk)
            std::memcpy(at + per_chunk, &chunk, sizeof chunk);
        return;
    }
    const chunk_32 chunk = chunk_32{} + entry;
    if (count == 4 * per_chunk) {
        std::memcpy(at, &chunk, sizeof chunk);
        std::memcpy(at + 2 * per_chunk, &chunk, sizeof chunk);
        return;
    }
    if (count == 8 * per_chunk) {
        std::memcpy(at, &chunk, sizeof chunk);
        std::memcpy(at + 2 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 4 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 6 * per_chunk, &chunk, sizeof chunk);
        return;
    }
    // 256 bytes a step from 256 on.
    for (entry_type* const end = at + count; at < end; at += 16 * per_chunk) {
        std::memcpy(at, &chunk, sizeof chunk);
        std::memcpy(at + 2 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 4 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 6 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 8 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 10 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 12 * per_chunk, &chunk, sizeof chunk);
        std::memcpy(at + 14 * per_chunk, &chunk, sizeof chunk);
    }
}

// The runs of one length's symbols, `run` entries each, from `at` on: the
// codes of a length are consecutive, in the order of their symbols, and so
// are their runs. The run is known here, so that each symbol's run is its
// entry and one to four stores, without a test of its size.
template <uint32_t run, typename entry_type, typename make_entry>
[[gnu::always_inline]] static inline entry_type* fill_length_runs(entry_type* at, const uint16_t* symbols,
                                                                  unsigned count, unsigned length, uint32_t code,
                                                                  make_entry make)
{
    for (unsigned j = 0; j < count; ++j, at += run) {
        fill_entries(at, run, make(symbols[j], length, code + j));
        // Keeps the loop a loop: made into vector code, which gathers the
        // symbols' entries, its setup costs more than a few symbols do.
        asm("" : "+r"(at));
    }
    return at;
}

// The same for any run, for runs of 64 entries or more (a loop of stores
// each).
template <typename entry_type, typename make_entry>
[[gnu::always_inline]] static inline entry_type* fill_long_runs(entry_type* at, uint32_t run, const uint16_t* symbols,
                                                                unsigned count, unsigned length, uint32_t code,
                                                                make_entry make)
{
    for (unsigned j = 0; j < count; ++j, at += run)
        fill_entries(at, run, make(symbols[j], length, code + j));
    return at;
}

template <typename entry_type, typename make_entry>
[[gnu::always_inline]] static inline entry_type* fill_length(entry_type* at, unsigned run_bits, const uint16_t* symbols,
                                                             unsigned count, unsigned length, uint32_t code,
                                                             make_entry make)
{
    switch (run_bits) {
    case 0: return fill_length_runs<1>(at, symbols, count, length, code, make);
    case 1: return fill_length_runs<2>(at, symbols, count, length, code, make);
    case 2: return fill_length_runs<4>(at, symbols, count, length, code, make);
    case 3: return fill_length_runs<8>(at, symbols, count, length, code, make);
    case 4: return fill_length_runs<16>(at, symbols, count, length, code, make);
    case 5: return fill_length_runs<32>(at, symbols, count, length, code, make);
    default: return fill_long_runs(at, 1u << run_bits, symbols, count, length, code, make);
    }
}

// Fills the table of a canonical code and returns its main table's bits:
// the code's longest length, at most `most_bits` (and at least 1). Codes of
// up to those bits fill a run of main entries each (their bits are the
// index's top bits, since the stream is read most significant bit first);
// longer ones fill a run in the subtable of their first `main_bits` bits. A
// block of few codes has short ones, and then a main table of a quarter or
// less of the entries. `make` gives a symbol's entry for its code and the
// code's length. 0 when the lengths over-fill the code space.
//
// The symbols are taken a length at a time, from the lists of each
// length's symbols in order that reading the lengths made (a small block's
// literal/length code has some 50 of its 510), with their counts: the
// codes of one length, and their runs of main entries, follow one another,
// and those of the next length follow them.
template <typename entry_type, typename make_entry>
[[gnu::always_inline]] static inline unsigned
build_table_with(const symbols_by_length& by_length, unsigned most_bits,
                 entry_type* main, entry_type* sub, make_entry make)
{
    // The longest length (1 where there is none), and the first code of
    // each length up to it. The first code past the longest, moved to 17
    // bits, is twice the space the codes take (of 2^16, as a code of 16 bits
    // takes 1).
    unsigned longest = longest_code_bits;
    while (longest > 1 && by_length[longest][0] == 0)
        --longest;
    uint32_t next_code[longest_code_bits + 2];
    next_code[1] = 0;
    for (unsigned length = 1; length <= longest; ++length)
        next_code[length + 1] = (next_code[length] + by_length[length][0]) << 1;
    const uint32_t space = (next_code[longest + 1] << (longest_code_bits - longest)) >> 1;
    if (space > (1u << longest_code_bits))
        return 0;
    const unsigned main_bits = std::min(longest, most_bits);
    // A complete code fills every entry itself; only an incomplete one
    // leaves entries that must say "no code".
    const bool complete = space == (1u << longest_code_bits);
    if (!complete)
        fill_entries(main, 1u << main_bits, entry_type(unused_flag));

    // The codes of up to the main table's bits, whole in it: from its first
    // entry on, a length after another.
    entry_type* at = main;
    for (unsigned length = 1; length <= main_bits; ++length)
        if (by_length[length][0] != 0)
            at = fill_length(at, main_bits - length, by_length[length] + 1, by_length[length][0], length,
                             next_code[length], make);
    if (longest <= main_bits)
        return main_bits;

    const unsigned sub_bits = longest_code_bits - main_bits;
    // Which main entries point to a subtable already, as the entries
    // themselves still hold the last block's where the code is complete.
    uint64_t has_subtable[(1u << literal_table_bits) / 64] = {};
    uint32_t sub_used = 0;
    for (unsigned length = main_bits + 1; length <= longest; ++length) {
        for (unsigned j = 0; j < by_length[length][0]; ++j) {
            unsigned s = by_length[length][1 + j];
            uint32_t code = next_code[length] + j;
            entry_type entry = make(s, length, code);
            uint32_t prefix = code >> (length - main_bits);
            uint64_t bit = uint64_t(1) << (prefix % 64);
            if (!(has_subtable[prefix / 64] & bit)) {
                has_subtable[prefix / 64] |= bit;
                main[prefix] = entry_type(subtable_flag | (sub_used << value_shift));
                if (!complete)
                    fill_entries(sub + sub_used, 1u << sub_bits, entry_type(unused_flag));
                sub_used += 1u << sub_bits;
            }
            uint32_t start = uint32_t(main[prefix]) >> value_shift;
            uint32_t low = code & ((1u << (length - main_bits)) - 1);
            fill_entries(sub + start + (low << (longest_code_bits - length)), 1u << (longest_code_bits - length),
                         entry);
        }
    }
    return main_bits;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Built a second time for the processors with 32-byte stores (AVX2), which
// halve the stores of a table's long runs.
template <typename entry_type, typename make_entry>
[[gnu::target("avx2")]] static unsigned build_table_avx2(const symbols_by_length& by_length,
                                                         unsigned most_bits,
                                                         entry_type* main, entry_type* sub, make_entry make)
{
    return build_table_with(by_length, most_bits, main, sub, make);
}

// As the dynamic loader found the processor (see bmi2_available).
static bool avx2_available()
{
    static const bool available = CPU_FEATURE_ACTIVE(AVX2);
    return available;
}
#endif

template <typename entry_type, typename make_entry>
static unsigned build_table(const symbols_by_length& by_length, unsigned most_bits,
                            entry_type* main, entry_type* sub, make_entry make)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_available())
        return build_table_avx2(by_length, most_bits, main, sub, make);
#endif
    return build_table_with(by_length, most_bits, main, sub, make);
}

// A table of one symbol: both entries of a 1-bit table give it, from no
// bits. Returns the table's bits.
template <typename entry_type>
static unsigned single_symbol_table(entry_type* main, entry_type entry)
{
    main[0] = main[1] = entry;
    return 1;
}

// A literal/length entry less its code's length, for each symbol: one load
// where working it out takes a test.
struct literal_entry_values {
    uint32_t of[literal_length_codes];
};

constexpr literal_entry_values make_literal_entry_values()
{
    literal_entry_values values{};
    for (unsigned symbol = 0; symbol < literal_length_codes; ++symbol)
        values.of[symbol] = symbol < literal_codes ? one_literal | (symbol << value_shift)
                                                   : (symbol - length_symbol_bias) << value_shift;
    return values;
}

static constexpr literal_entry_values literal_entries = make_literal_entry_values();

static uint32_t literal_entry(unsigned symbol, unsigned length, uint32_t = 0)
{
    return length | literal_entries.of[symbol];
}

// Where the first literal's code leaves room for a whole second one within
// the main table's bits, the pair table holds both: the second code is read
// from the index's bits after the first (zeros below them do not matter,
// as the second code is no longer than those bits). A first code of l bits
// fills a run of 2^(12-l) entries from a multiple of that, and the k-th
// entry of the run finds its second code at k << l, whatever the first: so
// one row per first length says what each entry adds to the first literal's
// own entry (the second's bits, a count of one more, its byte in bits
// 24-31), or 0 where no second literal fits; a run is then one add per
// entry. Only first codes short enough to leave room for the shortest
// literal are looked at; in machine code, whose literals are long, that is
// a small part.
static void build_pairs(static_huffman_decoder& d)
{
    const unsigned table_bits = d.literal_bits;
    const uint32_t size = 1u << table_bits;
    copy_chunks(reinterpret_cast<uint8_t*>(d.literal_pairs), reinterpret_cast<const uint8_t*>(d.literal_single),
                size * sizeof d.literal_pairs[0]);
    unsigned shortest = table_bits + 1;
    // A length's first symbol is its smallest: a literal if any is.
    for (unsigned length = 1; length <= table_bits; ++length) {
        if (d.by_length[length][0] != 0 && d.by_length[length][1] < literal_codes) {
            shortest = length;
            break;
        }
    }
    uint32_t row[(1u << literal_table_bits) / 2];
    uint32_t row_bits = 0;   // the first length the row was made for; none yet
    for (uint32_t i = 0; i < size;) {
        uint32_t first = d.literal_single[i];
        uint32_t first_bits = first & entry_bits_mask;
        bool main_entry = (first & (subtable_flag | unused_flag)) == 0;
        uint32_t run = main_entry ? 1u << (table_bits - first_bits) : 1;
        if ((first & literal_flags) && first_bits + shortest <= table_bits) {
            if (row_bits != first_bits) {
                row_bits = first_bits;
                for (uint32_t k = 0; k < run; ++k) {
                    uint32_t second = d.literal_single[k << first_bits];
                    uint32_t second_bits = second & entry_bits_mask;
                    bool fits = (second & literal_flags) && first_bits + second_bits <= table_bits;
                    row[k] = fits ? second_bits + one_literal + ((second >> value_shift) << 24) : 0;
                }
            }
            for (uint32_t k = 0; k < run; ++k)
                d.literal_pairs[i + k] = first + row[k];
        }
        i += run;
    }
}

static uint64_t pre_entry(unsigned symbol, unsigned length, uint32_t = 0)
{
    return length | (symbol << value_shift);
}

// Position symbol p: distance + 1 is p + 1 for p < 2, else 2^(p-1) + 1 and
// p - 1 bits more, all taken with the code. The code and its extra bits are
// the top `taken` bits of the buffer, the code's bits above the extra ones:
// the entry holds those less the base (modulo 2^32), so that the top bits
// less the entry's give the distance + 1, and the shift that leaves the top
// bits; bits 24-28 hold the code's own length (see build_matches). A table
// of one symbol 0 or 1 takes no bits at all, which no shift of 64 bits can
// leave, and a code and extra bits of more than 31 (only a code longer than
// the main table's, looked up in a subtable, has so many) may hold the
// code's bits less the base only modulo 2^32: their entries go the careful
// way, which works modulo 2^32 throughout.
//
// A code of 1 bit or more (any but a table of one's) makes its entry's low
// half of each symbol's and of its length's share: the bits to take, the
// shift, and the code's length are all sums of the two.
struct position_symbol_values {
    uint32_t extra[most_position_codes];
    uint32_t base[most_position_codes];
    uint32_t low[most_position_codes];   // the low half for a code of no bits, were 64 a shift
};

constexpr position_symbol_values make_position_symbol_values()
{
    position_symbol_values values{};
    for (unsigned symbol = 0; symbol < most_position_codes; ++symbol) {
        uint32_t extra = symbol < 2 ? 0 : symbol - 1;
        values.extra[symbol] = extra;
        values.base[symbol] = symbol < 2 ? symbol + 1 : (1u << (symbol - 1)) + 1;
        values.low[symbol] = extra | (64 - extra) << top_shift_shift;
    }
    return values;
}

static constexpr position_symbol_values position_symbols = make_position_symbol_values();
// One bit of code: one more to take, a shift of one less, a length of one
// more (modulo 2^32: the shift's field is never less than the length).
static constexpr uint32_t position_low_per_code_bit =
    1u - (1u << top_shift_shift) + (1u << position_code_length_shift);

constexpr uint64_t position_entry_in(uint32_t window_bytes, unsigned symbol, unsigned length, uint32_t code)
{
    uint32_t extra = position_symbols.extra[symbol];
    uint32_t base = position_symbols.base[symbol];
    uint32_t taken = length + extra;
    uint32_t low = taken | ((64 - taken) & 63) << top_shift_shift;
    if (base > window_bytes)
        low |= too_far_flag;
    if (taken == 0 || taken > fast_position_bits_most)
        low |= careful_distance_flag;
    low |= length << position_code_length_shift;
    return low | uint64_t((code << extra) - base) << distance_shift;
}

// The low halves of a window's position symbols (position_symbols.low),
// each with its symbol's too_far_flag, for the windows of 2^12 to 2^19
// bytes.
inline constexpr unsigned smallest_window_bits = 12;
inline constexpr unsigned window_sizes = 8;
struct window_position_lows {
    uint32_t of[window_sizes][most_position_codes];
};

constexpr window_position_lows make_window_position_lows()
{
    window_position_lows lows{};
    for (unsigned w = 0; w < window_sizes; ++w)
        for (unsigned symbol = 0; symbol < most_position_codes; ++symbol)
            lows.of[w][symbol] = position_symbols.low[symbol] |
                                 (position_symbols.base[symbol] > (1u << (smallest_window_bits + w)) ? too_far_flag : 0);
    return lows;
}

static constexpr window_position_lows position_lows = make_window_position_lows();

constexpr const uint32_t* position_lows_of(uint32_t window_bytes)
{
    return position_lows.of[std::countr_zero(window_bytes) - smallest_window_bits];
}

// The same for a code of 1 to 16 bits, the window's low halves given.
constexpr uint64_t position_code_entry_in(const uint32_t* lows, unsigned symbol, unsigned length, uint32_t code)
{
    uint32_t extra = position_symbols.extra[symbol];
    uint32_t base = position_symbols.base[symbol];
    uint32_t low = lows[symbol] + length * position_low_per_code_bit;
    if (length + extra > fast_position_bits_most)
        low |= careful_distance_flag;
    return low | uint64_t((code << extra) - base) << distance_shift;
}

constexpr bool position_code_entries_agree()
{
    for (auto method : {static_huffman_method::lh4, static_huffman_method::lh5, static_huffman_method::lh6,
                        static_huffman_method::lh7, static_huffman_method::lhx}) {
        const uint32_t window = static_huffman_method_sizes(method).window_bytes;
        if (!std::has_single_bit(window) || window < (1u << smallest_window_bits) ||
            window >= (1u << (smallest_window_bits + window_sizes)))
            return false;
        for (unsigned symbol = 0; symbol < most_position_codes; ++symbol)
            for (unsigned length = 1; length <= longest_code_bits; ++length)
                for (uint32_t code : {0u, 1u, (1u << length) - 1})
                    if (position_entry_in(window, symbol, length, code) !=
                        position_code_entry_in(position_lows_of(window), symbol, length, code))
                        return false;
    }
    return true;
}
static_assert(position_code_entries_agree());

// A length in 3 bits; 7 goes on by one for each following 1 bit, up to a 0.
// The 1 bits are counted at once: they are data, which never lies past the
// zero tail, while the closing 0 may. The tenth 1 makes a length of 17.
// While the input goes on past the reader's margin (`careful` false) the
// caller has the bits ready, and none lies past the tail.
inline constexpr unsigned length_ones_most = longest_code_bits - extended_length_start + 1;
inline constexpr unsigned length_bits_most = short_length_bits + length_ones_most + 1;

// `fine` goes false where the length fails, as the member does: a flag in
// a register, which the common path never tests.
template <bool careful>
[[gnu::always_inline]] static inline unsigned read_length(static_huffman_decoder& d, bit_cursor& c, bool& fine)
{
    if (careful) {
        if (bit_used(c) > 64 - length_bits_most)
            refill_carefully(d, c);
        if (bit_passes_tail(d.input, c, short_length_bits)) [[unlikely]] {
            fail(d, static_huffman_status::data_ended);
            return 0;
        }
    }
    unsigned length = unsigned(c.bits >> (64 - short_length_bits));
    bit_skip(c, short_length_bits);
    if (length != extended_length_start)
        return length;
    unsigned ones = std::min<unsigned>(unsigned(std::countl_one(c.bits)), length_ones_most);
    bit_skip(c, ones);
    if (ones == length_ones_most) {
        fail(d, static_huffman_status::length_too_long);
        fine = false;
        return 0;
    }
    length += ones;
    if (careful && bit_passes_tail(d.input, c, 1)) [[unlikely]] {
        fail(d, static_huffman_status::data_ended);
        return length;
    }
    bit_skip(c, 1);
    return length;
}

// The reading of a table's lengths starts with no symbol of each length.
// Only the symbols that each list of d.by_length counts are read: the
// others are whatever they were. Each count is cleared with its list's
// first symbol, by one store of 32 bits, which takes one instruction where
// one of 16 bits is compiled as two.
static void lengths_start(static_huffman_decoder& d)
{
    const uint32_t none = 0;
#pragma GCC unroll 17
    for (unsigned length = 0; length <= longest_code_bits; ++length)
        std::memcpy(&d.by_length[length][0], &none, sizeof none);
}

// Adds a symbol to the list of its length.
[[gnu::always_inline]] static inline void add_symbol(static_huffman_decoder& d, unsigned length, unsigned symbol)
{
    uint16_t* list = d.by_length[length];
    unsigned count = list[0];
    list[0] = uint16_t(count + 1);
    list[1 + count] = uint16_t(symbol);
}

// The pre-code's or the position code's lengths into d.by_length, with the
// pre-code's run of zeros after the third when `zero_run_after` is 3.
// Returns the one symbol of a table of one (n = 0), or -1.
[[gnu::always_inline]] static inline int read_direct_lengths_at(static_huffman_decoder& d, bit_cursor& c,
                                                                unsigned size, unsigned count_bits,
                                                                unsigned zero_run_after)
{
    lengths_start(d);
    unsigned n = take(d, c, count_bits);
    if (!running(d))
        return -1;
    if (n == 0) {
        unsigned symbol = take(d, c, count_bits);
        if (running(d) && symbol >= size)
            fail(d, static_huffman_status::single_symbol_outside);
        return int(symbol);
    }
    if (n > size) {
        fail(d, static_huffman_status::count_too_large);
        return -1;
    }
    unsigned i = 0;
    // While the input goes on past the reader's margin, the bits of a
    // length and of the run after it are made ready at once and checked
    // against nothing else; near its end, each field is checked.
    bool fine = true;
    if (!d.input.at_end) {
        while (i < n && fine) {
            if (bit_used(c) > 64 - (length_bits_most + pre_zero_run_bits)) {
                refill_carefully(d, c);
                if (d.input.at_end)
                    break;
            }
            unsigned length = read_length<false>(d, c, fine);
            add_symbol(d, length, i);   // those of 0 are never read
            ++i;
            if (i == zero_run_after) {
                i += uint32_t(c.bits >> (64 - pre_zero_run_bits));
                bit_skip(c, pre_zero_run_bits);
            }
        }
    }
    while (i < n && running(d)) {
        unsigned length = read_length<true>(d, c, fine);
        add_symbol(d, length, i);
        ++i;
        if (i == zero_run_after) {
            // At most 3 zeros after index 2: they stay inside the 19.
            i += take(d, c, pre_zero_run_bits);
        }
    }
    return -1;
}

// The literal/length lengths' next pre-code symbol, from `i` on: a length,
// or a run of zero lengths, whose symbols are in no list of d.by_length.
// While the input goes on past the
// reader's margin its bits are there for sure (`careful` false); near its
// end each field is checked against the zero tail first. The cursor holds
// the bits of a code and a run's count. False when the member failed.
template <bool careful>
[[gnu::always_inline]] static inline bool read_pre_symbol(static_huffman_decoder& d, bit_cursor& c,
                                                          const uint64_t* pre_main, unsigned pre_shift,
                                                          uint32_t pre_sub_mask, unsigned& i)
{
    uint32_t entry = uint32_t(pre_main[c.bits >> pre_shift]);
    if (entry & (subtable_flag | unused_flag)) [[unlikely]] {
        if (entry & subtable_flag)
            entry = uint32_t(d.position_sub[(entry >> value_shift) +
                                            ((c.bits >> (64 - longest_code_bits)) & pre_sub_mask)]);
        if (entry & unused_flag) {
            fail_after(d, c, longest_code_bits, static_huffman_status::unused_code);
            return false;
        }
    }
    if (careful && bit_passes_tail(d.input, c, entry & entry_bits_mask)) [[unlikely]] {
        fail(d, static_huffman_status::data_ended);
        return false;
    }
    bit_consume(c, entry & entry_bits_mask);
    unsigned symbol = entry >> value_shift;
    if (symbol > pre_long_zero_run) [[likely]] {
        unsigned length = symbol - pre_length_bias;
        add_symbol(d, length, i++);
        return true;
    }
    unsigned zeros = 1;
    if (symbol != pre_one_zero) {
        const bool short_run = symbol == pre_short_zero_run;
        const unsigned count_bits = short_run ? short_zero_run_bits : long_zero_run_bits;
        if (careful && bit_passes_tail(d.input, c, count_bits)) [[unlikely]] {
            fail(d, static_huffman_status::data_ended);
            return false;
        }
        zeros = (short_run ? short_zero_run_base : long_zero_run_base) + uint32_t(c.bits >> (64 - count_bits));
        bit_skip(c, count_bits);
    }
    if (i + zeros > literal_length_codes) {
        fail(d, static_huffman_status::zero_run_too_long);
        return false;
    }
    i += zeros;
    return true;
}

[[gnu::always_inline]] static inline void read_literal_lengths_at(static_huffman_decoder& d, bit_cursor& c)
{
    lengths_start(d);
    unsigned n = take(d, c, literal_length_count_bits);
    if (!running(d))
        return;
    if (n == 0) {
        unsigned symbol = take(d, c, literal_length_count_bits);
        if (!running(d))
            return;
        if (symbol >= literal_length_codes) {
            fail(d, static_huffman_status::single_symbol_outside);
            return;
        }
        d.literal_bits = uint8_t(single_symbol_table(d.literal_single, literal_entry(symbol, 0)));
        return;
    }
    if (n > literal_length_codes) {
        fail(d, static_huffman_status::count_too_large);
        return;
    }
    // The pre-code's table, in the position table's place.
    const uint64_t* const pre_main = d.position_main;
    const unsigned pre_shift = 64 - d.position_bits;
    const uint32_t pre_sub_mask = (1u << (longest_code_bits - d.position_bits)) - 1;
    unsigned i = 0;
    // Bits for a pre-code's code and a zero run's count at once: a refill
    // holds those of two symbols. The pre-code's codes are as long as its
    // main table's bits where those are fewer than the table's most (they
    // are then its longest length), so that two symbols take fewer bits,
    // and refills come less often, than two of the longest codes would.
    constexpr unsigned symbol_bits_most = longest_code_bits + long_zero_run_bits;
    static_assert(2 * symbol_bits_most <= 64 - 7, "a refill leaves at most 7 bits used");
    const unsigned pre_code_bits = d.position_bits < position_table_bits ? d.position_bits : longest_code_bits;
    const unsigned refill_past = 64 - 2 * (pre_code_bits + long_zero_run_bits);
    if (!d.input.at_end) {
        while (i < n) {
            if (bit_used(c) > refill_past) {
                refill_carefully(d, c);
                if (d.input.at_end)
                    break;
            }
            if (!read_pre_symbol<false>(d, c, pre_main, pre_shift, pre_sub_mask, i))
                return;
            if (i < n && !read_pre_symbol<false>(d, c, pre_main, pre_shift, pre_sub_mask, i))
                return;
        }
    }
    while (i < n) {
        if (bit_used(c) > 64 - symbol_bits_most)
            refill_carefully(d, c);
        if (!read_pre_symbol<true>(d, c, pre_main, pre_shift, pre_sub_mask, i))
            return;
    }
    d.literal_bits = uint8_t(build_table(d.by_length, literal_table_bits,
                                         d.literal_single, d.literal_sub, literal_entry));
    if (d.literal_bits == 0)
        fail(d, static_huffman_status::over_full_code);
}

// The two readers on a copy of the cursor, which stays in registers (see
// refill_carefully). The direct one is inline in the block header's
// reading, where each of its two uses, of the pre-code's numbers and of
// the position code's, costs less than a call.
[[gnu::always_inline]] static inline int read_direct_lengths(static_huffman_decoder& d, bit_cursor& cursor, unsigned size,
                               unsigned count_bits, unsigned zero_run_after)
{
    bit_cursor c = cursor;
    int single = read_direct_lengths_at(d, c, size, count_bits, zero_run_after);
    cursor = c;
    return single;
}

static void read_literal_lengths(static_huffman_decoder& d, bit_cursor& cursor)
{
    bit_cursor c = cursor;
    read_literal_lengths_at(d, c);
    cursor = c;
}

// Whether a block of `codes` codes gains more from the pair table than it
// costs to make: some 3 instructions an entry of the table, against less
// than one a code saved where two literals come out of one lookup (on
// prose; fewer on machine code, whose literals are long). Measured on text
// members of 1 to 64 KB, the table repays itself from some 4 codes an entry.
static constexpr uint32_t pair_codes_per_entry = 4;

static bool pairs_repay(uint32_t codes, unsigned table_bits)
{
    return codes >= pair_codes_per_entry << table_bits;
}

// A block's count and its three tables. False when the member failed.
static bool read_block_header(static_huffman_decoder& d, bit_cursor& c)
{
    d.left_in_block = take(d, c, block_count_bits);
    if (running(d) && d.left_in_block == 0)
        fail(d, static_huffman_status::empty_block);
    if (!running(d))
        return false;

    int single = read_direct_lengths(d, c, pre_codes, pre_count_bits, pre_zero_run_after);
    if (!running(d))
        return false;
    d.position_bits =
        uint8_t(single >= 0 ? single_symbol_table(d.position_main, pre_entry(unsigned(single), 0))
                            : build_table(d.by_length, position_table_bits,
                                          d.position_main, d.position_sub, pre_entry));
    if (d.position_bits == 0)
        fail(d, static_huffman_status::over_full_code);
    if (!running(d))
        return false;

    read_literal_lengths(d, c);
    if (!running(d))
        return false;
    d.pairs_made = pairs_repay(d.left_in_block, d.literal_bits);
    if (d.pairs_made)
        build_pairs(d);

    const unsigned p = d.sizes.position_codes;
    single = read_direct_lengths(d, c, p, d.sizes.position_count_bits, 0);
    if (!running(d))
        return false;
    const uint32_t window_bytes = d.sizes.window_bytes;
    const uint32_t* const lows = position_lows_of(window_bytes);
    auto make = [lows](unsigned symbol, unsigned length, uint32_t code) {
        return position_code_entry_in(lows, symbol, length, code);
    };
    d.position_bits = uint8_t(
        single >= 0 ? single_symbol_table(d.position_main, position_entry_in(window_bytes, unsigned(single), 0, 0))
                    : build_table(d.by_length, position_table_bits, d.position_main, d.position_sub,
                                  make));
    if (d.position_bits == 0)
        fail(d, static_huffman_status::over_full_code);
    return running(d);
}

// Where a match's length code leaves room in the pair table's index for its
// whole position code, the pair table's entry holds the match with its
// position (with_position_flag): the bits of both codes and of the extra
// bits, the shift that leaves all of those as the top bits, and the length;
// literal_far holds the codes' bits above the extra bits less the base, as a
// position entry does (see position_entry_in). The position code is the one of
// the position entry that the index's bits after the length code find (as
// the top bits of a position index, zeros below them), where that code is
// no longer than those bits. A length code of l bits fills a run of
// 2^(12-l) entries from a multiple of that, and the k-th entry of the run
// finds its position code in k, whatever the length code: so one row per
// length code's length holds the position entry each k finds, or 0 where
// none is whole or it is not one of the plain ones. Made for a block whose
// pair table was made, once its position table is.
static void build_matches(static_huffman_decoder& d)
{
    const unsigned table_bits = d.literal_bits;
    const unsigned position_bits = d.position_bits;
    const uint32_t size = 1u << table_bits;
    // For each k: the entry less its length, or 0; the position entry's
    // codes' bits less the base, and the bits it takes.
    uint32_t row_entry[(1u << literal_table_bits) / 2];
    int32_t row_far[(1u << literal_table_bits) / 2];
    uint8_t row_taken[(1u << literal_table_bits) / 2];
    uint32_t row_bits = ~0u;   // the length code's length the row was made for; none yet
    for (uint32_t i = 0; i < size;) {
        uint32_t entry = d.literal_single[i];
        uint32_t code_bits = entry & entry_bits_mask;
        bool main_entry = (entry & (subtable_flag | unused_flag)) == 0;
        uint32_t run = main_entry ? 1u << (table_bits - code_bits) : 1;
        if (main_entry && !(entry & literal_flags) && code_bits < table_bits) {
            const uint32_t room = table_bits - code_bits;
            if (row_bits != code_bits) {
                row_bits = code_bits;
                for (uint32_t k = 0; k < run; ++k) {
                    uint64_t position = position_bits <= room ? d.position_main[k >> (room - position_bits)]
                                                              : d.position_main[k << (position_bits - room)];
                    uint32_t position_taken = uint32_t(position) & entry_bits_mask;
                    uint32_t taken = code_bits + position_taken;
                    bool whole = !(position & position_rare_flags) &&
                                 ((uint32_t(position) >> position_code_length_shift) & 31) <= room &&
                                 taken <= fast_position_bits_most;
                    row_entry[k] = whole ? taken | with_position_flag | ((64 - taken) & 63) << with_position_shift_shift : 0;
                    row_far[k] = int32_t(uint32_t(position >> distance_shift));
                    row_taken[k] = uint8_t(position_taken);
                }
            }
            const uint32_t length_code = i >> room;
            const uint32_t length = ((entry >> value_shift) - shortest_match) << with_position_length_shift;
            for (uint32_t k = 0; k < run; ++k) {
                if (row_entry[k] == 0)
                    continue;
                d.literal_pairs[i + k] = row_entry[k] | length;
                d.literal_far[i + k] = int32_t(uint32_t(row_far[k]) + (length_code << row_taken[k]));
            }
        }
        i += run;
    }
}

// ---- Codes ---------------------------------------------------------------

// The match's distance + 1 from its position entry (see position_entry_in).
static uint32_t careful_match_distance(uint64_t bits, uint64_t entry)
{
    uint32_t code_bits = uint32_t(entry >> distance_shift);
    if ((entry & entry_bits_mask) == 0)
        return -code_bits;
    return uint32_t(bits >> (uint8_t(entry >> top_shift_shift) & 63)) - code_bits;
}

// The same as an offset back from the output, for an entry that takes 1 to
// fast_position_bits_most bits: the code's bits less the base, less the top
// bits, all of which fit 32 bits with their signs. Both the shift and the
// codes' bits are loaded from their bytes of the entry in its table, one
// instruction each where taking them out of the entry in a register takes
// two.
[[gnu::always_inline]] static inline std::ptrdiff_t match_back(uint64_t bits, const uint64_t* table, std::size_t index)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(table);
    uint8_t shift;
    int32_t code_bits;
    std::memcpy(&shift, bytes + index * sizeof *table + top_shift_shift / 8, 1);
    std::memcpy(&code_bits, bytes + index * sizeof *table + distance_shift / 8, 4);
    return std::ptrdiff_t(code_bits) - std::ptrdiff_t(bits >> (shift & 63));
}

[[gnu::always_inline]] static inline uint64_t position_sub_lookup(const static_huffman_decoder& d, uint64_t bits,
                                                                  uint64_t entry)
{
    return d.position_sub[(uint32_t(entry) >> value_shift) +
                          ((bits >> (64 - longest_code_bits)) & ((1u << position_subtable_bits) - 1))];
}

[[gnu::always_inline]] static inline uint64_t position_lookup(const static_huffman_decoder& d, uint64_t bits)
{
    uint64_t entry = d.position_main[bits >> (64 - d.position_bits)];
    if (entry & subtable_flag) [[unlikely]]
        entry = position_sub_lookup(d, bits, entry);
    return entry;
}

[[gnu::always_inline]] static inline uint32_t literal_sub_lookup(const static_huffman_decoder& d, uint64_t bits,
                                                                 uint32_t entry)
{
    return d.literal_sub[(entry >> value_shift) +
                         ((bits >> (64 - longest_code_bits)) & ((1u << literal_subtable_bits) - 1))];
}

// Copies a match of `length` bytes (1 or more) from `back` bytes before
// the output (-1 or less), as copy_match does: from 16 bytes back, the first
// `first` bytes whatever the length (most matches are shorter), then 16-byte
// chunks. A block whose pair table was made copies the first 48 bytes, any
// other the first 16: measured on members of 1 to 8 KB of text, whose
// blocks are of few codes and whose matches nearly all shorter than 16 bytes,
// and on 64 MB of text, most of whose codes are in blocks of many, where a
// match past the first chunk costs more (the branch is guessed wrong) than
// two chunks more for every match.
static constexpr uint32_t fast_copy_first = 48;
static constexpr uint32_t fast_copy_first_few = 16;
template <uint32_t first>
[[gnu::always_inline]] static inline void copy_match_back(uint8_t* out, std::ptrdiff_t back, std::size_t length)
{
    if (back > -16) [[unlikely]] {
        copy_near(out, uint32_t(-back), uint32_t(length));
        return;
    }
    for (uint32_t i = 0; i < first; i += 16)
        copy16(out + i, out + i + back);
    if (length > first) [[unlikely]] {
        uint8_t* end = out + length;
        out += first;
        do {
            copy16(out, out + back);
            out += 16;
        } while (out < end);
    }
}
static_assert(fast_output_per_pass + fast_copy_first <= line_slack, "the first bytes of the longest match stay inside the slack");

// A block without a pair table is lean where no pass of its codes takes
// more than lean_refill_below bits: neither the longest match its codes
// can make (its length code, its position code and the method's most extra
// bits) nor two of its longest literals (a table's main bits are its
// longest code's where that is shorter than them, else a code is up to 16
// bits). The fast loop then refills only when fewer than lean_refill_below
// bits are left, so that every pass starts with the bits of any pass: a
// small block's match takes some 20 of the 56 or more a refill leaves, and
// a refill costs seven instructions where its test costs two. Nearly all
// blocks of members of 1 to 8 KB of text are lean, few blocks of more.
static constexpr unsigned lean_refill_below = 32;
static_assert(lean_refill_below <= 56 - 7, "a refill, and a run's start, leave the bits of a lean block's pass");

static bool lean_block(const static_huffman_decoder& d)
{
    const unsigned longest_literal = d.literal_bits < literal_table_bits ? d.literal_bits : longest_code_bits;
    const unsigned longest_position = d.position_bits < position_table_bits ? d.position_bits : longest_code_bits;
    const unsigned longest_match_bits = longest_literal + longest_position + (d.sizes.position_codes - 2u);
    return !d.pairs_made && longest_match_bits <= lean_refill_below && 2 * longest_literal <= lean_refill_below;
}

// The fast loop: while at least fast_input_margin bytes of the source are
// ahead, the block has fast_codes_per_pass codes left and the output has
// fast_output_margin bytes before `stop`. Returns where the output ends.
// `pairs` is for a block whose pair table was made: else every literal
// entry holds one literal. `lean` is for a block without it whose codes
// make passes short enough to skip refills (lean_block).
template <bool pairs, bool lean>
[[gnu::always_inline]] static inline uint8_t* fast_loop(static_huffman_decoder& d, bit_cursor& cur, uint8_t* out,
                                                        uint8_t* stop)
{
    const uint8_t* const in_end = d.input.source->end;
    if (in_end - (cur.in + (bit_used(cur) >> 3)) < fast_input_margin)
        return out;
    bit_run r = bit_run_from(cur);
    // A lean block's refill is made only when the bits left may fall short
    // of a pass (see lean_refill_below); the run starts with 49 or more.
    auto top_up = [&]() __attribute__((always_inline)) {
        if (!lean || uint8_t(r.valid) < lean_refill_below)
            bit_run_refill(r, d.input.steps.bytes);
    };
    // Codes are counted from the output: each code gives one byte, but a
    // match `length - 1` more, which `excess` adds up.
    uint8_t* const out_start = out;
    uint32_t excess = 0;
    const unsigned literal_shift = 64 - d.literal_bits;
    const unsigned position_shift = 64 - d.position_bits;
    // The literal/length entry of the next code, from the decoder's own
    // address (one register less than a table's).
    auto lookup = [&]() __attribute__((always_inline)) {
        return pairs ? d.literal_pairs[r.bits >> literal_shift] : d.literal_single[r.bits >> literal_shift];
    };
    // Each pass starts with its first entry looked up: the pass before
    // looks it up while its own work is still under way. Held in 64 bits
    // (the load clears the upper half), so that a match's length taken out
    // of it is a count that the copy and the output's pointer use as it is.
    uint64_t entry = lookup();

    // One or two literals from their entry.
    auto literal = [&]() __attribute__((always_inline)) {
        if (pairs) {
            // Stored as two bytes either way: the second of a single one
            // is overwritten by the next byte.
            uint16_t both = uint16_t(entry >> value_shift);
            std::memcpy(out, &both, 2);
            out += uint8_t(entry >> literal_count_shift);
        } else {
            *out++ = uint8_t(entry >> value_shift);
        }
        bit_run_consume(r, entry);
    };

    // A match, its entry in hand; false when the data cannot be a stream of
    // the method. After a literal its bits may leave less than a lookup's,
    // and the next entry is looked up after the refill; else before it,
    // from the bits it leaves, which then hold a whole code.
    auto match = [&](bool after_literal) __attribute__((always_inline)) -> bool {
        if (lean && after_literal)
            top_up();
        std::size_t length = std::size_t(entry) >> value_shift;
        bit_run_consume(r, entry);
        std::size_t position_index = r.bits >> position_shift;
        uint64_t position = d.position_main[position_index];
        std::ptrdiff_t back;
        if (position & position_rare_flags) [[unlikely]] {
            if (position & subtable_flag)
                position = position_sub_lookup(d, r.bits, position);
            if (position & (unused_flag | too_far_flag)) {
                fail(d, position & unused_flag ? static_huffman_status::unused_code
                                               : static_huffman_status::distance_too_far);
                return false;
            }
            back = -std::ptrdiff_t(careful_match_distance(r.bits, position));
        } else {
            back = match_back(r.bits, d.position_main, position_index);
        }
        bit_run_consume(r, uint32_t(position));
        excess += uint32_t(length) - 1;
        if (lean) {
            top_up();
            entry = lookup();
        } else if (after_literal) {
            bit_run_refill(r, d.input.steps.bytes);
            entry = lookup();
        } else {
            entry = lookup();
            bit_run_refill(r, d.input.steps.bytes);
        }
        copy_match_back<pairs ? fast_copy_first : fast_copy_first_few>(out, back, length);
        out += length;
        return true;
    };

    // A match with its position in the pair table's entry (build_matches):
    // at most 31 bits, which leave a whole code in the bits after a literal.
    auto match_with_position = [&]() __attribute__((always_inline)) {
        std::size_t length = (entry >> with_position_length_shift) + shortest_match;
        int32_t code_bits = d.literal_far[r.bits >> literal_shift];
        std::ptrdiff_t back = std::ptrdiff_t(code_bits) -
                              std::ptrdiff_t(r.bits >> ((entry >> with_position_shift_shift) & 63));
        bit_run_consume(r, entry);
        excess += uint32_t(length) - 1;
        entry = lookup();
        bit_run_refill(r, d.input.steps.bytes);
        copy_match_back<fast_copy_first>(out, back, uint32_t(length));
        out += length;
    };

    for (;;) {
        // The passes that the input, the output and the block's count allow
        // for sure, as a bound on the output, the one thing checked per
        // pass: each code gives a byte or more (so that a pass begun that
        // many bytes before the block's codes run out has its codes), and
        // takes at most fast_bits_per_byte bits per byte it gives.
        std::ptrdiff_t in_room = in_end - bit_run_byte(r) - fast_input_margin;
        uint32_t left = d.left_in_block - (uint32_t(out - out_start) - excess);
        std::ptrdiff_t out_room = stop - fast_output_margin - out;
        if (in_room < 0 || out_room <= 0 || left < fast_codes_per_pass)
            break;
        out_room = std::min(out_room, std::ptrdiff_t(left - (fast_codes_per_pass - 1)));
        out_room = std::min(out_room, in_room * 8 / fast_bits_per_byte + 1);
        uint8_t* const limit = out + out_room;
        do {
            // A match's entry has none of these: nothing in bits 8-15.
            constexpr uint32_t not_match = literal_flags | subtable_flag | unused_flag | with_position_flag;
            static_assert((not_match | 0xFF00) == 0xFF00, "the literal/length flags are all in bits 8-15");
            if (pairs && uint8_t(entry >> 8) == with_position_flag >> 8) {
                match_with_position();
                continue;
            }
            if (uint8_t(entry >> 8) == 0) {
                if (!match(false))
                    goto done;
                continue;
            }
            if (entry & literal_flags) {
                literal();
                entry = lookup();
                if (pairs && uint8_t(entry >> 8) == with_position_flag >> 8) {
                    match_with_position();
                    continue;
                }
                if (entry & literal_flags) {
                    literal();
                    if (lean) {
                        top_up();
                        entry = lookup();
                        continue;
                    }
                    // At most 24 bits of 64 are gone: the next code is
                    // whole in the bits left.
                    entry = lookup();
                    bit_run_refill(r, d.input.steps.bytes);
                    continue;
                }
                // 52 bits or more are left, enough for any match.
                if (!(entry & not_match)) [[likely]] {
                    if (!match(true))
                        goto done;
                    continue;
                }
            }
            // A code longer than the main table's bits, perhaps after a
            // literal, or none.
            if (entry & subtable_flag)
                entry = literal_sub_lookup(d, r.bits, entry);
            if (entry & unused_flag) {
                fail(d, static_huffman_status::unused_code);
                goto done;
            }
            if (entry & literal_flags) {
                *out++ = uint8_t(entry >> value_shift);
                bit_run_consume(r, entry);
                bit_run_refill(r, d.input.steps.bytes);
                entry = lookup();
                continue;
            }
            // A long match code: 62 bits at most with the literal before.
            if (!match(true))
                goto done;
        } while (out < limit);
    }
done:
    d.left_in_block -= uint32_t(out - out_start) - excess;
    cur = bit_run_cursor(r);
    return out;
}

static uint8_t* fast_loop_portable(static_huffman_decoder& d, bit_cursor& cur, uint8_t* out, uint8_t* stop)
{
    if (d.pairs_made)
        return fast_loop<true, false>(d, cur, out, stop);
    if (lean_block(d))
        return fast_loop<false, true>(d, cur, out, stop);
    return fast_loop<false, false>(d, cur, out, stop);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("bmi2,movbe")]] static uint8_t* fast_loop_bmi2(static_huffman_decoder& d, bit_cursor& cur,
                                                                  uint8_t* out, uint8_t* stop)
{
    if (d.pairs_made)
        return fast_loop<true, false>(d, cur, out, stop);
    if (lean_block(d))
        return fast_loop<false, true>(d, cur, out, stop);
    return fast_loop<false, false>(d, cur, out, stop);
}

// The features that the dynamic loader found at the start of the process:
// __builtin_cpu_supports would link in a constructor that asks the processor
// again, a dozen CPUID instructions that a virtual machine traps, some 50
// microseconds of every run.
static bool bmi2_available()
{
    static const bool available = CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(MOVBE);
    return available;
}
#endif

static uint8_t* decode_fast(static_huffman_decoder& d, bit_cursor& cur, uint8_t* out, uint8_t* stop)
{
    if (d.input.at_end || stop - out <= fast_output_margin || d.left_in_block < fast_codes_per_pass)
        return out;
#if defined(__x86_64__) && defined(__GNUC__)
    if (bmi2_available())
        return fast_loop_bmi2(d, cur, out, stop);
#endif
    return fast_loop_portable(d, cur, out, stop);
}

// One code, carefully: from the single table, checking the input's end and
// the block's count. Returns where the output ends.
static uint8_t* decode_one(static_huffman_decoder& d, bit_cursor& c, uint8_t* out)
{
    refill_carefully(d, c);
    uint32_t entry = d.literal_single[c.bits >> (64 - d.literal_bits)];
    if (entry & subtable_flag)
        entry = literal_sub_lookup(d, c.bits, entry);
    if (entry & unused_flag) {
        fail_after(d, c, longest_code_bits, static_huffman_status::unused_code);
        return out;
    }
    uint32_t code_bits = entry & entry_bits_mask;
    if (entry & literal_flags) {
        if (bit_passes_tail(d.input, c, code_bits)) {
            fail(d, static_huffman_status::data_ended);
            return out;
        }
        bit_consume(c, entry);
        --d.left_in_block;
        *out++ = uint8_t(entry >> value_shift);
        return out;
    }
    uint32_t length = entry >> value_shift;
    bit_cursor after_length = c;
    bit_consume(after_length, entry);
    uint64_t position = position_lookup(d, after_length.bits);
    if (position & unused_flag) {
        fail_after(d, after_length, longest_code_bits, static_huffman_status::unused_code);
        return out;
    }
    uint32_t taken = uint32_t(position) & entry_bits_mask;
    if (position & too_far_flag) {
        fail_after(d, after_length, taken, static_huffman_status::distance_too_far);
        return out;
    }
    if (bit_passes_tail(d.input, after_length, taken)) {
        fail(d, static_huffman_status::data_ended);
        return out;
    }
    uint32_t distance = careful_match_distance(after_length.bits, position);
    c = after_length;
    bit_consume(c, uint32_t(position));
    --d.left_in_block;
    copy_match(out, distance, length);
    return out + length;
}

// Decodes up to `wanted` bytes (or a match more) behind the write index.
static void decode_more(static_huffman_decoder& d, uint32_t wanted)
{
    bit_cursor c = bit_reader_cursor(d.input);
    uint8_t* start = d.line + d.write;
    uint8_t* out = start;
    uint8_t* stop = out + wanted;
    while (out < stop && running(d)) {
        if (d.left_in_block == 0) {
            if (!read_block_header(d, c))
                break;
            if (d.pairs_made)
                build_matches(d);
        }
        out = decode_fast(d, c, out, stop);
        if (out < stop && running(d) && d.left_in_block > 0)
            out = decode_one(d, c, out);
    }
    d.input.saved = c;
    d.write += uint32_t(out - start);
    d.decoded += uint64_t(out - start);
}

// The count of spaces kept at the front of the line in use.
static uint32_t& spaces_of_line(static_huffman_decoder& d)
{
    return d.line == d.own_line ? d.own_line_spaces : d.large_line_spaces;
}

// Decodes what comes next and makes it ready, at most the rest of the
// member; slides the window to the line's front when the line is nearly full.
static void produce(static_huffman_decoder& d)
{
    if (!running(d))
        return;
    if (d.write + smallest_decode > d.line_size) {
        uint32_t window = d.sizes.window_bytes;
        copy_chunks(d.line, d.line + d.write - window, window);
        spaces_of_line(d) = 0;
        d.write = d.read = d.ready_end = window;
    }
    uint64_t handed = d.decoded;   // everything decoded so far was ready
    decode_more(d, uint32_t(std::min<uint64_t>(d.line_size - d.write, d.original_size - d.decoded)));
    uint32_t fresh = uint32_t(std::min<uint64_t>(d.decoded, d.original_size) - handed);
    d.ready_end = d.read + fresh;
    if (d.decoded >= d.original_size)
        d.status = static_huffman_status::complete;
}

void static_huffman_start(static_huffman_decoder& d, byte_source& source, static_huffman_method method,
                          uint64_t original_size)
{
    bit_reader_start(d.input, source);
    d.sizes = static_huffman_method_sizes(method);
    d.original_size = original_size;
    d.decoded = 0;
    d.left_in_block = 0;
    d.finished = false;
    if (method == static_huffman_method::lhx) {
        if (!d.large_line)
            d.large_line.reset(new uint8_t[lhx_line_bytes + line_slack]);
        d.line = d.large_line.get();
        d.line_size = lhx_line_bytes;
    } else {
        d.line = d.own_line;
        d.line_size = line_bytes;
    }
    // Before the member's first byte the window holds spaces. Those kept
    // at the line's front are there already; the member then overwrites
    // what lies past its window.
    uint32_t window = d.sizes.window_bytes;
    uint32_t& spaces = spaces_of_line(d);
    if (spaces < window)
        fill_chunks(d.line + spaces, ' ', window - spaces);
    spaces = window;
    d.write = d.read = d.ready_end = window;
    d.status = original_size == 0 ? static_huffman_status::complete : static_huffman_status::running;
}

uint64_t static_huffman_finish(static_huffman_decoder& d, uint32_t)
{
    if (d.finished)
        return byte_source_position(*d.input.source);
    d.finished = true;
    return bit_reader_finish(d.input, false);
}

static decode_status step_status(static_huffman_status status)
{
    switch (status) {
    case static_huffman_status::running: return decode_status::running;
    case static_huffman_status::complete: return decode_status::complete;
    case static_huffman_status::data_ended: return decode_status::data_ended;
    default: return decode_status::damaged;
    }
}

decode_step static_huffman_produce(static_huffman_decoder& d, decode_amount)
{
    if (d.read == d.ready_end)
        produce(d);
    uint32_t made = d.ready_end - d.read;
    if (made == 0)
        static_huffman_finish(d);
    const uint8_t* bytes = d.line + d.read;
    d.read = d.ready_end;
    return {step_status(d.status), made, bytes};
}
