#include "decoder/member_decoder.h"

static bool static_huffman(member_method method)
{
    return method == member_method::lh4 || method == member_method::lh5 || method == member_method::lh6 ||
           method == member_method::lh7;
}

static static_huffman_method static_huffman_of(member_method method)
{
    if (method == member_method::lh4)
        return static_huffman_method::lh4;
    if (method == member_method::lh6)
        return static_huffman_method::lh6;
    if (method == member_method::lh7)
        return static_huffman_method::lh7;
    return static_huffman_method::lh5;
}

bool member_decoder_start(member_decoder& d, member_method method, byte_source& source,
                          uint64_t original_size, const decoder_carry& carry)
{
    d.method = method;
    d.start = byte_source_position(source);
    // A method without a decoder (a directory entry, a coding of its own)
    // yields nothing, like an empty member.
    d.empty = original_size == 0 || !member_method_decoded(method);
    if (d.empty)
        return false;
    switch (method) {
    case member_method::stored: stored_start(d.stored, source, original_size); break;
    case member_method::lh1: lh1_start(d.lh1, source, original_size, carry.lh1_tail); break;
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: static_huffman_start(d.static_huffman, source, static_huffman_of(method), original_size); break;
    case member_method::lzs: lzs_start(d.lzs, source, original_size); break;
    case member_method::lz5: lz5_start(d.lz5, source, original_size); break;
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    return true;
}

uint32_t member_decoder_block(member_decoder& d, const uint8_t** bytes)
{
    if (d.empty)
        return 0;
    switch (d.method) {
    case member_method::stored: return stored_block(d.stored, bytes);
    case member_method::lh1: return lh1_block(d.lh1, bytes);
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: return static_huffman_block(d.static_huffman, bytes);
    case member_method::lzs: return lzs_block(d.lzs, bytes);
    case member_method::lz5: return lz5_block(d.lz5, bytes);
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    return 0;
}

int16_t member_decoder_next(member_decoder& d)
{
    if (d.empty)
        return -1;
    switch (d.method) {
    case member_method::stored: return stored_next(d.stored);
    case member_method::lh1: return lh1_next(d.lh1);
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: return int16_t(static_huffman_next(d.static_huffman));
    case member_method::lzs: return lzs_next(d.lzs);
    case member_method::lz5: return lz5_next(d.lz5);
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    return -1;
}

uint32_t member_decoder_ready(member_decoder& d, uint32_t used, const uint8_t** bytes)
{
    if (d.empty)
        return 0;
    int16_t byte = -1;
    switch (d.method) {
    case member_method::stored: stored_take(d.stored, used); return stored_ready(d.stored, bytes);
    case member_method::lh1: lh1_take(d.lh1, used); return lh1_ready(d.lh1, bytes);
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7:
        static_huffman_take(d.static_huffman, used);
        return static_huffman_ready(d.static_huffman, bytes);
    case member_method::lzs: byte = lzs_next(d.lzs); break;
    case member_method::lz5: byte = lz5_next(d.lz5); break;
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    if (byte < 0)
        return 0;
    d.ring_byte = uint8_t(byte);
    *bytes = &d.ring_byte;
    return 1;
}

void member_decoder_take(member_decoder& d, uint32_t used)
{
    if (d.empty || used == 0)
        return;
    switch (d.method) {
    case member_method::stored: stored_take(d.stored, used); break;
    case member_method::lh1: lh1_take(d.lh1, used); break;
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: static_huffman_take(d.static_huffman, used); break;
    case member_method::lzs:
    case member_method::lz5: break;   // taken by member_decoder_ready
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
}

bool member_decoder_data_ended(const member_decoder& d)
{
    if (d.empty)
        return false;
    switch (d.method) {
    case member_method::stored: return d.stored.data_ended;
    case member_method::lh1: return lh1_data_ended(d.lh1);
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: return static_huffman_result(d.static_huffman) == static_huffman_status::data_ended;
    case member_method::lzs: return lzs_data_ended(d.lzs);
    case member_method::lz5: return lz5_data_ended(d.lz5);
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    return false;
}

bool member_decoder_damaged(const member_decoder& d)
{
    return !d.empty && static_huffman(d.method) && static_huffman_damaged(static_huffman_result(d.static_huffman));
}

member_decode_end member_decoder_finish(member_decoder& d)
{
    if (d.empty)
        return {d.start, std::nullopt};
    switch (d.method) {
    case member_method::stored: return {stored_finish(d.stored), std::nullopt};
    case member_method::lh1: return {lh1_finish(d.lh1), lh1_tail_after(d.lh1)};
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7: return {static_huffman_finish(d.static_huffman), std::nullopt};
    case member_method::lzs: return {lzs_finish(d.lzs), std::nullopt};
    case member_method::lz5: return {lz5_finish(d.lz5), std::nullopt};
    case member_method::lh2:
    case member_method::lh3:
    case member_method::directory: break;   // never started: `empty`
    }
    return {d.start, std::nullopt};
}
