// A reader's cursor over a member's bytes: a pointer bump per byte, the
// decoder asked for its next bytes only when those shown run out. The
// cursor takes from the decoder exactly what its reader used, and the
// decoder makes no more than the least step past those, so a member read
// through it ends (its data, its damage, where the input stands, the window
// it hands on) as one read a byte at a time would.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/member_decoder.h"

struct member_cursor {
    member_decoder* decoder = nullptr;
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    // The bytes [end - shown, end) are the decoder's, not yet taken; bytes
    // put in front of the member (member_cursor_put_back) are not.
    uint32_t shown = 0;
};

inline member_cursor member_cursor_over(member_decoder& decoder)
{
    member_cursor cursor;
    cursor.decoder = &decoder;
    return cursor;
}

// Hands the decoder the bytes used of those it showed, then shows its next.
int16_t member_cursor_refill(member_cursor& cursor);

// The next byte of the member, 0 to 255, or -1 once it is over.
inline int16_t member_cursor_next(member_cursor& cursor)
{
    if (cursor.next != cursor.end)
        return *cursor.next++;
    return member_cursor_refill(cursor);
}

// Bytes the reader has already had, read again before the decoder's next:
// the cursor must stand between two of the decoder's showings (closed or
// fresh), and `bytes` must outlive their reading.
void member_cursor_put_back(member_cursor& cursor, std::span<const uint8_t> bytes);

// Hands the decoder the bytes used of those it showed; the decoder then
// stands as after reading as many bytes one at a time.
void member_cursor_close(member_cursor& cursor);
