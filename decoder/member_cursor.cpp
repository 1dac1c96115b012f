/*
 * Walks bytes lent by a decoder through bare pointers and settles the account late: how many were
 * used is worked out from `shown` only at a refill or a close.
 */
#include "decoder/member_cursor.h"

void member_cursor_close(member_cursor& c)
{
    // Put-back bytes leave `shown` at 0, where subtracting the unread ones would wrap.
    if (c.shown > 0)
        member_decoder_take(*c.decoder, c.shown - uint32_t(c.end - c.next));
    c.shown = 0;
    c.next = c.end = nullptr;
}

int16_t member_cursor_refill(member_cursor& c)
{
    const uint8_t* bytes = nullptr;
    uint32_t count = member_decoder_ready(*c.decoder, c.shown - uint32_t(c.end - c.next), &bytes);
    c.shown = 0;
    c.next = c.end = nullptr;
    if (count == 0)
        return -1;
    c.shown = count;
    c.next = bytes + 1;
    c.end = bytes + count;
    return *bytes;
}

void member_cursor_put_back(member_cursor& c, std::span<const uint8_t> bytes)
{
    member_cursor_close(c);
    c.next = bytes.data();
    c.end = bytes.data() + bytes.size();
}
