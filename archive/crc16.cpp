#include "archive/crc16.h"

#include <array>
#include <bit>
#include <cstring>

#include "decoder/little_endian.h"

// Table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are taken at once: the CRC goes into the first two, and each byte's
// share is looked up by its distance from the end.
using crc16_tables = std::array<std::array<uint16_t, 256>, 8>;

static constexpr crc16_tables make_crc16_tables()
{
    crc16_tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        tables[0][i] = crc;
    }
    for (unsigned k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

static constexpr crc16_tables crc16_table = make_crc16_tables();
static_assert(std::endian::native == std::endian::little, "eight bytes are loaded as one word");
static_assert(crc16_table[0][1] == 0xC0C1 && crc16_table[0][255] == 0x4040);

uint16_t crc16_byte(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc >> 8) ^ crc16_table[0][(crc ^ byte) & 0xFF]);
}

// Out of line, so that the calls that go to the folding do not pay for
// the registers that the tables take.
[[gnu::noinline]] static uint16_t crc16_slices(uint16_t crc, const uint8_t* data, std::size_t size)
{
    for (; size >= 8; size -= 8, data += 8) {
        uint64_t v;
        std::memcpy(&v, data, sizeof v);   // the bytes in order in a little-endian word
        v ^= crc;
        crc = static_cast<uint16_t>(
            crc16_table[7][v & 0xFF] ^ crc16_table[6][v >> 8 & 0xFF] ^ crc16_table[5][v >> 16 & 0xFF] ^
            crc16_table[4][v >> 24 & 0xFF] ^ crc16_table[3][v >> 32 & 0xFF] ^ crc16_table[2][v >> 40 & 0xFF] ^
            crc16_table[1][v >> 48 & 0xFF] ^ crc16_table[0][v >> 56]);
    }
    for (std::size_t i = 0; i < size; ++i)
        crc = crc16_byte(crc, data[i]);
    return crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#include "decoder/cpu_features.h"

// x^n modulo the polynomial x^16 + x^15 + x^2 + 1, highest power first.
static constexpr uint64_t power_modulo(unsigned n)
{
    uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x18005;
    }
    return r;
}

// A polynomial of degree below 64 as the carry-less multiplier takes the
// reflected data: the coefficient of x^j in bit 63 - j.
static constexpr uint64_t reflected(uint64_t polynomial)
{
    uint64_t r = 0;
    for (unsigned j = 0; j < 64; ++j)
        r |= (polynomial >> j & 1) << (63 - j);
    return r;
}

// Folding: 16 bytes A followed by 16 bytes B have the CRC that 16 bytes of
// A x^128 + B modulo the polynomial have, as the CRC's register starts at 0
// and is linear. The first bit of the data is bit 0 of a 16-byte load, so
// each half of A is a reflected 64-bit polynomial, and the product of two
// reflected factors comes out reflected and one place up: hence the powers
// 191 and 127 instead of 192 and 128 (and 575 and 511 for 64 bytes on).

// One fold: the 16 bytes of `folded` moved `distance` bits on, as factors
// for that distance hold (x^(distance + 63) for the first half, x^(distance - 1)
// for the second), and added to the 16 bytes found there.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] static inline __m128i fold(__m128i folded, __m128i factors, __m128i next)
{
    __m128i high = _mm_clmulepi64_si128(folded, factors, 0x00);
    __m128i low = _mm_clmulepi64_si128(folded, factors, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// The quotient of x^n by the polynomial, for n up to 80, less its term of
// x^64 (which x^80 has, and a word of 64 bits does not hold).
static constexpr uint64_t quotient_low(unsigned n)
{
    uint64_t quotient = 0;
    uint32_t window = 0;   // the dividend's coefficients from x^i to x^(i + 16)
    for (unsigned i = n + 1; i-- > 0;) {
        window = window << 1 | (i == n ? 1 : 0);
        if (window & 0x10000) {
            window ^= 0x18005;
            if (i < 64)
                quotient |= uint64_t{1} << i;
        }
    }
    return quotient;
}

static constexpr uint64_t fold_128_first = reflected(power_modulo(128 + 63));
static constexpr uint64_t fold_128_second = reflected(power_modulo(128 - 1));
static constexpr uint64_t fold_512_first = reflected(power_modulo(512 + 63));
static constexpr uint64_t fold_512_second = reflected(power_modulo(512 - 1));

// The end of the CRC: the 16 bytes F = H x^64 + L left have the CRC
// F x^16 modulo the polynomial P. H x^80 is taken as the product
// H (x^79 mod P) x, of 80 bits, to which L x^16 is added; Barrett's
// reduction divides that A by P with mu = x^80 / P = x^64 + mu_low: the
// quotient is (A / x^16) mu / x^64, and of the remainder A + quotient P
// only the 16 lowest coefficients are wanted, those of A and of the
// quotient times P less x^16.
static constexpr uint64_t reduce_by_80 = reflected(power_modulo(80 - 1));
static constexpr uint64_t barrett_mu_low = reflected(quotient_low(80));
static constexpr uint64_t polynomial_low = reflected(0x8005);
static_assert(quotient_low(16) == 1 && quotient_low(17) == 3);   // x^17 = (x + 1) P + x^15 + x^3 + x^2 + x + 1

// Shuffles for the last 0 to 15 bytes: from byte `n` of `back` on, the
// control that moves 16 bytes n places back (the bytes moved in from the
// end, whose control has its high bit set, come out as zeros); from byte n
// of `front` on, the control that moves them 16 - n places on.
struct tail_shuffles {
    uint8_t back[32];
    uint8_t front[32];
};

static constexpr tail_shuffles make_tail_shuffles()
{
    tail_shuffles s{};
    for (unsigned i = 0; i < 32; ++i) {
        s.back[i] = static_cast<uint8_t>(i < 16 ? i : 0x80 | (i - 16));
        s.front[i] = static_cast<uint8_t>(s.back[i] ^ 0x80);
    }
    return s;
}

alignas(16) static constexpr tail_shuffles tail_shuffle = make_tail_shuffles();

// One step of the four lanes over the 64 bytes at `data`.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] static inline void fold_step(__m128i& lane0, __m128i& lane1,
                                                                                __m128i& lane2, __m128i& lane3,
                                                                                __m128i factors, const uint8_t* data)
{
    auto at = [data](std::size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset)); };
    lane0 = fold(lane0, factors, at(0));
    lane1 = fold(lane1, factors, at(16));
    lane2 = fold(lane2, factors, at(32));
    lane3 = fold(lane3, factors, at(48));
}

// The CRC of `size` >= 16 bytes, continued from `crc`.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] static inline uint16_t fold_all(uint16_t crc, const uint8_t* data,
                                                                                   std::size_t size)
{
    auto at = [data](std::size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset)); };
    const __m128i by_16 = _mm_set_epi64x(static_cast<long long>(fold_128_second), static_cast<long long>(fold_128_first));
    // The CRC so far enters as the data's first 16 bits.
    __m128i folded = _mm_xor_si128(at(0), _mm_cvtsi32_si128(crc));
    const uint8_t* next = data + 16;
    const uint8_t* const end = data + size;
    if (size >= 128) {
        // Four lanes of 16 bytes, each folded 64 bytes on per step, so that
        // the four products of a step do not wait on one another; then the
        // lanes fold into one, 16 bytes at a time.
        const __m128i by_64 =
            _mm_set_epi64x(static_cast<long long>(fold_512_second), static_cast<long long>(fold_512_first));
        __m128i lane1 = at(16), lane2 = at(32), lane3 = at(48);
        // Four steps a turn: the loop's own counting is paid once per 256
        // bytes; then the steps left, one at a time.
        next = data + 64;
        if (size >= 64 + 256) {
            const uint8_t* const last_turn = end - 256;
            for (; next <= last_turn; next += 256) {
                fold_step(folded, lane1, lane2, lane3, by_64, next);
                fold_step(folded, lane1, lane2, lane3, by_64, next + 64);
                fold_step(folded, lane1, lane2, lane3, by_64, next + 128);
                fold_step(folded, lane1, lane2, lane3, by_64, next + 192);
            }
        }
        const uint8_t* const last_step = end - 64;
        for (; next <= last_step; next += 64)
            fold_step(folded, lane1, lane2, lane3, by_64, next);
        folded = fold(fold(fold(folded, by_16, lane1), by_16, lane2), by_16, lane3);
    }
    const uint8_t* const last_16 = end - 16;
    for (; next <= last_16; next += 16)
        folded = fold(folded, by_16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(next)));
    // The last n < 16 bytes: the folded 16 bytes and those n are the same
    // data as the folded 16 bytes' first n, followed 16 bytes on by their
    // other 16 - n and the n. The data's last 16 bytes give the n.
    const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail_shuffle.back + (end - next)));
    const __m128i front =
        _mm_shuffle_epi8(folded, _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail_shuffle.front + (end - next))));
    const __m128i back =
        _mm_blendv_epi8(_mm_shuffle_epi8(folded, control), _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_16)), control);
    folded = fold(front, by_16, back);
    // Barrett's reduction: the carry-less products of reflected factors come
    // out one place up, hence the shifts by one.
    const __m128i factors = _mm_set_epi64x(static_cast<long long>(barrett_mu_low), static_cast<long long>(reduce_by_80));
    const __m128i polynomial = _mm_cvtsi64_si128(static_cast<long long>(polynomial_low));
    const __m128i product = _mm_clmulepi64_si128(folded, factors, 0x00);        // H (x^79 mod P) x, 80 bits
    const __m128i above = _mm_xor_si128(_mm_slli_si128(product, 2), folded);   // A / x^16, high half
    const __m128i times_mu = _mm_clmulepi64_si128(above, factors, 0x11);
    const __m128i quotient = _mm_xor_si128(_mm_srli_si128(above, 8), _mm_slli_epi64(times_mu, 1));
    const __m128i times_p = _mm_clmulepi64_si128(quotient, polynomial, 0x00);
    return static_cast<uint16_t>(_mm_extract_epi16(_mm_xor_si128(product, _mm_slli_epi64(times_p, 1)), 7));
}

// Built twice: the instructions of three operands that AVX brings save a
// register copy before each product.
[[gnu::target("pclmul,sse4.1")]] static uint16_t crc16_folded(uint16_t crc, const uint8_t* data, std::size_t size)
{
    return fold_all(crc, data, size);
}

[[gnu::target("pclmul,avx")]] static uint16_t crc16_folded_avx(uint16_t crc, const uint8_t* data, std::size_t size)
{
    return fold_all(crc, data, size);
}

// The features that the dynamic loader found at the start of the process,
// not __builtin_cpu_supports, whose constructor asks the processor again
// with CPUID instructions that a virtual machine traps.
static bool folding_available()
{
    return CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(SSE4_1);
}

static bool avx_available()
{
    return CPU_FEATURE_ACTIVE(AVX);
}

// The fastest way this processor has, found as the program starts: a
// constant without a guard to test on every call. Read before that (from
// another file's initialisation), it is still 0, the tables.
static_assert(static_cast<int>(crc16_way::tables) == 0);
static const crc16_way fastest_way = !folding_available() ? crc16_way::tables
                                     : avx_available()    ? crc16_way::folded_avx
                                                          : crc16_way::folded;
#else
static constexpr crc16_way fastest_way = crc16_way::tables;
#endif

// crc16_update by `way`, which this processor has.
static uint16_t update_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // From 16 bytes on, folding costs less than the tables.
    if (size >= 16) {
        if (way == crc16_way::folded_avx)
            return crc16_folded_avx(crc, data, size);
        if (way == crc16_way::folded)
            return crc16_folded(crc, data, size);
    }
#else
    (void)way;
#endif
    return crc16_slices(crc, data, size);
}

uint16_t crc16_update(uint16_t crc, const uint8_t* data, std::size_t size)
{
    return update_by(fastest_way, crc, data, size);
}

bool crc16_way_available(crc16_way way)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (way == crc16_way::folded)
        return folding_available();
    if (way == crc16_way::folded_avx)
        return folding_available() && avx_available();
#endif
    return way == crc16_way::tables;
}

uint16_t crc16_update_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size)
{
    return update_by(crc16_way_available(way) ? way : crc16_way::tables, crc, data, size);
}

// Carries `crc` on over `count` zero bytes: of a block of zeros, only the
// two bytes that the CRC goes into are looked up (see crc16_slices).
static uint16_t crc16_zeros(uint16_t crc, std::size_t count)
{
    for (; count >= 8; count -= 8)
        crc = static_cast<uint16_t>(crc16_table[7][crc & 0xFF] ^ crc16_table[6][crc >> 8]);
    if (count >= 2)
        return static_cast<uint16_t>(crc16_table[count - 1][crc & 0xFF] ^ crc16_table[count - 2][crc >> 8]);
    return count == 1 ? crc16_byte(crc, 0) : crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Over n zero bytes, a CRC register c becomes c x^(8n) modulo the
// polynomial: one product with x^(8n - 1) (the product comes out one place
// up), for n from 1 to 66.
static constexpr std::array<uint64_t, 67> zeros_factors = [] {
    std::array<uint64_t, 67> factors{};
    for (unsigned n = 1; n < factors.size(); ++n)
        factors[n] = reflected(power_modulo(8 * n - 1));
    return factors;
}();

[[gnu::target("pclmul,sse4.1")]] static uint16_t crc16_zeros_folded(uint16_t crc, std::size_t count)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(uint64_t{crc} << 48)),
                                                 _mm_cvtsi64_si128(static_cast<long long>(zeros_factors[count])), 0x00);
    // A product of 32 bits: its last 16 stay, its first 16 are a register
    // carried on over two zero bytes.
    const uint32_t wide = static_cast<uint32_t>(_mm_extract_epi32(product, 3));
    return static_cast<uint16_t>((wide >> 16) ^ crc16_table[1][wide & 0xFF] ^ crc16_table[0][wide >> 8 & 0xFF]);
}
#endif

static uint16_t zeros_by(crc16_way way, uint16_t crc, std::size_t count)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (way != crc16_way::tables && count >= 1 && count < zeros_factors.size())
        return crc16_zeros_folded(crc, count);
#else
    (void)way;
#endif
    return crc16_zeros(crc, count);
}

static uint16_t update_zeroed_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size,
                                 std::size_t offset, std::size_t count)
{
    // The CRC is linear in the data: that of the data as it is, less the
    // share of the `count` bytes, which is their CRC from 0 carried on over
    // as many zeros as there are bytes after them. Over many bytes after
    // them, a pass over the bytes before, the zeros and the bytes after
    // costs less.
    const std::size_t after = size - offset - count;
    if (after > 64)
        return update_by(way, zeros_by(way, update_by(way, crc, data, offset), count), data + offset + count, after);
    // Up to two bytes are their own CRC register, carried on over zeros in
    // their place and after them.
    const uint16_t share = count == 2   ? zeros_by(way, load_le16(data + offset), 2 + after)
                           : count == 1 ? zeros_by(way, data[offset], 1 + after)
                                        : zeros_by(way, crc16_slices(0, data + offset, count), after);
    return static_cast<uint16_t>(update_by(way, crc, data, size) ^ share);
}

uint16_t crc16_update_zeroed(uint16_t crc, const uint8_t* data, std::size_t size, std::size_t offset, std::size_t count)
{
    return update_zeroed_by(fastest_way, crc, data, size, offset, count);
}

uint16_t crc16_update_zeroed_by(crc16_way way, uint16_t crc, const uint8_t* data, std::size_t size,
                                std::size_t offset, std::size_t count)
{
    return update_zeroed_by(crc16_way_available(way) ? way : crc16_way::tables, crc, data, size, offset, count);
}
