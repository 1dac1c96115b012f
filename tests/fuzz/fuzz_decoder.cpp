// libFuzzer harness of the member decoder on its own: whatever the data, a
// member decodes to exactly its original size and then stays at its end,
// and ends alike read by blocks, a byte at a time, or given up early.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    decode_run run;
    if (!decode_fuzz_input(data, size, run))
        return -1;
    if (!decode_run_ok(run)) {
        std::fprintf(stderr,
                     "decoder: original size %u, started %d, produced %u, stays ended %d, ways agree %d\n",
                     run.original_size, run.started, run.produced, run.stays_ended, run.ways_agree);
        std::abort();
    }
    return 0;
}
