// The PNG files of KAVREL_SCREEN=png:DIR as the built kavrel writes them
// into a directory where other people can plant files: a link at a
// picture's name is replaced and never written through, a file there is
// replaced only by a whole picture, a picture that cannot be written fails
// its member, and a list that is wrong creates nothing. A picture stored as
// a Mac member shows from its data fork.
#include "tests/support/png_file.h"
#include "tests/support/raw_member.h"
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"
#include "tools/bload_image.h"
#include "encoder/packer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A mode 19 screen (the offset's low byte is the mode plus one) in diagonal
// stripes, so that its PNG file is some kilobytes.
pack_source stripes(const std::string& name)
{
    std::vector<uint8_t> pixels(320 * 200);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i % 320 + i / 320) / 8);
    return {name, bload_image(0xA000, 0x14, static_cast<uint16_t>(pixels.size()), pixels)};
}

const bytes old_content = to_bytes("the file that was here\n");

class PngFiles : public scratch_dir_test {
protected:
    void SetUp() override
    {
        archive("PICS.LZH", pack_archive({stripes("A.BLD"), stripes("B.BLD")}));
        std::filesystem::create_directory(path("out"));
    }

    run_result kavrel_with(const std::vector<std::string>& args, const std::string& screens = "png:out",
                           long long file_size_limit = -1)
    {
        run_options options;
        options.environment = {"KAVREL_SCREEN=" + screens};
        options.file_size_limit = file_size_limit;
        return run_program(KAVREL_BINARY, args, dir, options);
    }

    std::vector<std::string> entries(const std::string& directory) const
    {
        return directory_entries(path(directory));
    }

    // A regular file of its own (not a link, no other name) holding a picture.
    void expect_picture_file(const std::string& name) const
    {
        struct stat st {};
        ASSERT_EQ(lstat(path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is no regular file";
        EXPECT_EQ(st.st_nlink, 1u) << name;
        rgb_image image;
        ASSERT_TRUE(read_png(path(name), image)) << name;
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 200u);
    }
};

}   // namespace

TEST_F(PngFiles, ALinkAtThePicturesNameIsReplacedNeverWrittenThrough)
{
    struct link_case {
        const char* kind;
        bool hard;
        bool target_exists;
    };
    const link_case cases[] = {
        {"a symbolic link to a file", false, true},
        {"a dangling symbolic link", false, false},
        {"a hard link", true, true},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(path("out"));
        std::filesystem::remove(path("victim"));
        std::filesystem::create_directory(path("out"));
        if (c.target_exists)
            write_file(path("victim"), old_content);
        if (c.hard)
            ASSERT_EQ(link(path("victim").c_str(), path("out/001-A.BLD.png").c_str()), 0);
        else
            ASSERT_EQ(symlink("../victim", path("out/001-A.BLD.png").c_str()), 0);

        run_result r = kavrel_with({"-s", "PICS.LZH"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_picture_file("out/001-A.BLD.png");
        expect_picture_file("out/002-B.BLD.png");
        EXPECT_EQ(entries("out"), (std::vector<std::string>{"001-A.BLD.png", "002-B.BLD.png"}));
        if (c.target_exists)
            EXPECT_EQ(read_file(path("victim")), old_content) << "written through the link";
        else
            EXPECT_FALSE(file_exists(path("victim"))) << "the link's target was created";
    }
}

// A full disk (here the file size limit) stops the picture: the file that
// was at its name stays whole, no temporary is left, the member fails, and
// the run goes on with the next picture's file (which fails the same way).
TEST_F(PngFiles, AFullDiskLeavesTheOldFileAndNoTemporary)
{
    write_file(path("out/001-A.BLD.png"), old_content);
    run_result r = kavrel_with({"-s", "PICS.LZH"}, "png:out", 1000);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    for (const char* name : {"out/001-A.BLD.png", "out/002-B.BLD.png"}) {
        std::string line = "kavrel: cannot write " + std::string(name) + ": ";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    }
    EXPECT_EQ(entries("out"), std::vector<std::string>{"001-A.BLD.png"});
    EXPECT_EQ(read_file(path("out/001-A.BLD.png")), old_content);
}

// A picture that cannot be written counts as a failed member; under -h the
// run ends with 255 in place of the mode it would have told.
TEST_F(PngFiles, APictureThatCannotBeWrittenFailsItsMember)
{
    std::filesystem::create_directory(path("out/001-A.BLD.png"));
    const std::string message = "kavrel: cannot write out/001-A.BLD.png: Is a directory\n";
    struct status_case {
        const char* option;
        int status;
    };
    for (const status_case& c : {status_case{"-s", 1}, status_case{"-g", 1}, status_case{"-h", 255}}) {
        SCOPED_TRACE(c.option);
        std::filesystem::remove(path("out/002-B.BLD.png"));
        run_result r = kavrel_with({c.option, "PICS.LZH"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(entries("out").size(), std::string(c.option) == "-h" ? 1u : 2u);
    }
    std::filesystem::remove(path("out/001-A.BLD.png"));
    run_result whole = kavrel_with({"-h", "PICS.LZH"});
    EXPECT_EQ(whole.status, 19) << "the mode, once the picture is written";
}

// A KAVREL_SCREEN list with an empty entry or a second PNG directory is a
// usage error before anything is created.
TEST_F(PngFiles, AWrongScreenListCreatesNothing)
{
    const std::string unknown_empty =
        "kavrel: unknown KAVREL_SCREEN value '' (use png:DIR, window or terminal)\n";
    const std::string two_directories = "kavrel: KAVREL_SCREEN names more than one png:DIR\n";
    struct list_case {
        const char* list;
        const std::string& message;
    };
    const list_case cases[] = {
        {"png:first,", unknown_empty},
        {",png:first", unknown_empty},
        {"png:first,,png:second", unknown_empty},
        {"png:first,png:second", two_directories},
        {"png:first,png:first", two_directories},
        {"png:first,paper",
         "kavrel: unknown KAVREL_SCREEN value 'paper' (use png:DIR, window or terminal)\n"},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.list);
        run_result r = kavrel_with({"-s", "PICS.LZH"}, c.list);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(file_exists(path("first")));
        EXPECT_FALSE(file_exists(path("second")));
    }
}

// A picture's file is named after the member's converted name, as -x names
// its file: its characters beyond ASCII kept whole, every byte that is no
// such character still "_"; --names=raw keeps the stored bytes' rule.
TEST_F(PngFiles, APictureIsNamedAfterTheConvertedName)
{
    archive("JAPAN.LZH", pack_archive({stripes("\x83\x65\x83\x58\x83\x67.BLD"), stripes("A\x01\xb1.BLD")}));
    struct naming_case {
        std::vector<std::string> args;
        std::vector<std::string> files;
    };
    const std::vector<naming_case> cases = {
        {{"-s", "JAPAN.LZH"}, {"001-\u30c6\u30b9\u30c8.BLD.png", "002-A_\uff71.BLD.png"}},
        {{"--names=raw", "-s", "JAPAN.LZH"}, {"001-_e_X_g.BLD.png", "002-A__.BLD.png"}},
        {{"--names=cp1252", "-s", "JAPAN.LZH"}, {"001-\u0192e\u0192X\u0192g.BLD.png", "002-A_\u00b1.BLD.png"}},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::filesystem::remove_all(path("out"));
        std::filesystem::create_directory(path("out"));
        run_options options;
        options.environment = {"KAVREL_SCREEN=png:out", "LC_ALL=C.UTF-8"};
        run_result r = run_program(KAVREL_BINARY, c.args, dir, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::vector<std::string> expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries("out"), expected);
        for (const std::string& file : c.files)
            expect_picture_file("out/" + file);
    }
}

namespace {

// A MacBinary I stream of a file of type PICT: the 128-byte header, the
// data fork and a resource fork, each padded with zeros to 128 bytes.
bytes mac_binary_of_fork(const bytes& data, const bytes& resource)
{
    bytes stream(128, 0);
    stream[1] = 3;
    std::copy_n("PIC", 3, stream.begin() + 2);
    std::copy_n("PICTttxt", 8, stream.begin() + 65);
    for (int i = 0; i < 4; ++i) {
        stream[83 + i] = static_cast<uint8_t>(data.size() >> (8 * (3 - i)));
        stream[87 + i] = static_cast<uint8_t>(resource.size() >> (8 * (3 - i)));
    }
    for (const bytes* fork : {&data, &resource}) {
        stream.insert(stream.end(), fork->begin(), fork->end());
        stream.resize((stream.size() + 127) / 128 * 128, 0);
    }
    return stream;
}

// A member written on a Mac, level 2, of stored or -lh1- data.
raw_member mac_member_of(const std::string& name, const bytes& stream, bool coded)
{
    raw_member m = coded ? coded_member(name, "-lh1-", lh1_compress(stream), stream) : raw_member{};
    if (!coded) {
        m.name = name;
        m.data = stream;
    }
    m.level = 2;
    m.os_id = 'm';
    return m;
}

}   // namespace

// The viewer shows a Mac member's data fork, stored or coded, as the same
// picture stored plainly; a member whose MacBinary header does not hold
// shows from its first byte (a 0 byte: no picture).
TEST_F(PngFiles, AMacMemberShowsItsDataFork)
{
    const bytes picture = stripes("P").data;
    const bytes stream = mac_binary_of_fork(picture, to_bytes("resource fork"));
    bytes broken = stream;
    broken[74] = 1;
    raw_member plain;
    plain.name = "PLAIN.BLD";
    plain.data = picture;
    plain.level = 2;
    archive("MAC.LZH", raw_archive({plain, mac_member_of("MAC.BLD", stream, false),
                                    mac_member_of("CODED.BLD", stream, true),
                                    mac_member_of("BROKEN.BLD", broken, false)}));
    run_result r = kavrel_with({"-s", "MAC.LZH"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(entries("out"), (std::vector<std::string>{"001-PLAIN.BLD.png", "002-MAC.BLD.png",
                                                        "003-CODED.BLD.png"}));
    const bytes shown = read_file(path("out/001-PLAIN.BLD.png"));
    EXPECT_EQ(read_file(path("out/002-MAC.BLD.png")), shown);
    EXPECT_EQ(read_file(path("out/003-CODED.BLD.png")), shown);
    expect_picture_file("out/002-MAC.BLD.png");
}
