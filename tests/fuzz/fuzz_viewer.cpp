// libFuzzer harness of the picture viewer: any member, BLOAD or PCX or
// neither, is drawn on each emulated card without a fault; what lands
// outside the card's video memory goes nowhere.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return view_fuzz_input(data, size) ? 0 : -1;
}
