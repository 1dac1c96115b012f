// libFuzzer harness of the archive walk: list lines and typing of members
// from an archive of arbitrary bytes, with or without the "@" values.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // List lines and typed members are of no interest; the walk must only end.
    return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // -1 keeps a left-out input out of the corpus.
    return walk_fuzz_input(data, size) ? 0 : -1;
}
