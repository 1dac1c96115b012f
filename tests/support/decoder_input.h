// A member's decoder over bytes held in memory, as the walk runs one over an
// archive: a byte source standing at the member's data, the original size,
// the method, and the window bytes carried from the members before.
#pragma once

#include "decoder/member_decoder.h"
#include "tests/support/scratch.h"

#include <cstddef>
#include <memory>
#include <optional>

// The member's next byte, or -1 once it is over: the decoder shows its next
// bytes (making them by its least step when none are left) and one is
// taken, so that the member ends as one that read no more of the data
// than this byte needs.
inline int16_t next_member_byte(member_decoder& decoder)
{
    const uint8_t* byte = nullptr;
    if (member_decoder_ready(decoder, 0, &byte) == 0)
        return -1;
    member_decoder_take(decoder, 1);
    return *byte;
}

struct memory_member {
    bytes data;
    byte_source source;
    std::unique_ptr<member_decoder> decoder = std::make_unique<member_decoder>();
    std::optional<member_decode_end> end;

    // The source stands at `data_offset`.
    explicit memory_member(bytes content, std::size_t data_offset = 0)
        : data(std::move(content)), source(span_source(data))
    {
        source.next += data_offset;
    }
    memory_member(const memory_member&) = delete;
    memory_member& operator=(const memory_member&) = delete;

    // False when the size is 0.
    bool start(uint32_t original_size, bool stored, const decoder_carry& carry)
    {
        end.reset();
        return member_decoder_start(*decoder, stored ? member_method::stored : member_method::lh1, source,
                                    original_size, carry);
    }
    // The next byte, or -1 at the end, where the member is finished.
    int16_t next()
    {
        int16_t byte = next_member_byte(*decoder);
        if (byte < 0)
            finish();
        return byte;
    }
    // The next block, or 0 at the end, where the member is finished.
    uint32_t block(const uint8_t** bytes)
    {
        uint32_t size = member_decoder_block(*decoder, bytes);
        if (size == 0)
            finish();
        return size;
    }
    bool data_ended() const
    {
        return member_decoder_data_ended(*decoder);
    }
    // What the member leaves behind, worked out once.
    const member_decode_end& finish()
    {
        if (!end)
            end = member_decoder_finish(*decoder);
        return *end;
    }
};
