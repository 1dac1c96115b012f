// libFuzzer harness of the MacBinary reader and the AppleDouble writer:
// each input is a Mac member's data.
#include "tests/fuzz/fuzz_inputs.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (!mac_binary_fuzz_input(data, size))
        std::abort();   // a fork outside the member, or an AppleDouble file not of its layout
    return 0;
}
