// Decodes the members of archives from memory, over and over, with the CRC
// folded over each block as extraction does, and prints each method's
// speed in MB/s (10^6 bytes of output per second, the best of five rounds
// of at least 0.2 s each): the rare methods beside -lh1- and -lh5- to -lh7-
// (bench/rare_decoder_bench.sh).
//
// usage: rare_decoder_bench ARCHIVE...
//   an ARCHIVE named as-lhx:PATH has its -lh7- members decoded as -lhx-
//   (an -lh7- stream is an -lhx- stream of the same bytes: its position
//   codes are a subset), for -lhx-'s speed per byte on members of any size
#include "archive/crc16.h"
#include "archive/header_levels.h"
#include "decoder/lh1_decoder.h"
#include "decoder/lh2_decoder.h"
#include "decoder/lh3_decoder.h"
#include "decoder/pmarc_decoder.h"
#include "decoder/static_huffman_decoder.h"
#include "tools/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct bench_member {
    std::string method;
    std::span<const uint8_t> data;
    uint64_t original_size;
    uint16_t crc;
};

// The members up to the closing 0 byte. Level-0 headers (the -pm ones among
// them, whose comment after the CRC is not data) have their data after the
// size byte's count + 2.
static std::vector<bench_member> members_of(const std::vector<uint8_t>& archive)
{
    std::vector<bench_member> members;
    std::size_t at = 0;
    while (at < archive.size() && archive[at] != 0) {
        std::span<const uint8_t> rest(archive.data() + at, archive.size() - at);
        header_extent extent = header_extent_of(rest);
        if (extent.state != header_state::complete || extent.length > rest.size())
            break;
        member_header header = parse_header(rest.first(std::size_t(extent.length)));
        uint64_t data_at = header.level == 0 ? uint64_t(rest[0]) + 2 : header.data_offset;
        if (data_at + uint64_t(header.packed_size) > rest.size())
            break;
        members.push_back({header.method_name, rest.subspan(std::size_t(data_at), std::size_t(header.packed_size)),
                           uint64_t(header.original_size), header.crc});
        at += std::size_t(data_at + uint64_t(header.packed_size));
    }
    return members;
}

// The decoders, made once and started anew for each member.
struct decoders {
    std::unique_ptr<lh1_decoder> lh1 = std::make_unique<lh1_decoder>();
    std::unique_ptr<static_huffman_decoder> static_huffman = std::make_unique<static_huffman_decoder>();
    std::unique_ptr<pmarc_decoder> pmarc = std::make_unique<pmarc_decoder>();
    std::unique_ptr<lh2_decoder> lh2 = std::make_unique<lh2_decoder>();
    std::unique_ptr<lh3_decoder> lh3 = std::make_unique<lh3_decoder>();
};

template <typename Decoder, typename Produce>
static uint16_t produce_all(Decoder& decoder, Produce produce, uint64_t& bytes)
{
    uint16_t crc = 0;
    for (decode_step step = produce(decoder, decode_amount::block); step.made != 0;
         step = produce(decoder, decode_amount::block)) {
        crc = crc16_update(crc, step.bytes, step.made);
        bytes += step.made;
    }
    return crc;
}

// One decoding of the member; false when its CRC is not the header's.
static bool decode_once(decoders& d, const bench_member& m, uint64_t& bytes)
{
    byte_source source = span_source(m.data);
    uint16_t crc = 0;
    if (m.method == "-lh1-") {
        lh1_start(*d.lh1, source, m.original_size, lh1_window_tail{});
        for (decode_step step = lh1_produce(*d.lh1, decode_amount::block); step.made != 0;
             step = lh1_produce(*d.lh1, decode_amount::block)) {
            crc = crc16_update(crc, step.bytes, step.made);
            bytes += step.made;
        }
    } else if (auto method = static_huffman_method_named(m.method)) {
        static_huffman_start(*d.static_huffman, source, *method, m.original_size);
        for (decode_step step = static_huffman_produce(*d.static_huffman, decode_amount::block); step.made != 0;
             step = static_huffman_produce(*d.static_huffman, decode_amount::block)) {
            crc = crc16_update(crc, step.bytes, step.made);
            bytes += step.made;
        }
    } else if (m.method == "-pm1-" || m.method == "-pm2-") {
        pmarc_start(*d.pmarc, source, m.method == "-pm1-" ? pmarc_method::pm1 : pmarc_method::pm2,
                    m.original_size);
        crc = produce_all(*d.pmarc, pmarc_produce, bytes);
    } else if (m.method == "-lh2-") {
        lh2_start(*d.lh2, source, m.original_size);
        crc = produce_all(*d.lh2, lh2_produce, bytes);
    } else if (m.method == "-lh3-") {
        lh3_start(*d.lh3, source, m.original_size);
        crc = produce_all(*d.lh3, lh3_produce, bytes);
    } else {
        return false;
    }
    return crc == m.crc;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rare_decoder_bench ARCHIVE...\n");
        return 2;
    }
    decoders d;
    std::printf("%-28s %-6s %9s %10s\n", "archive", "method", "bytes", "MB/s");
    for (int a = 1; a < argc; ++a) {
        const char* path = argv[a];
        bool as_lhx = std::strncmp(path, "as-lhx:", 7) == 0;
        if (as_lhx)
            path += 7;
        std::vector<uint8_t> archive;
        if (!read_whole_file(path, archive)) {
            std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
            return 2;
        }
        std::vector<bench_member> members = members_of(archive);
        if (as_lhx)
            for (bench_member& m : members)
                if (m.method == "-lh7-")
                    m.method = "-lhx-";
        if (members.empty())
            continue;
        double best = 0;
        uint64_t member_bytes = 0;
        for (const bench_member& m : members)
            member_bytes += m.original_size;
        for (int round = 0; round < 5; ++round) {
            auto start = std::chrono::steady_clock::now();
            uint64_t bytes = 0;
            double seconds = 0;
            do {
                for (const bench_member& m : members) {
                    if (!decode_once(d, m, bytes)) {
                        std::fprintf(stderr, "%s: %s member does not decode to its CRC\n", argv[a],
                                     m.method.c_str());
                        return 1;
                    }
                }
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } while (seconds < 0.2);
            best = std::max(best, double(bytes) / seconds / 1e6);
        }
        const char* name = std::strrchr(argv[a], '/');
        std::string shown = std::string(as_lhx ? "as -lhx-: " : "") + (name ? name + 1 : path);
        std::printf("%-28s %-6s %9llu %10.1f\n", shown.c_str(), members[0].method.c_str(),
                    static_cast<unsigned long long>(member_bytes), best);
    }
    return 0;
}
