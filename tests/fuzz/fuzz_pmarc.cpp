// libFuzzer harness of the decoder of -pm0-, -pm1- and -pm2-: whatever the data, a member
// ends, gives at most its original size and exactly that when done, and the
// same from memory as from a source refilled in small pieces, and a byte at
// a time as by blocks.
#include "tests/fuzz/rare_fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string problem;
    if (!rare_fuzz_input(rare_harnesses[0], data, size, problem))
        return -1;
    if (!problem.empty()) {
        std::fprintf(stderr, "pmarc decoder: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
