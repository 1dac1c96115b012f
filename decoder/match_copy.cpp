/*
 * Gives copy_near a single out-of-line body, which copy_match calls for distances below 16.
 */
#include "decoder/match_copy.h"

[[gnu::noinline]] void copy_near_match(uint8_t* out, uint32_t distance, uint32_t length)
{
    copy_near(out, distance, length);
}
