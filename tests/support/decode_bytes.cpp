/*
 * Drains one in-memory member byte by byte, then updates `carry` from its end.
 */
#include "tests/support/decode_bytes.h"

#include "tests/support/decoder_input.h"

bytes decode_bytes(const bytes& data, uint32_t original_size, bool stored, decoder_carry& carry)
{
    memory_member member(data);
    bytes out;
    if (member.start(original_size, stored, carry))
        for (int16_t c; (c = member.next()) != -1;)
            out.push_back(static_cast<uint8_t>(c));
    // Reached after a refused start too; otherwise next() has already stored this end.
    decoder_carry_apply(carry, member.finish());
    return out;
}
