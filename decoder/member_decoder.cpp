/*
 * Puts every compression method behind one set of calls. member_decoder_start picks the method,
 * prepares its state and stores two functions, produce and end, through which all later calls go.
 * Bytes a step has made but the caller has not taken are tracked by shown and shown_count;
 * member_decoder_block and member_decoder_ready serve those before decoding more.
 * member_decoder_finish passes the count still untaken to the method, which works out where the
 * input stands.
 */
#include "decoder/member_decoder.h"

static static_huffman_method static_huffman_of(member_method method)
{
    if (method == member_method::lh4)
        return static_huffman_method::lh4;
    if (method == member_method::lh6)
        return static_huffman_method::lh6;
    if (method == member_method::lh7)
        return static_huffman_method::lh7;
    if (method == member_method::lhx)
        return static_huffman_method::lhx;
    // Reached for lh5, the only other method the switch below sends here.
    return static_huffman_method::lh5;
}

// A method's state is made the first time one of its members starts and
// kept for the next ones: a run touches no other method's memory, which
// would cost its start the page faults of some 90 KB it never reads.
template <typename state>
static state& made(std::unique_ptr<state>& held)
{
    if (!held)
        held = std::make_unique_for_overwrite<state>();
    return *held;
}

bool member_decoder_start(member_decoder& d, member_method method, byte_source& source,
                          uint64_t original_size, const decoder_carry& carry)
{
    d.method = method;
    // Taken before a method can read from the source, so that finish can report it for a member
    // that never starts.
    d.start = byte_source_position(source);
    d.shown = nullptr;
    d.shown_count = 0;
    // These defaults stay in force on the early return below: a step then makes nothing and
    // reports complete, and a null end marks that no method was started.
    d.produce = [](member_decoder&, decode_amount) { return decode_step{decode_status::complete, 0, nullptr}; };
    d.end = nullptr;
    d.status = decode_status::complete;
    // A method without a decoder (a directory entry) yields nothing, like
    // an empty member.
    if (original_size == 0 || !member_method_decoded(method))
        return false;
    d.status = decode_status::running;
    switch (method) {
    case member_method::stored:
    case member_method::pm0:
        // The stored state is a direct part of the decoder, so it does not go through made. The
        // functions set here and below capture nothing and receive the decoder as an argument.
        stored_start(d.stored, source, original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return stored_produce(m.stored, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{stored_finish(m.stored, unused), std::nullopt};
        };
        break;
    case member_method::lh1:
        // This is the one method that takes something from the carry, and the one whose end hands
        // a tail on; the others return nullopt.
        lh1_start(made(d.lh1), source, original_size, carry.lh1_tail);
        d.produce = [](member_decoder& m, decode_amount a) { return lh1_produce(*m.lh1, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            uint64_t position = lh1_finish(*m.lh1, unused);
            return member_decode_end{position, lh1_tail_after(*m.lh1)};
        };
        break;
    case member_method::lh4:
    case member_method::lh5:
    case member_method::lh6:
    case member_method::lh7:
    case member_method::lhx:
        // Five methods share one state, so moving from an lh5 member to an lh7 one allocates
        // nothing new.
        static_huffman_start(made(d.static_huffman), source, static_huffman_of(method), original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return static_huffman_produce(*m.static_huffman, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{static_huffman_finish(*m.static_huffman, unused), std::nullopt};
        };
        break;
    case member_method::lzs:
        lzs_start(made(d.lzs), source, original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return lzs_produce(*m.lzs, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{lzs_finish(*m.lzs, unused), std::nullopt};
        };
        break;
    case member_method::lz5:
        lz5_start(made(d.lz5), source, original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return lz5_produce(*m.lz5, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{lz5_finish(*m.lz5, unused), std::nullopt};
        };
        break;
    case member_method::pm1:
    case member_method::pm2:
        pmarc_start(made(d.pmarc), source, method == member_method::pm1 ? pmarc_method::pm1 : pmarc_method::pm2,
                    original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return pmarc_produce(*m.pmarc, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{pmarc_finish(*m.pmarc, unused), std::nullopt};
        };
        break;
    case member_method::lh2:
        lh2_start(made(d.lh2), source, original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return lh2_produce(*m.lh2, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{lh2_finish(*m.lh2, unused), std::nullopt};
        };
        break;
    case member_method::lh3:
        lh3_start(made(d.lh3), source, original_size);
        d.produce = [](member_decoder& m, decode_amount a) { return lh3_produce(*m.lh3, a); };
        d.end = [](member_decoder& m, uint32_t unused) {
            return member_decode_end{lh3_finish(*m.lh3, unused), std::nullopt};
        };
        break;
    case member_method::directory: break;   // never started: not decoded
    }
    return true;
}

// One step of the method, its bytes then shown; false when it made none.
// A step once the member is over makes none and says again why.
static bool step(member_decoder& d, decode_amount amount)
{
    // The result replaces whatever was shown, so callers step only when no shown bytes remain to
    // be taken.
    decode_step made = d.produce(d, amount);
    d.status = made.status;
    d.shown = made.bytes;
    d.shown_count = made.made;
    return made.made > 0;
}

// Hands over all shown bytes and counts them as taken at once. If 100 were shown and 40 used
// through member_decoder_ready, this returns the other 60 before any new step. A return of 0
// leaves *bytes unset.
uint32_t member_decoder_block(member_decoder& d, const uint8_t** bytes)
{
    if (d.shown_count == 0 && !step(d, decode_amount::block))
        return 0;
    uint32_t count = d.shown_count;
    *bytes = d.shown;
    d.shown += count;
    d.shown_count = 0;
    return count;
}

// Here `used` counts bytes taken since the last showing, and what is returned stays untaken until
// the next call. With 5 shown, used 2 returns the remaining 3 without decoding, while used 5 runs
// a least step. The first call passes 0, which also steps, as nothing is shown yet.
uint32_t member_decoder_ready(member_decoder& d, uint32_t used, const uint8_t** bytes)
{
    if (used < d.shown_count) {
        member_decoder_take(d, used);
    } else if (!step(d, decode_amount::least)) {
        // All were used (a step shows the next ones in their place).
        d.shown_count = 0;
        return 0;
    }
    *bytes = d.shown;
    return d.shown_count;
}

member_decode_end member_decoder_finish(member_decoder& d)
{
    if (d.end == nullptr)
        return {d.start, std::nullopt};
    // The method needs the untaken count because it may have decoded further than the caller read.
    member_decode_end end = d.end(d, d.shown_count);
    // Cleared so that a second finish does not report the same bytes as unused again.
    d.shown_count = 0;
    return end;
}
