// libFuzzer harness of the picture viewer: any member, BLOAD or PCX or
// neither, stored or coded, is drawn on each emulated card without a fault,
// with or without the key wait; what lands outside the card's video memory
// goes nowhere, and after a key the screen is back in text.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    viewer_run run;
    if (!view_fuzz_input(data, size, run))
        return -1;
    if (!viewer_run_ok(run)) {
        std::fprintf(stderr, "viewer: mode %d left on the screen after the key\n", run.mode_left);
        std::abort();
    }
    return 0;
}
