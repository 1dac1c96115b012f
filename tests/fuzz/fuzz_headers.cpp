// libFuzzer harness of the member headers of every level: each input is a
// header and what follows, read in steps as the walk reads it and parsed.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    header_run run;
    if (!header_fuzz_input(data, size, run))
        return -1;
    if (!header_run_ok(run))
        std::abort();   // a step read past its input, or a header that is not where it says
    return 0;
}
