// Decodes the static-Huffman members of a level-0 archive from memory, over
// and over, and folds the CRC over each block as extraction does (or over
// each byte of it, by-bytes). Under
// callgrind, the difference between two runs of different repeat counts is
// the decoding's own cost (bench/static_huffman_bench.sh).
//
// usage: static_huffman_bench ARCHIVE [REPEATS] [blocks|by-bytes] [MEMBER]
//   MEMBER: the index of the one member to decode (from 0), else all
#include "archive/crc16.h"
#include "archive/header_format.h"
#include "decoder/static_huffman_decoder.h"
#include "tools/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// static_huffman_members cuts the archive into records, and main runs the chosen ones through a
// single decoder that is started anew for each member. The records point into the archive's bytes,
// so that vector must outlive them and must not be resized while they are in use. The exit status
// is 0 when no decoding failed, 1 when one did, and 2 when the arguments or the archive give
// nothing to decode.
struct member {
    const uint8_t* data;
    uint32_t packed_size;
    uint32_t original_size;
    uint16_t crc;
    static_huffman_method method;
};

static std::vector<member> static_huffman_members(const std::vector<uint8_t>& archive)
{
    std::vector<member> members;
    std::size_t at = 0;
    while (at < archive.size() && archive[at] != 0) {
        const uint8_t* header = archive.data() + at;
        // The size byte leaves out uncounted_bytes of the header, so with a size byte of 30 the
        // packed data starts at 30 + uncounted_bytes.
        std::size_t header_bytes = std::size_t(header[header_field::size]) + uncounted_bytes;
        if (at + header_bytes > archive.size())
            break;
        uint32_t packed = read_le(header + header_field::packed_size, 4);
        std::size_t name_length = header[header_field::name_length];
        auto method = static_huffman_method_named(
            std::string_view(reinterpret_cast<const char*>(header + header_field::method), method_length));
        // A member cut short ends the walk, and those found before it are kept.
        if (at + header_bytes + packed > archive.size())
            break;
        // Members of other methods are stepped over by their packed size. The CRC sits right
        // behind the name, so its offset moves with the name's length.
        if (method)
            members.push_back({header + header_bytes, packed, read_le(header + header_field::original_size, 4),
                               uint16_t(read_le(header + header_field::name + name_length, crc_length)), *method});
        at += header_bytes + packed;
    }
    return members;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: static_huffman_bench ARCHIVE [REPEATS] [blocks|by-bytes] [MEMBER]\n");
        return 2;
    }
    std::vector<uint8_t> archive;
    if (!read_whole_file(argv[1], archive)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    std::vector<member> members = static_huffman_members(archive);
    if (members.empty()) {
        std::fprintf(stderr, "%s: no -lh4- to -lh7- member at level 0\n", argv[1]);
        return 2;
    }
    if (argc > 4) {
        // The index counts only the static-Huffman members: with an -lh0- member first and an
        // -lh5- one second, 0 picks the -lh5- one.
        std::size_t index = std::strtoul(argv[4], nullptr, 10);
        if (index >= members.size()) {
            std::fprintf(stderr, "%s: no member %zu\n", argv[1], index);
            return 2;
        }
        members = {members[index]};
    }
    int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    bool by_bytes = argc > 3 && std::strcmp(argv[3], "by-bytes") == 0;
    // Default-initialised: the decoder fills what it reads.
    std::unique_ptr<static_huffman_decoder> decoder(new static_huffman_decoder);
    uint64_t total = 0;
    int failures = 0;
    for (int round = 0; round < repeats; ++round) {
        for (const member& m : members) {
            // The source is built again for each decoding, so every round reads from the member's
            // first byte.
            byte_source source = span_source({m.data, m.packed_size});
            static_huffman_start(*decoder, source, m.method, m.original_size);
            uint16_t crc = 0;
            uint64_t produced = 0;
            // A step that makes no bytes ends the loop, and only then is the decoder's result
            // asked for below.
            for (decode_step step; (step = static_huffman_produce(*decoder, decode_amount::block)).made > 0;
                 produced += step.made) {
                if (by_bytes) {
                    for (uint32_t i = 0; i < step.made; ++i)
                        crc = crc16_byte(crc, step.bytes[i]);
                } else {
                    crc = crc16_update(crc, step.bytes, step.made);
                }
            }
            total += produced;
            // Failures count decodings, not members: one bad member over 3 rounds adds 3.
            if (static_huffman_result(*decoder) != static_huffman_status::complete || crc != m.crc ||
                produced != m.original_size)
                ++failures;
        }
    }
    std::printf("%llu bytes decoded, %d failed\n", static_cast<unsigned long long>(total), failures);
    return failures == 0 ? 0 : 1;
}
