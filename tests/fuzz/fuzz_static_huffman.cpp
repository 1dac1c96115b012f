// libFuzzer harness of the static-Huffman decoder (-lh4- to -lh7-): whatever
// the data, a member gives at most its original size, exactly that when
// complete, and what the plain reference decoder gives.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string problem;
    if (!static_huffman_fuzz_input(data, size, problem))
        return -1;
    if (!problem.empty()) {
        std::fprintf(stderr, "static-Huffman decoder: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
