/*
 * Decodes -pm1- and -pm2- data into a ring, a step at a time. pmarc_start resets the state, and
 * pmarc_produce then gives ring_produce two functions: pmarc_step, which reads the next item by
 * the member's method, and pmarc_copy, which carries out a copy. A literal is written within its
 * step, while a copy is only noted in copy_distance and copy_left. Every byte of either kind goes
 * through emit_from, which keeps the ring, the output count and the move-to-front list in step.
 * The count steers the reading too: both methods choose bit widths or tables by it.
 */
#include "decoder/pmarc_decoder.h"

#include "decoder/ring_produce.h"

#include <cstring>

#include "decoder/pmarc_format.h"

static constexpr uint32_t ring_mask = pmarc_ring_size - 1;
static_assert((pmarc_ring_size & ring_mask) == 0, "ring indexes are masked");
static_assert(pmarc_ring_size >= pm1_farthest && pmarc_ring_size >= pm2_window, "the ring holds every copy");

void pmarc_start(pmarc_decoder& d, byte_source& source, pmarc_method method, uint64_t original_size)
{
    bit_reader_start(d.input, source);
    d.method = method;
    d.original_size = original_size;
    d.produced = 0;
    d.status = original_size == 0 ? decode_status::complete : decode_status::running;
    d.write = 0;
    // A decoder is used again for later members, and one left in the middle of a copy or a run
    // still has these set.
    d.copy_distance = d.copy_left = 0;
    d.started = false;
    d.literals_left = 0;
    d.copy_follows = false;
    d.distance_needed = false;
    d.next_point = 0;   // the first tables, after the ignored bit
    // Places in the list mean something only from the same starting order, so each member begins
    // with it afresh.
    std::memcpy(d.front, pmarc_front_start.data(), sizeof d.front);
    // -pm2- copies from before the member's start yield spaces.
    std::memset(d.ring, ' ', sizeof d.ring);
}

// The byte at `place` in the list goes out and to the front.
static void emit_from(pmarc_decoder& d, unsigned place)
{
    // The byte is saved first, as the memmove overwrites its place: with a b c d and place 2 the
    // list becomes c a b d. The write index is not masked here, so it must be below
    // pmarc_ring_size on entry.
    uint8_t byte = d.front[place];
    d.ring[d.write++] = byte;
    ++d.produced;
    std::memmove(d.front + 1, d.front, place);
    d.front[0] = byte;
}

// A copied byte is found in the list first: mostly near its front, having
// just been produced.
static void emit(pmarc_decoder& d, uint8_t byte)
{
    // The search cannot fail: the list starts with all 256 values and emit_from only reorders
    // them.
    auto at = static_cast<const uint8_t*>(std::memchr(d.front, byte, sizeof d.front));
    emit_from(d, unsigned(at - d.front));
}

// Widths of 0 come here too, from the last long copy of -pm2- and from a main table whose w is 0.
static decode_status read_bits(pmarc_decoder& d, unsigned n, uint32_t& value)
{
    return bit_take_within(d.input, n, value) ? decode_status::running : decode_status::data_ended;
}

// A bit, or the value it is taken to have while the output is small.
static decode_status read_bit_unless(pmarc_decoder& d, bool implied, uint32_t implied_value, uint32_t& value)
{
    if (implied) {
        value = implied_value;
        return decode_status::running;
    }
    return read_bits(d, 1, value);
}


// The bits name a place in the list, not a byte: class {32, 5} with extra bits 7 gives place 39.
// No class reaches past place 255.
static decode_status literal_at(pmarc_decoder& d, const pmarc_literal_class& c)
{
    uint32_t extra;
    DECODE_TRY(read_bits(d, c.bits, extra));
    emit_from(d, c.base + extra);
    return decode_status::running;
}

// -pm1-

// A class of the member's class code, read a bit at a time.
static decode_status pm1_literal(pmarc_decoder& d)
{
    const pm1_class_code& code = pm1_class_codes[d.class_code];
    uint32_t bits = 0;
    // Entries are compared before a bit is read, so the code of length 0 matches without taking
    // one. The loop ends by length 5, since every class code is complete.
    for (uint8_t length = 0;; ++length) {
        for (unsigned i = 0; i < code.count; ++i) {
            const pm1_class_entry& e = code.entries[i];
            // The length must match as well as the bits: in class code 0, 001 and 0001 both have
            // the value 1 but are classes 2 and 1.
            if (e.length == length && e.bits == bits)
                return literal_at(d, pm1_classes[e.literal_class]);
        }
        uint32_t bit;
        DECODE_TRY(read_bits(d, 1, bit));
        bits = bits << 1 | bit;
    }
}

// Each field's highest values lead on to a wider one: 1 to 3, 4 to 10, 11 to 24, 25 to 88, then 89
// to 216. Fields 3, 7, 14 and then 10 in six bits give 25 + 10 = 35.
static decode_status pm1_run_length(pmarc_decoder& d, uint32_t& r)
{
    uint32_t v;
    DECODE_TRY(read_bits(d, 2, v));
    if (v < 3) {
        r = v + 1;
        return decode_status::running;
    }
    DECODE_TRY(read_bits(d, 3, v));
    if (v < 7) {
        r = v + 4;
        return decode_status::running;
    }
    DECODE_TRY(read_bits(d, 4, v));
    if (v < 14) {
        r = v + 11;
        return decode_status::running;
    }
    uint32_t extra;
    DECODE_TRY(read_bits(d, v == 14 ? 6 : 7, extra));
    r = (v == 14 ? 25 : 89) + extra;
    return decode_status::running;
}

// The kind K of a copy: bits that the output so far leaves no choice for
// are not sent.
static decode_status pm1_copy_kind(pmarc_decoder& d, uint32_t& kind)
{
    // The limits 64, 576 and 2624 are the distance bases in pm1_copy: a kind whose base exceeds
    // the output could only reach before the member. At 100 bytes the bits 0, 1 mean kind 1, the
    // middle bit being implied; below 64 bytes only kinds 0 and 2 are left.
    const uint64_t n = d.produced;
    uint32_t a, b, c;
    DECODE_TRY(read_bits(d, 1, a));
    if (a == 0) {
        DECODE_TRY(read_bit_unless(d, n < 576, 0, b));
        if (b == 1) {
            kind = 4;
            return decode_status::running;
        }
        DECODE_TRY(read_bit_unless(d, n < 64, 0, c));
        kind = c;
        return decode_status::running;
    }
    DECODE_TRY(read_bit_unless(d, n < 64, 1, b));
    if (b == 0) {
        kind = 3;
        return decode_status::running;
    }
    DECODE_TRY(read_bit_unless(d, n < 2624, 1, c));
    kind = c == 1 ? 2 : 5;
    return decode_status::running;
}

// Kinds 0 and 1 are always 2 bytes long and send no length. The others run through 3 to 5, 6 to
// 10, 11 to 14, 15 to 22, 23 to 84, 85 to 116 and 117 to 244.
static decode_status pm1_copy_length(pmarc_decoder& d, uint32_t kind, uint32_t& length)
{
    if (kind <= 1) {
        length = 2;
        return decode_status::running;
    }
    uint32_t v, extra;
    DECODE_TRY(read_bits(d, 2, v));
    if (v < 3) {
        length = v + 3;
        return decode_status::running;
    }
    DECODE_TRY(read_bits(d, 3, v));
    if (v < 5) {
        length = v + 6;
        return decode_status::running;
    }
    if (v < 7) {
        DECODE_TRY(read_bits(d, v == 5 ? 2 : 3, extra));
        length = (v == 5 ? 11 : 15) + extra;
        return decode_status::running;
    }
    DECODE_TRY(read_bits(d, 6, v));
    if (v < 62) {
        length = v + 23;
        return decode_status::running;
    }
    DECODE_TRY(read_bits(d, v == 62 ? 5 : 7, extra));
    length = (v == 62 ? 85 : 117) + extra;
    return decode_status::running;
}

// The width of D grows with the output so far, past these thresholds.
struct pm1_width_step {
    uint16_t below;   // output below which the width holds
    uint8_t bits;
};
// Each limit is the kind's base plus 2 to the width, so the width just covers the output so far:
// 576 + 256 = 832 for kind 4, 2624 + 256 = 2880 for kind 5.
static constexpr pm1_width_step kind4_widths[] = {{832, 8}, {1088, 9}, {1600, 10}, {0xFFFF, 11}};
static constexpr pm1_width_step kind5_widths[] = {{2880, 8}, {3136, 9}, {3648, 10}, {4672, 11}, {6720, 12}, {0xFFFF, 13}};

template <std::size_t n>
static unsigned width_for(const pm1_width_step (&steps)[n], uint64_t output)
{
    for (const pm1_width_step& step : steps)
        if (output < step.below)
            return step.bits;
    // Outputs of 65,535 and more pass every limit and keep the last width.
    return steps[n - 1].bits;
}

// The kind, the length and the distance must be read in this order. At 1000 bytes of output kind 4
// takes 9 bits, and extra bits of 100 give a distance of 576 + 100 + 1 = 677. A distance equal to
// the output reaches the member's first byte; a greater one is damage.
static decode_status pm1_copy(pmarc_decoder& d)
{
    uint32_t kind, length;
    DECODE_TRY(pm1_copy_kind(d, kind));
    DECODE_TRY(pm1_copy_length(d, kind, length));
    const uint64_t n = d.produced;
    uint32_t base = 0;
    unsigned bits = 6;
    switch (kind) {
    case 0: case 2: break;
    case 1: base = 64; bits = 8; break;
    case 3: base = 64; bits = n < 320 ? 8 : 9; break;
    case 4: base = 576; bits = width_for(kind4_widths, n); break;
    default: base = 2624; bits = width_for(kind5_widths, n); break;
    }
    uint32_t extra;
    DECODE_TRY(read_bits(d, bits, extra));
    uint32_t distance = base + extra + 1;
    if (distance > n)
        return decode_status::damaged;
    d.copy_distance = distance;
    d.copy_left = length;
    return decode_status::running;
}

// One step: a literal of the current run, or the next command.
static decode_status pm1_step(pmarc_decoder& d)
{
    if (!d.started) {
        uint32_t code;
        DECODE_TRY(read_bits(d, pm1_class_code_bits, code));
        d.class_code = uint8_t(code);
        d.started = true;
    }
    if (d.literals_left > 0) {
        DECODE_TRY(pm1_literal(d));
        --d.literals_left;
        return decode_status::running;
    }
    if (d.copy_follows) {
        d.copy_follows = false;
        return pm1_copy(d);
    }
    // A run makes no byte here; its literals follow one a step. After a run of 216 the next
    // command bit is read, so another run may follow directly.
    uint32_t command;
    DECODE_TRY(read_bits(d, 1, command));
    if (command == 0)
        return pm1_copy(d);
    uint32_t run;
    DECODE_TRY(pm1_run_length(d, run));
    d.literals_left = run;
    d.copy_follows = run < pm1_longest_run;
    return decode_status::running;
}

// -pm2-

static decode_status read_code(pmarc_decoder& d, const canonical_code& code, uint16_t& symbol)
{
    switch (canonical_decode(code, d.input, symbol)) {
    case canonical_read::ok: return decode_status::running;
    case canonical_read::ended: return decode_status::data_ended;
    default: return decode_status::damaged;
    }
}

static decode_status pm2_main_table(pmarc_decoder& d)
{
    uint32_t n, m;
    DECODE_TRY(read_bits(d, 5, n));
    DECODE_TRY(read_bits(d, 3, m));
    // Without a distance code the table's symbols must not need one. Fewer than 10 symbols end at
    // 8, the copy with a plain 6-bit distance; the lone symbol 28 is the copy with the fixed
    // distance 1.
    d.distance_needed = !(n < 10 || (n == 29 && m == 0));
    if (m == 0) {
        if (n == 0)
            return decode_status::damaged;
        canonical_single(d.main_code, uint16_t(n - 1));
        return decode_status::running;
    }
    uint32_t w;
    DECODE_TRY(read_bits(d, 3, w));
    uint8_t lengths[pm2_most_main];
    for (uint32_t s = 0; s < n; ++s) {
        uint32_t v;
        DECODE_TRY(read_bits(d, w, v));
        // With m = 3 a field of 2 means length 4, and 0 marks an unused symbol. The largest sum, 7
        // + 127 - 1 = 133, still fits the byte.
        lengths[s] = uint8_t(v == 0 ? 0 : m + v - 1);   // up to canonical_longest
    }
    return canonical_build(d.main_code, lengths, n) ? decode_status::running : decode_status::damaged;
}

static decode_status pm2_distance_table(pmarc_decoder& d, unsigned k)
{
    if (!d.distance_needed)
        return decode_status::running;
    uint8_t lengths[pm2_most_distance];
    unsigned used = 0, last = 0;
    for (unsigned s = 0; s < k; ++s) {
        uint32_t v;
        DECODE_TRY(read_bits(d, 3, v));
        lengths[s] = uint8_t(v);
        if (v != 0) {
            ++used;
            last = s;
        }
    }
    // Lengths 0 0 3 0 0 leave only symbol 2, which is set as a single symbol whatever length was
    // sent.
    if (used == 1) {
        canonical_single(d.distance_code, uint16_t(last));
        return decode_status::running;
    }
    return canonical_build(d.distance_code, lengths, k) ? decode_status::running : decode_status::damaged;
}

// The tables read when the output reaches `point`.
static decode_status pm2_tables_at(pmarc_decoder& d, uint64_t point)
{
    // With k symbols distances reach 2 to the power k + 5, so the table grows with the output: 5
    // symbols reach 1024, 6 reach 2048, 7 reach 4096 and 8 the whole window. The main table comes
    // first because it decides whether a distance table is sent.
    if (point == 0) {
        DECODE_TRY(pm2_main_table(d));
        return pm2_distance_table(d, 5);
    }
    if (point < pm2_table_period)
        return pm2_distance_table(d, point == 1024 ? 6 : 7);
    uint32_t renewed;
    DECODE_TRY(read_bits(d, 1, renewed));
    if (renewed == 1)
        DECODE_TRY(pm2_main_table(d));
    if (renewed == 1 || point == pm2_table_period)
        return pm2_distance_table(d, pm2_most_distance);
    return decode_status::running;
}

// The points run 0, 1024, 2048, 4096, 8192, 12288 and so on.
static uint64_t pm2_point_after(uint64_t point)
{
    return point < pm2_table_period ? (point == 0 ? 1024 : point * 2) : point + pm2_table_period;
}

static decode_status pm2_copy(pmarc_decoder& d, unsigned j)
{
    uint32_t length, extra;
    if (j < 15) {
        length = j + 2;
    } else {
        const pm2_long_copy& c = pm2_long_copies[j - 15];
        DECODE_TRY(read_bits(d, c.bits, extra));
        length = c.base + extra;
    }
    // Symbol t = 3 with extra bits 10 gives 256 + 10 + 1 = 267. The last copy, j = 20, reads no
    // distance and repeats the previous byte 256 times. Distances are not checked against the
    // output, since the ring starts filled with spaces.
    uint32_t distance_less_one = 0;
    if (j == 0) {
        DECODE_TRY(read_bits(d, 6, distance_less_one));
    } else if (j < 20) {
        uint16_t t;
        DECODE_TRY(read_code(d, d.distance_code, t));
        DECODE_TRY(read_bits(d, t == 0 ? 6 : t + 5, extra));
        distance_less_one = (t == 0 ? 0 : 1u << (t + 5)) + extra;
    }
    d.copy_distance = distance_less_one + 1;
    d.copy_left = length;
    return decode_status::running;
}

// The tables of a point follow the code whose bytes make the output reach
// it, and are read before the next code: a point at or past the member's
// end reads nothing, and a step reads no more than its own code needs.
static decode_status pm2_step(pmarc_decoder& d)
{
    if (!d.started) {
        uint32_t ignored;
        DECODE_TRY(read_bits(d, 1, ignored));
        d.started = true;
    }
    // One test is enough: a copy makes at most 256 bytes and the points lie at least 1024 apart.
    if (d.produced >= d.next_point) {
        uint64_t point = d.next_point;
        d.next_point = pm2_point_after(point);
        DECODE_TRY(pm2_tables_at(d, point));
    }
    uint16_t s;
    DECODE_TRY(read_code(d, d.main_code, s));
    if (s < pm2_first_copy)
        return literal_at(d, pm2_classes[s]);
    if (s <= pm2_last_copy)
        return pm2_copy(d, s - pm2_first_copy);
    // A main table may hold symbols 29 and 30, which stand for nothing.
    return decode_status::damaged;
}

// A copied byte goes to the front of the move-to-front list as a literal
// does.
static void pmarc_copy(pmarc_decoder& d, uint32_t n)
{
    // Only n bytes are taken off, so a copy can be made in several pieces.
    d.copy_left -= n;
    // Going byte by byte lets a copy read bytes it has just made, as at distance 1. The
    // subtraction may wrap: write 10 and distance 11 give index 16383 after the mask.
    for (; n > 0; --n)
        emit(d, d.ring[(d.write - d.copy_distance) & ring_mask]);
}

static decode_status pmarc_step(pmarc_decoder& d)
{
    return d.method == pmarc_method::pm1 ? pm1_step(d) : pm2_step(d);
}

decode_step pmarc_produce(pmarc_decoder& d, decode_amount amount)
{
    return ring_produce<pmarc_ring_size>(d, amount, pmarc_step, pmarc_copy);
}

uint64_t pmarc_finish(pmarc_decoder& d, uint32_t)
{
    return bit_reader_finish(d.input, false);
}
