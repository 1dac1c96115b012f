// The -lzs- and -lz5- decoders: the -lz5- ring's starting content, the
// independent archiver's members, hand-built streams that copy from every
// part of the starting rings and over what they write, and damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "archive/crc16.h"
#include "archive/header_format.h"
#include "archive/header_levels.h"
#include "decoder/lz_ring_decoder.h"
#include "tests/support/chunked_source.h"
#include "tests/support/fixture_members.h"
#include "tests/support/ring_stream.h"
#include "tests/support/scratch.h"
#include "tests/support/test_data.h"

namespace {

// The decoders by one name each, so that one template runs either.
void start(lzs_decoder& d, byte_source& s, uint32_t size) { lzs_start(d, s, size); }
void start(lz5_decoder& d, byte_source& s, uint32_t size) { lz5_start(d, s, size); }
decode_step produce(lzs_decoder& d, decode_amount amount) { return lzs_produce(d, amount); }
decode_step produce(lz5_decoder& d, decode_amount amount) { return lz5_produce(d, amount); }
uint64_t finish(const lzs_decoder& d) { return lzs_finish(d, 0); }
uint64_t finish(const lz5_decoder& d) { return lz5_finish(d, 0); }

// A block, or one byte: the decoder's largest step and its least.
template <typename Decoder>
uint32_t block(Decoder& d, const uint8_t** b)
{
    decode_step step = produce(d, decode_amount::block);
    *b = step.bytes;
    return step.made;
}

template <typename Decoder>
int16_t next(Decoder& d)
{
    decode_step step = produce(d, decode_amount::least);
    EXPECT_LE(step.made, 1u);
    return step.made == 0 ? -1 : step.bytes[0];
}

// Asked once the member is over: a step says why it makes nothing.
template <typename Decoder>
bool data_ended(Decoder& d)
{
    return produce(d, decode_amount::least).status == decode_status::data_ended;
}

struct decoded {
    bytes out;
    ring_decoder_state state = ring_decoder_state::decoding;
    uint64_t used = 0;   // input bytes taken
};

enum class pull { blocks, bytes, mixed };

// Everything the decoder yields for `data` with the given original size,
// pulled as asked (mixed: a block, a byte, a block ...); the calls after the
// end must yield nothing.
template <typename Decoder>
decoded decode(byte_source& source, uint32_t original_size, pull how)
{
    Decoder d;
    start(d, source, original_size);
    decoded result;
    for (bool by_block = how != pull::bytes;; by_block = how == pull::mixed ? !by_block : by_block) {
        if (by_block) {
            const uint8_t* b = nullptr;
            uint32_t n = block(d, &b);
            if (n == 0)
                break;
            EXPECT_LE(result.out.size() + n, original_size);
            result.out.insert(result.out.end(), b, b + n);
        } else {
            int16_t c = next(d);
            if (c < 0)
                break;
            EXPECT_LE(c, 255);
            result.out.push_back(uint8_t(c));
        }
        if (result.out.size() > original_size)
            break;
    }
    const uint8_t* b = nullptr;
    EXPECT_EQ(block(d, &b), 0u);
    EXPECT_EQ(next(d), -1);
    result.state = d.state;
    EXPECT_EQ(data_ended(d), d.state == ring_decoder_state::data_ended);
    result.used = finish(d);
    EXPECT_EQ(result.used, byte_source_position(source));
    return result;
}

template <typename Decoder>
decoded decode_span(const bytes& data, uint32_t original_size, pull how = pull::blocks)
{
    byte_source source = span_source(data);
    return decode<Decoder>(source, original_size, how);
}

bytes repeated(std::size_t count, uint8_t byte)
{
    return bytes(count, byte);
}

bytes text(const std::string& s)
{
    return bytes(s.begin(), s.end());
}

bytes operator+(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------
// The -lz5- ring's starting content, region by region, as its description
// gives it.

TEST(Lz5InitialRing, ThirteenCopiesOfEachValueInTurn)
{
    for (std::size_t at = 0; at < 3328; ++at)
        ASSERT_EQ(lz5_initial_ring[at], at / 13) << "offset " << at;
    EXPECT_EQ(lz5_initial_ring[12], 0x00);
    EXPECT_EQ(lz5_initial_ring[13], 0x01);
    EXPECT_EQ(lz5_initial_ring[3327], 0xFF);
}

TEST(Lz5InitialRing, EveryValueRising)
{
    for (unsigned value = 0; value < 256; ++value)
        ASSERT_EQ(lz5_initial_ring[3328 + value], value);
}

TEST(Lz5InitialRing, EveryValueFalling)
{
    for (unsigned value = 0; value < 256; ++value)
        ASSERT_EQ(lz5_initial_ring[3584 + value], 255 - value);
}

TEST(Lz5InitialRing, ZerosSpacesAndTheWrittenTailOfZeros)
{
    struct region {
        std::size_t first, end;
        uint8_t byte;
    };
    const region regions[] = {{3840, 3968, 0x00}, {3968, 4078, 0x20}, {4078, 4096, 0x00}};
    for (const region& r : regions) {
        for (std::size_t at = r.first; at < r.end; ++at)
            ASSERT_EQ(lz5_initial_ring[at], r.byte) << "offset " << at;
    }
    EXPECT_EQ(lz5_initial_ring.size(), 4096u);
}

// ---------------------------------------------------------------------------
// The independent archiver's members, found by their headers of levels 0, 1
// and 2.

struct fixture_case {
    const char* archive;
    const char* method;
};

// The members of an archive of any level, each header read as far as its
// first bytes say it reaches.
std::vector<level0_member> members_of_any_level(const bytes& archive)
{
    std::vector<level0_member> members;
    std::size_t at = 0;
    while (at < archive.size() && archive[at] != 0) {
        std::span<const uint8_t> rest(archive.data() + at, archive.size() - at);
        std::size_t have = std::min<std::size_t>(rest.size(), level_field::level + 1);
        header_extent extent = header_extent_of(rest.first(have));
        while (extent.state == header_state::need_more && extent.length > have && extent.length <= rest.size()) {
            have = std::size_t(extent.length);
            extent = header_extent_of(rest.first(have));
        }
        if (extent.state != header_state::complete || extent.length > rest.size()) {
            ADD_FAILURE() << "no whole header at " << at;
            break;
        }
        member_header h = parse_header(rest.first(std::size_t(extent.length)));
        if (h.data_offset + uint64_t(h.packed_size) > rest.size()) {
            ADD_FAILURE() << "data cut short at " << at;
            break;
        }
        level0_member m;
        m.name = h.name;
        m.method = h.method_name;
        m.original_size = uint32_t(h.original_size);
        m.crc = h.crc;
        m.data.assign(rest.begin() + long(h.data_offset), rest.begin() + long(h.data_offset + h.packed_size));
        members.push_back(m);
        at += std::size_t(h.data_offset + h.packed_size);
    }
    return members;
}

class FixtureArchive : public ::testing::TestWithParam<fixture_case> {};

template <typename Decoder>
void check_fixture_members(const fixture_case& c)
{
    bytes archive = read_file(fixture_path(c.archive));
    std::vector<level0_member> members = members_of_any_level(archive);
    ASSERT_EQ(members.size(), 2u);
    if (archive[header_field::level] == 0) {
        std::vector<level0_member> level0 = level0_members(archive);
        ASSERT_EQ(level0.size(), 2u);
        EXPECT_TRUE(level0[0].data == members[0].data && level0[1].data == members[1].data);
    }
    for (const level0_member& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.method, c.method);
        bytes plain = fixture_plain_file(m.name);
        ASSERT_EQ(plain.size(), m.original_size);
        for (pull how : {pull::blocks, pull::bytes, pull::mixed}) {
            decoded got = decode_span<Decoder>(m.data, m.original_size, how);
            EXPECT_EQ(got.state, ring_decoder_state::complete);
            EXPECT_TRUE(got.out == plain) << "pulled as " << int(how);
            EXPECT_EQ(crc16_update(0, got.out.data(), got.out.size()), m.crc);
            EXPECT_EQ(got.used, m.data.size()) << "the member ends where its data does";
        }
        // The data handed over in small pieces through the refill, and with
        // more bytes behind it, which are never taken.
        for (std::size_t chunk : {1u, 7u, 4096u}) {
            bytes with_more = joined(m.data, bytes(100, 0xFF));
            chunked_source input;
            chunked_source_start(input, with_more, chunk);
            decoded got = decode<Decoder>(input.source, m.original_size, pull::mixed);
            EXPECT_EQ(got.state, ring_decoder_state::complete);
            EXPECT_TRUE(got.out == plain) << "chunks of " << chunk;
            EXPECT_EQ(got.used, m.data.size());
        }
    }
}

TEST_P(FixtureArchive, EveryMemberDecodesToItsPlainFile)
{
    const fixture_case& c = GetParam();
    if (std::string(c.method) == "-lzs-")
        check_fixture_members<lzs_decoder>(c);
    else
        check_fixture_members<lz5_decoder>(c);
}

INSTANTIATE_TEST_SUITE_P(IndependentArchiver, FixtureArchive,
                         ::testing::Values(fixture_case{"s-0.lzh", "-lzs-"}, fixture_case{"z-0.lzh", "-lz5-"},
                                           fixture_case{"z-1.lzh", "-lz5-"}, fixture_case{"z-2.lzh", "-lz5-"}),
                         [](const auto& info) {
                             std::string name = info.param.archive;
                             return name.substr(0, 1) + "_level" + name.substr(2, 1);
                         });

// Two members decoded at once, a block of one and then a byte of the other,
// come out as each does alone.
TEST(FixtureArchive, TwoDecodersRunAtOnce)
{
    std::vector<level0_member> members = level0_members(read_file(fixture_path("z-0.lzh")));
    ASSERT_EQ(members.size(), 2u);
    byte_source sources[2];
    lz5_decoder decoders[2];
    bytes out[2];
    for (int i = 0; i < 2; ++i) {
        sources[i] = span_source(members[i].data);
        lz5_start(decoders[i], sources[i], members[i].original_size);
    }
    for (bool going = true; going;) {
        going = false;
        const uint8_t* b;
        if (uint32_t n = block(decoders[0], &b); n > 0) {
            out[0].insert(out[0].end(), b, b + n);
            going = true;
        }
        if (int16_t c = next(decoders[1]); c >= 0) {
            out[1].push_back(uint8_t(c));
            going = true;
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(decoders[i].state, ring_decoder_state::complete);
        EXPECT_TRUE(out[i] == fixture_plain_file(members[i].name)) << members[i].name;
    }
}

// ---------------------------------------------------------------------------
// Hand-built -lz5- streams: copies from every region of the starting ring.

// A hand-built stream and the bytes its description says it decodes to.
template <typename Stream>
struct stream_case {
    const char* what;
    Stream stream;
    bytes expected;
};
using lz5_case = stream_case<lz5_stream>;

std::vector<lz5_case> lz5_cases()
{
    std::vector<lz5_case> cases;
    // 18 bytes from offset 0: the 13 zeros and then the first 5 ones.
    cases.push_back({"repeated values", lz5_stream{}.copy(0, 18), repeated(13, 0x00) + repeated(5, 0x01)});
    // From within the run of 'A' (0x41 * 13 = 845): the rest of it and the Bs.
    cases.push_back({"repeated, mid-run", lz5_stream{}.copy(0x41 * 13 + 10, 5), text("AAABB")});
    cases.push_back({"rising", lz5_stream{}.copy(3328 + 'a', 18), text("abcdefghijklmnopqr")});
    // The rising values run straight into the falling ones.
    cases.push_back({"rising into falling", lz5_stream{}.copy(3328 + 0xFE, 4), bytes{0xFE, 0xFF, 0xFF, 0xFE}});
    cases.push_back({"falling", lz5_stream{}.copy(3584 + (255 - 'z'), 6), text("zyxwvu")});
    cases.push_back({"falling into zeros", lz5_stream{}.copy(3584 + 254, 4), bytes{0x01, 0x00, 0x00, 0x00}});
    cases.push_back({"zeros", lz5_stream{}.literal('<').copy(3840, 18).literal('>'),
                     text("<") + repeated(18, 0x00) + text(">")});
    cases.push_back({"zeros into spaces", lz5_stream{}.copy(3966, 5), bytes{0, 0, ' ', ' ', ' '}});
    cases.push_back({"spaces", lz5_stream{}.copy(3968, 18).copy(4060, 18), repeated(36, ' ')});
    // The spaces' last two, then the tail: the copy's own first bytes have
    // already replaced the tail's zeros it reaches.
    cases.push_back({"spaces into the written tail", lz5_stream{}.copy(4076, 5), repeated(5, ' ')});
    // The tail's zeros not yet overwritten, then round the ring's end into
    // the first run.
    cases.push_back({"tail round the ring's end", lz5_stream{}.literals("xy").copy(4090, 18),
                     text("xy") + repeated(6 + 12, 0x00)});
    cases.push_back({"tail round the end into the ones", lz5_stream{}.copy(4093, 18),
                     repeated(3 + 13, 0x00) + repeated(2, 0x01)});
    return cases;
}

TEST(Lz5Ring, CopiesFromEveryRegionOfTheStartingRing)
{
    for (lz5_case& c : lz5_cases()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.expected.size(), c.stream.output);
        decoded got = decode_span<lz5_decoder>(c.stream.data, uint32_t(c.expected.size()));
        EXPECT_EQ(got.state, ring_decoder_state::complete);
        EXPECT_EQ(got.out, c.expected);
        EXPECT_EQ(got.used, c.stream.data.size());
    }
}

// Copies whose position lies just behind the write position read the bytes
// they have just written, and the write position goes round the ring.
TEST(Lz5Ring, CopiesOverlapWhatTheyWrite)
{
    lz5_case cases[] = {
        // Written at 4078: a copy from there repeats it.
        {"one byte repeated", lz5_stream{}.literal('x').copy(4078, 5), text("xxxxxx")},
        {"two bytes repeated", lz5_stream{}.literals("ab").copy(4078, 7), text("ababababa")},
        // A copy from its own write position reads each byte before it is
        // replaced by itself: the starting zeros.
        {"from the write position", lz5_stream{}.copy(4078, 3), repeated(3, 0x00)},
        // 18 literals fill the ring up to its end; the next bytes go to
        // offset 0 and replace the first zeros, which a copy then reads back.
        {"round the ring's end",
         lz5_stream{}.literals("ABCDEFGHIJKLMNOPQR").literals("st").copy(0, 5).copy(4078, 3),
         text("ABCDEFGHIJKLMNOPQR") + text("st") + text("ststs") + text("ABC")},
    };
    for (lz5_case& c : cases) {
        SCOPED_TRACE(c.what);
        decoded got = decode_span<lz5_decoder>(c.stream.data, uint32_t(c.expected.size()));
        EXPECT_EQ(got.state, ring_decoder_state::complete);
        EXPECT_EQ(got.out, c.expected);
    }
}

// ---------------------------------------------------------------------------
// Hand-built -lzs- streams over a ring of spaces.

TEST(LzsRing, CopiesFromTheSpacesAndOverWhatTheyWrite)
{
    stream_case<lzs_stream> cases[] = {
        {"spaces at the start", lzs_stream{}.copy(0, 17), repeated(17, ' ')},
        {"spaces at the ring's end", lzs_stream{}.literal('[').copy(2047, 2).literal(']'), text("[  ]")},
        {"spaces far from the writes", lzs_stream{}.literals("ab").copy(1000, 17).literals("cd"),
         text("ab") + repeated(17, ' ') + text("cd")},
        // Written at 2031 on: copies from there repeat what they write.
        {"one byte repeated", lzs_stream{}.literal('x').copy(2031, 9), text("xxxxxxxxxx")},
        {"three bytes repeated", lzs_stream{}.literals("abc").copy(2031, 7), text("abc") + text("abcabca")},
        {"from the write position", lzs_stream{}.literal('y').copy(2032, 3), text("y   ")},
        // 17 bytes reach the ring's end; the next land at 0 and are read back,
        // and a copy from 2047 wraps to them.
        {"round the ring's end",
         lzs_stream{}.literals("0123456789abcdefg").literals("HI").copy(0, 2).copy(2047, 4),
         text("0123456789abcdefg") + text("HI") + text("HI") + text("gHIH")},
        {"every literal value", lzs_stream{}.literal(0x00).literal(0xFF).literal(0x80).literal(0x7F),
         bytes{0x00, 0xFF, 0x80, 0x7F}},
        {"the longest copy at the highest position", lzs_stream{}.copy(2047, 17).literal('z'),
         repeated(17, ' ') + text("z")},
    };
    for (stream_case<lzs_stream>& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.expected.size(), c.stream.output);
        std::size_t bits = c.stream.bits;
        bytes data = c.stream.finish();
        decoded got = decode_span<lzs_decoder>(data, uint32_t(c.expected.size()));
        EXPECT_EQ(got.state, ring_decoder_state::complete);
        EXPECT_EQ(got.out, c.expected);
        EXPECT_EQ(got.used, (bits + 7) / 8) << "the byte holding the last bit is the last taken";
    }
}

// ---------------------------------------------------------------------------
// Random streams against the rings as their description puts them: a
// vector, positions taken modulo its size, one byte at a time.

struct plain_ring {
    bytes ring;
    std::size_t write;
    bytes out;

    void put(uint8_t byte)
    {
        out.push_back(byte);
        ring[write] = byte;
        write = (write + 1) % ring.size();
    }
    void copy(std::size_t position, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            put(ring[(position + i) % ring.size()]);
    }
};

// Items drawn from the seed: literals, and copies from anywhere in the ring,
// near the write position more often than not.
template <typename Stream>
bytes random_stream(uint32_t seed, std::size_t items, plain_ring& model, Stream& stream, unsigned min_copy,
                    unsigned max_copy)
{
    bytes choices = random_bytes(items * 4, seed);
    for (std::size_t i = 0; i < items; ++i) {
        const uint8_t* r = &choices[i * 4];
        if (r[0] < 100) {
            stream.literal(r[1]);
            model.put(r[1]);
            continue;
        }
        std::size_t size = model.ring.size();
        std::size_t position = r[0] < 200 ? (model.write + size - 1 - r[1] % 40) % size : (r[1] | r[2] << 8) % size;
        unsigned count = min_copy + r[3] % (max_copy - min_copy + 1);
        stream.copy(unsigned(position), count);
        model.copy(position, count);
    }
    return model.out;
}

TEST(RingDecoders, RandomStreamsMatchTheRingModelHoweverPulled)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::size_t items = 200 + seed * 700;
        {
            plain_ring model{bytes(lz5_initial_ring.begin(), lz5_initial_ring.end()), lz5_start_position, {}};
            lz5_stream stream;
            bytes expected = random_stream(seed, items, model, stream, 3, 18);
            for (pull how : {pull::blocks, pull::bytes, pull::mixed}) {
                decoded got = decode_span<lz5_decoder>(stream.data, uint32_t(expected.size()), how);
                EXPECT_EQ(got.state, ring_decoder_state::complete);
                EXPECT_TRUE(got.out == expected) << "-lz5- pulled as " << int(how);
            }
            chunked_source input;
            chunked_source_start(input, stream.data, 3);
            EXPECT_TRUE(decode<lz5_decoder>(input.source, uint32_t(expected.size()), pull::blocks).out == expected);
        }
        {
            plain_ring model{bytes(lzs_ring_size, ' '), lzs_start_position, {}};
            lzs_stream stream;
            bytes expected = random_stream(seed, items, model, stream, 2, 17);
            bytes data = stream.finish();
            for (pull how : {pull::blocks, pull::bytes, pull::mixed}) {
                decoded got = decode_span<lzs_decoder>(data, uint32_t(expected.size()), how);
                EXPECT_EQ(got.state, ring_decoder_state::complete);
                EXPECT_TRUE(got.out == expected) << "-lzs- pulled as " << int(how);
            }
            chunked_source input;
            chunked_source_start(input, data, 5);
            EXPECT_TRUE(decode<lzs_decoder>(input.source, uint32_t(expected.size()), pull::blocks).out == expected);
        }
    }
}

// Runs coded as copies of the byte just written, some far longer than one
// copy, across the ring's end more than once.
TEST(RingDecoders, RunsCodedAsCopiesOfTheLastByte)
{
    bytes content;
    bytes lengths = random_bytes(300, 9);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        content.insert(content.end(), 1 + lengths[i] % 60, uint8_t(i * 37));
    auto lz5 = ring_stream_of_runs<lz5_stream>(content, lz5_start_position, lz5_ring_size, lz5_min_copy, 18);
    EXPECT_LT(lz5.data.size(), content.size() / 4);
    EXPECT_TRUE(decode_span<lz5_decoder>(lz5.data, uint32_t(content.size())).out == content);
    auto lzs = ring_stream_of_runs<lzs_stream>(content, lzs_start_position, lzs_ring_size, lzs_min_copy, 17);
    bytes data = lzs.finish();
    EXPECT_LT(data.size(), content.size() / 4);
    EXPECT_TRUE(decode_span<lzs_decoder>(data, uint32_t(content.size())).out == content);
}

// ---------------------------------------------------------------------------
// Damage and the original size.

// Cut after every byte, the stream yields the output of the items wholly
// inside the cut and stops there, not complete.
template <typename Decoder>
void check_every_cut(const bytes& data, const std::vector<ring_item_end>& ends, std::size_t input_units_per_byte)
{
    std::size_t full = ends.back().output;
    for (std::size_t cut = 0; cut < data.size(); ++cut) {
        std::size_t whole = 0;
        for (const ring_item_end& e : ends) {
            if (e.input <= cut * input_units_per_byte)
                whole = e.output;
        }
        bytes part(data.begin(), data.begin() + long(cut));
        for (pull how : {pull::blocks, pull::bytes}) {
            decoded got = decode_span<Decoder>(part, uint32_t(full), how);
            ASSERT_EQ(got.state, ring_decoder_state::data_ended) << "cut at " << cut;
            ASSERT_EQ(got.out.size(), whole) << "cut at " << cut;
            EXPECT_EQ(got.used, cut);
        }
    }
}

TEST(RingDecoders, DataThatRunsOutEndsAfterTheLastWholeItem)
{
    lzs_stream lzs;
    lzs.literals("head").copy(2031, 17).literal('!').copy(5, 2).literals("tail");
    std::vector<ring_item_end> lzs_ends = lzs.ends;
    bytes lzs_data = lzs.finish();
    check_every_cut<lzs_decoder>(lzs_data, lzs_ends, 8);

    lz5_stream lz5;
    lz5.literals("head").copy(4078, 18).literal('!').copy(3328, 3).literals("tail-end");
    check_every_cut<lz5_decoder>(lz5.data, lz5.ends, 1);
}

// A stream that ends cleanly, but before the original size: a flag byte or
// padding bits are all that is left, and the member is not complete.
TEST(RingDecoders, AnOriginalSizeBeyondTheStreamIsDataEnded)
{
    lz5_stream lz5;
    lz5.literals("12345678");   // a whole flag byte used up
    decoded got5 = decode_span<lz5_decoder>(lz5.data, 9);
    EXPECT_EQ(got5.state, ring_decoder_state::data_ended);
    EXPECT_EQ(got5.out, text("12345678"));

    lzs_stream lzs;
    lzs.literals("abc");   // 27 bits: 5 zero bits of padding look like a copy's start
    bytes data = lzs.finish();
    decoded gots = decode_span<lzs_decoder>(data, 4);
    EXPECT_EQ(gots.state, ring_decoder_state::data_ended);
    EXPECT_EQ(gots.out, text("abc"));
}

// An original size that ends inside a copy stops it there; nothing after it
// is read.
TEST(RingDecoders, ACopyPastTheOriginalSizeStopsAtIt)
{
    // "ab", the longest copy repeating it, and a literal after the copy.
    auto expected = [](std::size_t copied) {
        bytes out = text("ab");
        for (std::size_t i = 0; i < copied; ++i)
            out.push_back(out[i]);
        out.push_back('!');
        return out;
    };
    bytes full5 = expected(18);
    bytes fulls = expected(17);
    for (uint32_t size = 1; size <= full5.size(); ++size) {
        SCOPED_TRACE(size);
        lz5_stream lz5;
        lz5.literals("ab").copy(4078, 18).literal('!');
        decoded got = decode_span<lz5_decoder>(lz5.data, size);
        EXPECT_EQ(got.state, ring_decoder_state::complete);
        EXPECT_EQ(got.out, bytes(full5.begin(), full5.begin() + size));
        // The flag byte, then a byte per literal and two for the copy.
        EXPECT_EQ(got.used, size <= 2 ? 1 + size : size < full5.size() ? 5u : 6u);

        if (size > fulls.size())
            continue;
        lzs_stream lzs;
        lzs.literals("ab").copy(2031, 17).literal('!');
        bytes data = lzs.finish();
        decoded gots = decode_span<lzs_decoder>(data, size);
        EXPECT_EQ(gots.state, ring_decoder_state::complete);
        EXPECT_EQ(gots.out, bytes(fulls.begin(), fulls.begin() + size));
        // Literals of 9 bits and a copy of 16: up to the byte of the last bit.
        std::size_t bits = size <= 2 ? 9 * size : size < fulls.size() ? 34 : 43;
        EXPECT_EQ(gots.used, (bits + 7) / 8);
    }
}

TEST(RingDecoders, AnOriginalSizeOfZeroYieldsNothingAndReadsNothing)
{
    bytes data = {0xFF, 'a', 'b'};
    decoded got5 = decode_span<lz5_decoder>(data, 0);
    EXPECT_EQ(got5.state, ring_decoder_state::complete);
    EXPECT_TRUE(got5.out.empty());
    EXPECT_EQ(got5.used, 0u);
    decoded gots = decode_span<lzs_decoder>(data, 0);
    EXPECT_EQ(gots.state, ring_decoder_state::complete);
    EXPECT_TRUE(gots.out.empty());
    EXPECT_EQ(gots.used, 0u);
}

// A decoder started again holds nothing of its last member: the ring is
// back as at the start.
TEST(RingDecoders, EachMemberStartsWithTheStartingRing)
{
    lz5_stream writes;
    writes.literals("WXYZ");
    lz5_stream reads;
    reads.copy(4078, 4);
    lz5_decoder d;
    byte_source first = span_source(writes.data);
    lz5_start(d, first, 4);
    while (next(d) >= 0) {
    }
    byte_source second = span_source(reads.data);
    lz5_start(d, second, 4);
    bytes out;
    for (int16_t c; (c = next(d)) >= 0;)
        out.push_back(uint8_t(c));
    EXPECT_EQ(out, repeated(4, 0x00));

    lzs_stream lzs_writes;
    lzs_writes.literals("WXYZ");
    bytes w = lzs_writes.finish();
    lzs_stream lzs_reads;
    lzs_reads.copy(2031, 4);
    bytes r = lzs_reads.finish();
    lzs_decoder s;
    byte_source sw = span_source(w);
    lzs_start(s, sw, 4);
    while (next(s) >= 0) {
    }
    byte_source sr = span_source(r);
    lzs_start(s, sr, 4);
    out.clear();
    for (int16_t c; (c = next(s)) >= 0;)
        out.push_back(uint8_t(c));
    EXPECT_EQ(out, repeated(4, ' '));
}

}   // namespace
