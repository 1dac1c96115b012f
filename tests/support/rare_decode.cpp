#include "tests/support/rare_decode.h"

#include "decoder/lh2_decoder.h"
#include "decoder/lh3_decoder.h"
#include "decoder/pmarc_decoder.h"
#include "decoder/static_huffman_decoder.h"
#include "tests/support/chunked_source.h"

#include <memory>
#include <stdexcept>

rare_method rare_method_named(const std::string& name)
{
    if (name == "-pm0-")
        return rare_method::pm0;
    if (name == "-pm1-")
        return rare_method::pm1;
    if (name == "-pm2-")
        return rare_method::pm2;
    if (name == "-lh2-")
        return rare_method::lh2;
    if (name == "-lh3-")
        return rare_method::lh3;
    if (name == "-lhx-")
        return rare_method::lhx;
    throw std::invalid_argument("not a rare method: " + name);
}

// Every produce call until the status is no longer `more`; a call that
// makes nothing while more is to come would loop, and ends the run.
template <typename Decoder, typename Produce, typename Finish>
static void run_to_end(Decoder& decoder, Produce produce, Finish finish, rare_run& run)
{
    for (;;) {
        rare_output out = produce(decoder);
        run.output.insert(run.output.end(), out.bytes, out.bytes + out.count);
        if (out.count > 0)
            ++run.calls;
        run.status = out.status;
        if (out.status != rare_status::more || out.count == 0)
            break;
    }
    run.finish = finish(decoder);
}

static rare_run decode_from(rare_method method, byte_source& source, uint64_t original_size)
{
    rare_run run;
    if (method == rare_method::lhx) {
        auto decoder = std::make_unique<static_huffman_decoder>();
        static_huffman_start(*decoder, source, static_huffman_method::lhx, original_size);
        for (decode_step step = static_huffman_produce(*decoder, decode_amount::block); step.made != 0;
             step = static_huffman_produce(*decoder, decode_amount::block)) {
            run.output.insert(run.output.end(), step.bytes, step.bytes + step.made);
            ++run.calls;
        }
        static_huffman_status result = static_huffman_result(*decoder);
        run.status = result == static_huffman_status::complete     ? rare_status::done
                     : result == static_huffman_status::data_ended ? rare_status::data_ended
                     : result == static_huffman_status::running    ? rare_status::more
                                                                   : rare_status::damaged;
        run.finish = static_huffman_finish(*decoder);
        return run;
    }
    if (method == rare_method::lh2) {
        auto decoder = std::make_unique<lh2_decoder>();
        lh2_start(*decoder, source, original_size);
        run_to_end(*decoder, lh2_produce, lh2_finish, run);
        return run;
    }
    if (method == rare_method::lh3) {
        auto decoder = std::make_unique<lh3_decoder>();
        lh3_start(*decoder, source, original_size);
        run_to_end(*decoder, lh3_produce, lh3_finish, run);
        return run;
    }
    auto decoder = std::make_unique<pmarc_decoder>();
    pmarc_method pm = method == rare_method::pm0   ? pmarc_method::pm0
                      : method == rare_method::pm1 ? pmarc_method::pm1
                                                   : pmarc_method::pm2;
    pmarc_start(*decoder, source, pm, original_size);
    run_to_end(*decoder, pmarc_produce, pmarc_finish, run);
    return run;
}

rare_run rare_decode(rare_method method, std::span<const uint8_t> data, uint64_t original_size, std::size_t chunk)
{
    if (chunk == 0) {
        byte_source source = span_source(data);
        return decode_from(method, source, original_size);
    }
    auto chunked = std::make_unique<chunked_source>();
    chunked_source_start(*chunked, data, chunk);
    return decode_from(method, chunked->source, original_size);
}
