// The three real -pm0- to -pm2- archives extracted, typed and tested by the built
// binary: the files hold the bytes of plain/, CP/M record padding included;
// with no date in the headers the files keep the time the system gave them.
#include "tests/support/scratch.h"
#include "tests/support/scratch_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace {

std::string fixture(const std::string& name)
{
    return std::string(KAVREL_SOURCE_DIR) + "/tests/fixtures/rare/" + name;
}

std::time_t modified_time(const std::string& file)
{
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_mtime : -1;
}

struct decode_case {
    const char* archive;
    const char* member;
};

const decode_case decode_cases[] = {
    {"pm1.pma", "COPYING.TXT"},
    {"pm2.pma", "GPL-2."},
    {"pm2-comment.pma", "HELLO.TXT"},
};

class PmarcFixtureDecode : public scratch_dir_test, public ::testing::WithParamInterface<decode_case> {};

TEST_P(PmarcFixtureDecode, ExtractsTypesAndTestsAsStored)
{
    const decode_case& c = GetParam();
    const bytes plain = read_file(fixture(std::string("plain/") + c.member));
    archive(c.archive, read_file(fixture(c.archive)));
    const std::string shown = announcement(c.member, static_cast<long long>(plain.size()));

    const std::time_t before = std::time(nullptr) - 2;   // file times may lag the clock a little
    run_result x = kavrel({"-x", c.archive});
    EXPECT_EQ(x.out, shown);
    EXPECT_EQ(x.err, "");
    EXPECT_EQ(x.status, 0);
    EXPECT_FALSE(x.timed_out);
    const bytes written = read_file(path(c.member));
    EXPECT_TRUE(written == plain) << "the file holds " << written.size() << " bytes";
    EXPECT_GE(modified_time(path(c.member)), before);   // no date: not set to 1980 or the epoch

    run_result p = kavrel({"-p", c.archive});
    EXPECT_TRUE(p.out == std::string(plain.begin(), plain.end())) << "typed " << p.out.size() << " bytes";
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.status, 0);

    run_result t = kavrel({"-t", c.archive});
    EXPECT_EQ(t.out, shown);
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(t.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PmarcFixtureDecode, ::testing::ValuesIn(decode_cases),
                         [](const auto& info) {
                             std::string name = info.param.archive;
                             for (char& ch : name)
                                 if (ch == '.' || ch == '-')
                                     ch = '_';
                             return name;
                         });

}   // namespace
