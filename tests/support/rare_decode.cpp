/*
 * Decodes one member to its end with a fresh decoder and gathers the bytes, the final status and
 * the input position. The source is chosen first and the same loop then drives either kind, so
 * runs that differ only in chunk or amount can be compared field by field.
 */
#include "tests/support/rare_decode.h"

#include "decoder/member_cursor.h"
#include "tests/support/chunked_source.h"

#include <memory>
#include <stdexcept>

rare_method rare_method_named(const std::string& name)
{
    static const std::pair<const char*, rare_method> names[] = {
        {"-pm0-", rare_method::pm0}, {"-pm1-", rare_method::pm1}, {"-pm2-", rare_method::pm2},
        {"-lh2-", rare_method::lh2}, {"-lh3-", rare_method::lh3}, {"-lhx-", rare_method::lhx},
    };
    for (auto [known, method] : names)
        if (name == known)
            return method;
    throw std::invalid_argument("not a rare method: " + name);
}

static rare_run decode_from(rare_method method, byte_source& source, uint64_t original_size, decode_amount amount)
{
    rare_run run;
    auto decoder = std::make_unique<member_decoder>();
    member_decoder_start(*decoder, method, source, original_size, decoder_carry{});
    if (amount == decode_amount::block) {
        const uint8_t* block;
        for (uint32_t size; (size = member_decoder_block(*decoder, &block)) > 0;)
            run.output.insert(run.output.end(), block, block + size);
    } else {
        member_cursor cursor = member_cursor_over(*decoder);
        // Bytes come as 0 to 255 and the end as a negative value, so a 0xFF byte does not stop the
        // loop.
        for (int16_t byte; (byte = member_cursor_next(cursor)) >= 0;)
            run.output.push_back(uint8_t(byte));
        member_cursor_close(cursor);
    }
    run.status = decoder->status;
    run.finish = member_decoder_finish(*decoder).stream_position;
    return run;
}

rare_run rare_decode(rare_method method, std::span<const uint8_t> data, uint64_t original_size, std::size_t chunk,
                     decode_amount amount)
{
    if (chunk == 0) {
        byte_source source = span_source(data);
        return decode_from(method, source, original_size, amount);
    }
    // The source points into the struct's own buffer and back at the struct, so it stays at one
    // heap address until decoding returns.
    auto chunked = std::make_unique<chunked_source>();
    chunked_source_start(*chunked, data, chunk);
    return decode_from(method, chunked->source, original_size, amount);
}
