// libFuzzer harness of extraction: every member of an archive of arbitrary
// bytes is extracted into a directory of its own, some of them over a
// dangling link, a FIFO and an older file. No file may appear outside the
// directory, and nothing may be written through the link or the FIFO.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    extract_fuzz_start();
    // The announcements and messages are of no interest.
    return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    switch (extract_fuzz_input(data, size)) {
    case extract_outcome::left_out: return -1;
    case extract_outcome::contained: return 0;
    case extract_outcome::escaped: std::fputs("extract: a file appeared outside the directory\n", stderr); break;
    case extract_outcome::trap_changed: std::fputs("extract: the link or the FIFO was written\n", stderr); break;
    }
    std::abort();
}
