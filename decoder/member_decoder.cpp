#include "decoder/member_decoder.h"

bool member_decoder_start(member_decoder& d, member_method method, byte_source& source,
                          uint32_t original_size, const decoder_carry& carry)
{
    d.method = method;
    d.start = byte_source_position(source);
    d.empty = original_size == 0;
    if (d.empty)
        return false;
    switch (method) {
    case member_method::stored: stored_start(d.stored, source, original_size); break;
    case member_method::lh1: lh1_start(d.lh1, source, original_size, carry.lh1_tail); break;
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
    }
    return -1;
}

bool member_decoder_data_ended(const member_decoder& d)
{
    if (d.empty)
        return false;
    switch (d.method) {
    case member_method::stored: return d.stored.data_ended;
    case member_method::lh1: return lh1_data_ended(d.lh1);
    }
    return false;
}

member_decode_end member_decoder_finish(member_decoder& d)
{
    if (d.empty)
        return {d.start, std::nullopt};
    switch (d.method) {
    case member_method::stored: return {stored_finish(d.stored), std::nullopt};
    case member_method::lh1: return {lh1_finish(d.lh1), lh1_tail_after(d.lh1)};
    }
    return {d.start, std::nullopt};
}
