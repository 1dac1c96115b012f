// libFuzzer harness of the -lzs- and -lz5- decoders: whatever the data, a
// member decodes to exactly its original size or stops short only when its
// data ends, and by blocks and byte by byte alike.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ring_decode_run run;
    if (!ring_decode_fuzz_input(data, size, run))
        return -1;
    if (!ring_decode_run_ok(run)) {
        std::fprintf(stderr,
                     "ring decoder: original size %u, data %zu, produced %u, complete %d, data ended %d, "
                     "bounded %d, used %llu, agree %d, stays ended %d\n",
                     run.original_size, run.data_size, run.produced, run.complete, run.data_ended,
                     run.blocks_bounded, static_cast<unsigned long long>(run.used), run.runs_agree,
                     run.stays_ended);
        std::abort();
    }
    return 0;
}
