// Golden results of the member decoder. The decoder and the packer share the
// adaptive Huffman model, so round trips alone cannot catch a fault in it.
// tests/golden/decoder_vectors.txt holds the results of a separate Python
// decoder (tools/reference_decoder.py) that shares no code with either: for
// each member its input recipe, the hash of its output, its first bytes and
// where it leaves the stream. This program rebuilds every input and decodes
// the members one after another in file order, since the window's last 60
// bytes carry over from member to member and the first member finds zero
// bytes there, after a reset.
//
// Regenerate the vectors with
//   python3 tools/reference_decoder.py --golden > tests/golden/decoder_vectors.txt
// If the golden results change, confirm that the change was intentional.

#include "decoder/member_decoder.h"
#include "tests/support/decoder_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line of the golden file; the field meanings are in its header.
struct golden_member {
    int line_number = 0;
    std::string source;      // "xorshift32", "fill" or "bytes"
    std::string parameter;   // seed, fill byte or the input itself, in hex
    uint32_t input_bytes = 0;
    uint32_t original_size = 0;
    int16_t stored = 0;
    uint64_t hash = 0;
    std::string first_hex;   // first 16 output bytes, "-" for none
    int16_t ended = 0;       // the input ended before the size was produced
    long taken = 0;          // where the member leaves the stream
};

std::vector<golden_member> read_golden(const std::string& path)
{
    std::vector<golden_member> members;
    std::ifstream file(path);
    std::string line;
    int line_number = 0;
    while (std::getline(file, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        golden_member m;
        m.line_number = line_number;
        std::string hash_hex;
        fields >> m.source >> m.parameter >> m.input_bytes >> m.original_size >> m.stored >> hash_hex >>
            m.first_hex >> m.ended >> m.taken;
        EXPECT_FALSE(fields.fail()) << path << ":" << line_number << ": malformed line";
        m.hash = std::stoull(hash_hex, nullptr, 16);
        members.push_back(m);
    }
    return members;
}

// Each byte is the low 8 bits of the next xorshift32 state; the 32-bit
// unsigned state makes the left shifts drop their top bits.
std::vector<uint8_t> xorshift32_bytes(uint32_t seed, uint32_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

std::vector<uint8_t> hex_bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<uint8_t> member_input(const golden_member& m)
{
    if (m.source == "xorshift32")
        return xorshift32_bytes(static_cast<uint32_t>(std::stoul(m.parameter, nullptr, 16)), m.input_bytes);
    if (m.source == "fill")
        return std::vector<uint8_t>(m.input_bytes,
                                    static_cast<uint8_t>(std::stoul(m.parameter, nullptr, 16)));
    if (m.source == "bytes")
        return hex_bytes(m.parameter);
    ADD_FAILURE() << "line " << m.line_number << ": unknown input source " << m.source;
    return {};
}

uint64_t fnv1a64(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xcbf29ce484222325u;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3u;
    }
    return h;
}

std::string first_bytes_hex(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "-";
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// The member's bytes until the decoder reports the end; one call more than
// the original size at most, so a decoder that never ends still stops here.
std::vector<uint8_t> decode_all(memory_member& member, uint32_t original_size)
{
    std::vector<uint8_t> out;
    for (uint64_t calls = 0; calls <= original_size; ++calls) {
        int16_t c = member.next();
        if (c < 0)
            break;
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

// The member's bytes a block at a time, as extraction and typing take them;
// bounded like decode_all.
std::vector<uint8_t> decode_blocks(memory_member& member, uint32_t original_size)
{
    std::vector<uint8_t> out;
    const uint8_t* block;
    for (uint32_t n; out.size() <= original_size && (n = member.block(&block)) > 0;)
        out.insert(out.end(), block, block + n);
    return out;
}

// How the members of the run are read: all byte by byte (the viewer), all a
// block at a time (extraction), or by turns, so that each way takes over the
// window the other left.
enum class reading { bytes, blocks, by_turns };

void check_members_in_order(reading way)
{
    const std::string path = std::string(KAVREL_SOURCE_DIR) + "/tests/golden/decoder_vectors.txt";
    const std::vector<golden_member> members = read_golden(path);
    ASSERT_FALSE(members.empty()) << "no vectors in " << path;

    decoder_carry carry;   // as at program start
    for (const golden_member& m : members) {
        SCOPED_TRACE("line " + std::to_string(m.line_number) + ": " + m.source + " " +
                     m.parameter.substr(0, 16) + " input " + std::to_string(m.input_bytes) + " size " +
                     std::to_string(m.original_size) + " stored " + std::to_string(m.stored));
        const std::vector<uint8_t> input = member_input(m);
        ASSERT_EQ(input.size(), m.input_bytes);
        memory_member member(input);
        const bool started = member.start(m.original_size, m.stored != 0, carry);
        std::vector<uint8_t> out;
        bool by_blocks = way == reading::blocks || (way == reading::by_turns && m.line_number % 2 == 0);
        if (m.original_size == 0) {
            EXPECT_FALSE(started);   // a member of size 0 is refused
        } else {
            EXPECT_TRUE(started);
            out = by_blocks ? decode_blocks(member, m.original_size) : decode_all(member, m.original_size);
            if (m.ended)
                EXPECT_LT(out.size(), m.original_size);
            else
                EXPECT_EQ(out.size(), m.original_size);
            EXPECT_EQ(member.data_ended() ? 1 : 0, m.ended);
            EXPECT_EQ(member.next(), -1);   // the end stays the end
        }
        EXPECT_EQ(first_bytes_hex(out), m.first_hex);
        EXPECT_EQ(fnv1a64(out), m.hash)
            << std::hex << "decoded hash " << fnv1a64(out) << ", golden " << m.hash;
        const member_decode_end& end = member.finish();
        decoder_carry_apply(carry, end);
        EXPECT_EQ(long(end.stream_position), m.taken);
    }
}

TEST(GoldenDecoder, MembersDecodedInOrderMatchTheReference)
{
    check_members_in_order(reading::bytes);
}

TEST(GoldenDecoder, MembersDecodedByBlocksMatchTheReference)
{
    check_members_in_order(reading::blocks);
}

TEST(GoldenDecoder, MembersDecodedByTurnsMatchTheReference)
{
    check_members_in_order(reading::by_turns);
}

}   // namespace
