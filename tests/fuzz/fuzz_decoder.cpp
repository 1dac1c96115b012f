// libFuzzer harness of the member decoder on its own: whatever the data, a
// member decodes to exactly its original size and then stays at its end.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    decode_run run;
    if (!decode_fuzz_input(data, size, run))
        return -1;
    if (!decode_run_ok(run)) {
        std::fprintf(stderr, "decoder: original size %u, started %d, produced %u, stays ended %d\n",
                     run.original_size, run.started, run.produced, run.stays_ended);
        std::abort();
    }
    return 0;
}
