// What one step of a method's decoder made: how many bytes, where they lie
// in its window, and how the member stands after them.
#pragma once

#include <cstdint>

enum class decode_status : uint8_t {
    running,      // more of the member is to come
    complete,     // the original size has been made
    data_ended,   // the data ran out first; the bytes made stand
    damaged,      // the data cannot be a stream of the method; the member stopped there
};

// How much a step makes: a block (as much as the window holds), or the
// least that gives a byte more (one symbol, one item), so that no more of
// the data is read than the next byte needs. A method that decodes by
// stretches (stored, the static-Huffman codings) makes the same for both;
// -lh1- goes on through the symbols that the bytes already read hold, and
// its finish gives back those past the last byte handed out, so that the
// member ends as one read a symbol at a time does.
enum class decode_amount : uint8_t {
    block,
    least,
};

// The `made` bytes at `bytes` stay in the decoder's window until its next
// step; a step that makes none ends the member's bytes.
struct decode_step {
    decode_status status;
    uint32_t made;
    const uint8_t* bytes;
};

// Returns from the calling part of a step with the status of a read that
// did not go on (`running` goes on).
#define DECODE_TRY(expression)                           \
    do {                                                 \
        decode_status status_ = (expression);            \
        if (status_ != decode_status::running)           \
            return status_;                              \
    } while (0)
