/*
 * Takes level-0 archives apart by offset arithmetic over the header layout, and checks the built
 * program against plain files kept beside the archives. The member walk decompresses nothing: it
 * hands out the packed bytes with the stored size and CRC, for a caller to compare its own
 * decoding with. The extraction check works from outside instead, through the program's output,
 * error text, status and written files.
 */
#include "tests/support/fixture_members.h"

#include "archive/header_format.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <filesystem>

std::string fixture_path(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/lzh/" + name;
}

std::vector<level0_member> level0_members(const bytes& archive)
{
    std::vector<level0_member> members;
    std::size_t at = 0;
    while (at < archive.size() && archive[at] != 0) {
        // The size byte leaves uncounted_bytes of the header out, so they are added back to reach
        // the data.
        std::size_t header_bytes = std::size_t(archive[at]) + uncounted_bytes;
        if (at + header_bytes > archive.size()) {
            ADD_FAILURE() << "header cut short at " << at;
            break;
        }
        const uint8_t* header = archive.data() + at;
        level0_member member;
        member.method.assign(reinterpret_cast<const char*>(header + header_field::method), method_length);
        uint32_t packed = read_le(header + header_field::packed_size, 4);
        member.original_size = read_le(header + header_field::original_size, 4);
        std::size_t name_length = header[header_field::name_length];
        member.name.assign(reinterpret_cast<const char*>(header + header_field::name), name_length);
        // The CRC follows the name, so its place moves with the name's length: a name of 8 bytes
        // puts it 8 bytes past the name field's start.
        member.crc = uint16_t(read_le(header + header_field::name + name_length, crc_length));
        std::size_t data_at = at + header_bytes;
        if (data_at + packed > archive.size()) {
            ADD_FAILURE() << "data of " << member.name << " cut short";
            break;
        }
        member.data.assign(archive.begin() + long(data_at), archive.begin() + long(data_at + packed));
        members.push_back(std::move(member));
        at = data_at + packed;
    }
    return members;
}

bytes fixture_plain_file(const std::string& member_name)
{
    std::string path = member_name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return read_file(fixture_path(path));
}

void expect_fixture_extracts_and_types(const std::string& dir, const std::string& fixture)
{
    SCOPED_TRACE(fixture);
    const bytes text = fixture_plain_file("TEXT.TXT");
    const bytes binary = fixture_plain_file("BIN\\BINARY.BIN");
    write_file(dir + "/F.LZH", read_file(fixture_path(fixture)));
    run_result x = run_kavrel({"-x", "F"}, dir);
    EXPECT_EQ(x.out, announcement("TEXT.TXT", 120000) + announcement("BIN\\BINARY.BIN", 80000));
    EXPECT_EQ(x.err, directories_hint);
    EXPECT_EQ(x.status, 0);
    EXPECT_TRUE(read_file(dir + "/TEXT.TXT") == text);
    // Extraction is expected to drop the directory part, so BIN\BINARY.BIN lands directly in
    // `dir`, and the hint on standard error belongs to the result.
    EXPECT_TRUE(read_file(dir + "/BINARY.BIN") == binary);
    std::filesystem::remove(dir + "/TEXT.TXT");
    std::filesystem::remove(dir + "/BINARY.BIN");

    run_result p = run_kavrel({"-p", "F"}, dir);
    EXPECT_TRUE(to_bytes(p.out) == joined(text, binary));
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.status, 0);
    std::filesystem::remove(dir + "/F.LZH");
}
