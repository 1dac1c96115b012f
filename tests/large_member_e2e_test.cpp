// kavrel on archives whose member is 4 GiB and more (its sizes in extension
// 0x42 of a level-2 header): sparse files, so that the member's zeros take
// no room on disk. The member's own bytes stand at its start or its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/crc16.h"
#include "tests/support/pcx_pictures.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"

namespace {

constexpr uint64_t four_gib = uint64_t(1) << 32;

bytes le64(uint64_t value)
{
    bytes out;
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

// An archive of one stored member of `size` bytes: `head` at its start,
// `tail` at its end, zeros (holes in the file) between, then the closing 0
// byte. The header's CRC is `crc`; its 4-byte sizes hold the low 32 bits.
void write_sparse_archive(const std::string& path, uint64_t size, const bytes& head, const bytes& tail,
                          uint16_t crc, const std::string& name)
{
    raw_member m;
    m.level = 2;
    m.name = name;
    m.packed_size = m.original_size = int64_t(size & 0xFFFFFFFF);
    m.crc = crc;
    m.extensions = {{0x42, joined(le64(size), le64(size)), std::nullopt}};
    m.data = head;
    bytes header = raw_member_bytes(m);
    write_file(path, header);
    int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    off_t data_start = off_t(header.size() - head.size());
    off_t tail_at = data_start + off_t(size) - off_t(tail.size());
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), tail_at), ssize_t(tail.size()));
    uint8_t end = 0;
    ASSERT_EQ(::pwrite(fd, &end, 1, data_start + off_t(size)), 1);
    ::close(fd);
}

// -p types the whole member: 4 GiB of zeros, then its last bytes, under a
// CRC that only the whole member gives (zeros leave a CRC of 0 as it is).
TEST(LargeMemberE2e, TypesAStoredMemberPastFourGib)
{
    std::string dir = make_scratch_dir();
    bytes tail = to_bytes("the last bytes, past 4 GiB\r\n");
    uint64_t size = four_gib + tail.size();
    write_sparse_archive(dir + "/BIG.LZH", size, {}, tail, crc16_update(0, tail.data(), tail.size()),
                         "BIG.DAT");
    run_options options;
    options.time_limit_s = 120;
    run_result r = run_program(
        "/bin/bash", {"-c", "set -o pipefail; \"$0\" -p BIG.LZH | tail -c 64", KAVREL_BINARY}, dir, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string typed = r.out.substr(r.out.size() > tail.size() ? r.out.size() - tail.size() : 0);
    EXPECT_EQ(typed, std::string(tail.begin(), tail.end()));
    EXPECT_EQ(r.out.size(), 64u) << "nothing after the member's bytes";
    std::filesystem::remove_all(dir);
}

// A PCX picture at the start of a member of 4 GiB and 64 bytes shows as the
// same picture alone, with the same -h status: the viewer takes the size
// whole, not its low 32 bits (64, which would cut the picture's header).
TEST(LargeMemberE2e, ShowsAPictureAtTheStartOfAMemberPastFourGib)
{
    std::string dir = make_scratch_dir();
    pcx_fields fields;
    fields.x_max = 319;
    fields.y_max = 199;
    fields.planes = 4;
    fields.line_bytes = 40;
    std::vector<bytes> lines;
    for (int y = 0; y < 200; ++y)
        for (int plane = 0; plane < 4; ++plane) {
            bytes line(40);
            for (int x = 0; x < 40; ++x)
                line[x] = uint8_t((x * 3 + y / 8) % 5 == plane ? 0xF0 : (y + x) % 7 == 0 ? 0x3C : 0x00);
            lines.push_back(line);
        }
    bytes picture = joined(pcx_header_bytes(fields), pcx_run_code(lines));
    raw_member small;
    small.name = "PICTURE.PCX";
    small.data = picture;
    write_file(dir + "/SMALL.LZH", raw_archive({small}));
    write_sparse_archive(dir + "/BIG.LZH", four_gib + 64, picture, {}, 0, "PICTURE.PCX");

    std::vector<bytes> pngs;
    std::vector<int> statuses;
    for (const char* archive : {"SMALL.LZH", "BIG.LZH"}) {
        std::string png_dir = dir + "/png-" + archive;
        std::filesystem::create_directory(png_dir);
        run_options options;
        options.environment = {"KAVREL_SCREEN=png:" + png_dir};
        run_result r = run_program(KAVREL_BINARY, {"-h", archive}, dir, options);
        EXPECT_EQ(r.err, "") << archive;
        statuses.push_back(r.status);
        std::vector<std::string> files = directory_entries(png_dir);
        ASSERT_EQ(files.size(), 1u) << archive;
        pngs.push_back(read_file(png_dir + "/" + files[0]));
    }
    EXPECT_EQ(statuses[0], 13);   // 320 x 200, 16 colours
    EXPECT_EQ(statuses[1], statuses[0]);
    EXPECT_TRUE(pngs[1] == pngs[0]) << "the same picture";
    std::filesystem::remove_all(dir);
}

}   // namespace
