/*
 * Decodes one fuzz input's member up to three times and compares the runs: by blocks from memory,
 * a byte at a time, and, when a piece size is set, from a refilled source. The run by blocks comes
 * first because it is checked on its own and then serves as the yardstick for the others. The
 * first broken rule ends the work and leaves its text in `problem`; the return value tells only
 * whether the input was long enough.
 */
#include "tests/fuzz/rare_fuzz_input.h"

#include <span>

static const char* status_name(decode_status status)
{
    switch (status) {
    case decode_status::running: return "running";
    case decode_status::complete: return "complete";
    case decode_status::data_ended: return "data ended";
    default: return "damaged";
    }
}

// Judges one run by itself, with an empty string for a pass. A size too large is tested before the
// status, so it gets its own message.
static std::string check_run(const rare_run& run, uint64_t original_size, std::size_t data_size)
{
    if (run.status == decode_status::running)
        return "stopped making bytes but says running";
    if (run.output.size() > original_size)
        return "made more than the original size";
    // Both directions count: 9 of 10 bytes with `complete` fails, and so does 10 of 10 with
    // `data_ended`.
    if ((run.status == decode_status::complete) != (run.output.size() == original_size))
        return std::string("made ") + std::to_string(run.output.size()) + " of " + std::to_string(original_size) +
               " bytes and says " + status_name(run.status);
    if (run.finish > data_size)
        return "left the input past the data";
    return {};
}

bool rare_fuzz_input(const rare_harness& harness, const uint8_t* data, std::size_t size, std::string& problem)
{
    if (size < 4)
        return false;
    // The remainder keeps the index inside the harness's methods: with three of them the value 3
    // wraps to 0. A flag byte of 0x1E gives index 2 and, from its upper bits, pieces of 7 bytes.
    const rare_method method = harness.methods[(data[0] & 3) % harness.method_count];
    const std::size_t chunk = data[0] >> 2;
    // Low byte first, so 0x10 0x27 0x00 asks for 10000 bytes; three bytes cap the size at
    // 16777215.
    const uint64_t original_size = uint64_t(data[1]) | uint64_t(data[2]) << 8 | uint64_t(data[3]) << 16;
    std::span<const uint8_t> member(data + 4, size - 4);
    rare_run memory = rare_decode(method, member, original_size);
    problem = check_run(memory, original_size, member.size());
    if (!problem.empty())
        return true;
    // A byte at a time, the member ends as by blocks.
    rare_run least = rare_decode(method, member, original_size, 0, decode_amount::least);
    if (least.output != memory.output || least.status != memory.status ||
        (method != rare_method::lhx && least.finish != memory.finish)) {
        problem = std::string("a byte at a time: ") + std::to_string(least.output.size()) + " bytes, " +
                  status_name(least.status) + ", finish " + std::to_string(least.finish) + "; by blocks " +
                  std::to_string(memory.output.size()) + " bytes, " + status_name(memory.status) + ", finish " +
                  std::to_string(memory.finish);
        return true;
    }
    if (chunk == 0)
        return true;
    rare_run refilled = rare_decode(method, member, original_size, chunk);
    problem = check_run(refilled, original_size, member.size());
    // The static-Huffman decoder leaves the input a byte apart after damage
    // depending on its source (see its finish); where damaged -lhx- data ends
    // is not compared.
    bool finish_compared = method != rare_method::lhx || memory.status != decode_status::damaged;
    // A fault `check_run` found in the refilled run keeps its message; the comparison is made only
    // when there is none.
    if (problem.empty() && (refilled.output != memory.output || refilled.status != memory.status ||
                            (finish_compared && refilled.finish != memory.finish)))
        problem = std::string("refilled by ") + std::to_string(chunk) + ": " +
                  std::to_string(refilled.output.size()) + " bytes, " + status_name(refilled.status) + ", finish " +
                  std::to_string(refilled.finish) + "; from memory " + std::to_string(memory.output.size()) +
                  " bytes, " + status_name(memory.status) + ", finish " + std::to_string(memory.finish) +
                  (refilled.output == memory.output ? "" : "; other bytes");
    return true;
}
