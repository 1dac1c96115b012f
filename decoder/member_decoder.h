// A member's data decoded by its method: one value that holds a decoder for
// each method and hands out the member's bytes by blocks, or shows them to a
// reader that takes what it uses.
//
// Every method's decoder has the same face, and member_decoder writes the
// handing out once for all of them:
//   - a struct of its own holding its state and its window, read from a
//     byte source and allocating nothing per member;
//   - `void X_start(X&, byte_source&, uint64_t original_size, ...)`: starts
//     a member (of more than 0 bytes) whose data begins at the source's
//     next byte;
//   - `decode_step X_produce(X&, decode_amount)` (decoder/decode_step.h):
//     makes the member's next bytes in its window and says how the member
//     stands after them; with decode_amount::block as much as suits it, with
//     decode_amount::least, for the methods that decode an item at a time
//     (-lh1-, -lzs-, -lz5-, -lh2-, -lh3-, -pm1-, -pm2-), only the next
//     symbol or item, reading no more of the data than the next byte needs
//     (a stored member and the static-Huffman codings make the same for
//     both; -lh1- decodes on through the bytes already read and gives back
//     at its finish the symbols past the last byte handed out). The bytes stay in place until the next step; a step that makes
//     none ends the member, and a step asked for after that makes none again
//     and says why;
//   - `uint64_t X_finish(X&, uint32_t unused)`: given the bytes of the last
//     step that were not handed out, returns the input offset where the
//     input must stand for what follows the member and leaves the source
//     there.
// A new method is its struct with these three functions, one enumerator
// (with its name in the method table) in decoder/member_method.h, a member
// of `member_decoder` and one case in member_decoder_start, which sets the
// two calls the steps and the end go through: the choice is made once per
// member, never per byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "decoder/byte_source.h"
#include "decoder/decode_step.h"
#include "decoder/lh1_decoder.h"
#include "decoder/lh2_decoder.h"
#include "decoder/lh3_decoder.h"
#include "decoder/lz_ring_decoder.h"
#include "decoder/member_method.h"
#include "decoder/pmarc_decoder.h"
#include "decoder/static_huffman_decoder.h"
#include "decoder/stored_decoder.h"

// What lives on from one member to the next, program start to end: the
// window bytes that no -lh1- member start fills.
struct decoder_carry {
    lh1_window_tail lh1_tail;
};

// What a member leaves behind after the bytes handed out so far, for the
// caller to apply: where the input must stand for what follows the member
// (one byte past the byte holding the last bit used, for coded data; right
// after the last byte, for stored data; never past the end of the input),
// and, after a coded member, the window tail that the next one starts with.
struct member_decode_end {
    uint64_t stream_position;
    std::optional<lh1_window_tail> lh1_tail;
};

struct member_decoder {
    member_method method = member_method::lh1;
    uint64_t start = 0;   // input offset of the member's data
    // How the member stood after the last step; `complete` for a member of
    // size 0, which has nothing to decode.
    decode_status status = decode_status::complete;
    // The bytes of the last step not yet handed out, in the method's window.
    const uint8_t* shown = nullptr;
    uint32_t shown_count = 0;
    // The method's step and end, chosen at the member's start; for a
    // member of size 0 a step that makes nothing, and no end.
    decode_step (*produce)(member_decoder& decoder, decode_amount amount) = nullptr;
    member_decode_end (*end)(member_decoder& decoder, uint32_t unused) = nullptr;
    // The methods' states, each made when a member of its method first
    // starts (stored data needs next to none).
    stored_decoder stored;
    std::unique_ptr<lh1_decoder> lh1;
    std::unique_ptr<static_huffman_decoder> static_huffman;   // -lh4- to -lh7-, -lhx-
    std::unique_ptr<lzs_decoder> lzs;
    std::unique_ptr<lz5_decoder> lz5;
    std::unique_ptr<pmarc_decoder> pmarc;   // -pm1-, -pm2-
    std::unique_ptr<lh2_decoder> lh2;
    std::unique_ptr<lh3_decoder> lh3;
};

// Starts a member of `original_size` bytes whose data begins at the source's
// next byte. False when the size is 0: the decoder then yields nothing and
// leaves the input where it stands.
bool member_decoder_start(member_decoder& decoder, member_method method, byte_source& source,
                          uint64_t original_size, const decoder_carry& carry);

// The next bytes of the member, as many as one block holds, valid until the
// next call; 0 once the member is over.
uint32_t member_decoder_block(member_decoder& decoder, const uint8_t** bytes);

// Hands out the `used` bytes (at most those shown) of those the last call
// showed, then shows, left in place, the member's next bytes: those shown
// and not used, else those of the least step, so that the decoder reads no
// more of the data, and finds the data's end or its damage no earlier, than
// giving the first of them needs (for the methods whose least step is one
// item; a stored or static-Huffman member's step is a stretch, and an
// -lh1- member's finish leaves it as if its step had been one symbol). 0
// once the member is over. Valid until the next call of any decoder function; member_decoder_take hands out the
// used ones of the last showing where no showing follows.
uint32_t member_decoder_ready(member_decoder& decoder, uint32_t used, const uint8_t** bytes);
inline void member_decoder_take(member_decoder& decoder, uint32_t used)
{
    decoder.shown += used;
    decoder.shown_count -= used;
}

// True when the member's data ended before its original size was produced.
inline bool member_decoder_data_ended(const member_decoder& decoder)
{
    return decoder.status == decode_status::data_ended;
}

// True when the member's data cannot be a stream of its method (a table,
// code or distance that cannot be); the member stopped there.
inline bool member_decoder_damaged(const member_decoder& decoder)
{
    return decoder.status == decode_status::damaged;
}

// Where the member leaves the input after the bytes handed out so far; the
// bytes shown and not handed out are given back.
member_decode_end member_decoder_finish(member_decoder& decoder);

// Applies a member's end to the carried state.
inline void decoder_carry_apply(decoder_carry& carry, const member_decode_end& end)
{
    if (end.lh1_tail)
        carry.lh1_tail = *end.lh1_tail;
}
