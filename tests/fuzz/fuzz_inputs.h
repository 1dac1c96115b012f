// The entry points that take outside bytes, driven from one fuzz input
// each. The libFuzzer harnesses and the regression test over kept inputs
// call the same functions, so a kept input replays exactly what the fuzzer ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A walk input: 8 bytes of settings, then the archive.
//
//   0     bits 0-1: 0 verbose list, 1 narrow list, 2 and 3 typing to
//         standard output; bits 2-5: "@" values given: header offset,
//         data offset, original size, name
//   1-2   header offset, 16 bits, taken modulo the archive size + 1
//   3-4   data offset, the same
//   5-7   original size, 24 bits, of which the low 20 are used
//
// Builds the options of such a run and walks the archive from an in-memory
// file. False when the input is left out: too short, or typing
// that would decode more than output_budget bytes.
bool walk_fuzz_input(const uint8_t* data, std::size_t size);

// Typing and extraction decode every member to its full original size, and
// a header may claim 2 GB; a run that would produce more than this is left
// out to keep runs short. The decoder's own harness takes members up to 1 MiB.
inline constexpr uint64_t output_budget = 1 << 16;

// An extract input: 4 bytes, then the archive.
//
//   0     bit 0: before the walk the directory holds LINK, a dangling link
//         to a name outside it, FIFO, a FIFO, and OLD, a regular file
//   1-3   the keys that answer the overwrite questions in turn; after them
//         the end of input answers
//
// Extracts every member into the "inside" directory that extract_fuzz_start
// made, emptied first, with that directory current, and then looks at what
// the walk left around it. The caller's current directory is put back.
enum class extract_outcome {
    left_out,       // too short, or over the output budget
    contained,      // every file the walk made is inside, LINK and FIFO as they were
    escaped,        // a file appeared outside the directory
    trap_changed,   // LINK or FIFO was written through or replaced
};
extract_outcome extract_fuzz_input(const uint8_t* data, std::size_t size);

// Makes a fresh directory with an "inside" directory in it, once per process.
void extract_fuzz_start();

// A header input: the bytes of one member header of any level and whatever
// follows it. The header is read in steps as the walk reads it, then parsed
// when it is whole.
struct header_run {
    std::size_t input_size = 0;
    int result = 0;               // a header_bytes_read: 0 complete, 1 invalid, 2 cut
    std::size_t read = 0;         // bytes the steps took from the input
    std::size_t kept = 0;         // bytes of the header held at the end
    bool same_bytes = false;      // those are the input's first bytes
    uint64_t data_offset = 0;     // of the parsed header
    std::size_t name_size = 0;
    bool json_ok = false;         // its JSON line parses, and its path_hex gives back the stored path
    // The search for a header inside the input, read as a file of other
    // bytes: it stops at the first offset where a whole header holds (every
    // offset tried one by one, in an input of 64 KiB or less), or at none.
    bool search_ok = false;
};
// False when the input is empty.
bool header_fuzz_input(const uint8_t* data, std::size_t size, header_run& run);

// A header run is right when its steps took no more than the input and the
// bytes it kept are the input's own; a whole header is exactly as long as
// the bytes read for it, puts its data right after them, and lists as a
// line of JSON that keeps the stored path.
bool header_run_ok(const header_run& run);

// A decoder input: bytes 0 and 1 and the low 4 bits of byte 2 are the
// original size (under 1 MiB), bit 7 of byte 2 asks for a stored member, and
// the rest is the member's data.
struct decode_run {
    uint32_t original_size = 0;
    bool started = false;       // the decoder started: the size is not 0
    uint32_t produced = 0;      // bytes before the first -1
    bool stays_ended = false;   // the call after the first -1 returned -1 too
    bool data_ended = false;    // the input ran out first
    // Read by blocks the member ends as read a byte at a time, and a reader
    // that gives up after k bytes leaves it as a member of k bytes does: the
    // bytes, the data's end, where the input stands and the window's tail.
    bool ways_agree = true;
};
// False when the input is shorter than its 3 leading bytes.
bool decode_fuzz_input(const uint8_t* data, std::size_t size, decode_run& run);

// A decode run is right when the decoder started exactly for a nonzero size
// and then produced exactly the original size, or less when its data ended,
// whichever way it was read.
bool decode_run_ok(const decode_run& run);

// A ring decoder input (-lzs- and -lz5-): 4 bytes, then the member's data.
//
//   0     bit 0: -lz5- (else -lzs-); bits 1-3: the second run's source
//         hands out 2^n bytes per refill (n = 7: the whole span at once)
//   1-3   the original size, low 20 bits
//
// Decodes the data twice: by blocks from the span, and a byte at a time from
// a source that refills in small pieces.
struct ring_decode_run {
    uint32_t original_size = 0;
    std::size_t data_size = 0;
    uint32_t produced = 0;          // bytes of the run by blocks
    bool complete = false;          // its state at the end
    bool data_ended = false;
    bool blocks_bounded = true;     // no block took the output past the original size
    uint64_t used = 0;              // input bytes it took
    bool runs_agree = false;        // the byte-at-a-time run gave the same bytes, state and input used
    bool stays_ended = false;       // both decoders gave nothing more after their end
};
// False when the input is shorter than its 4 leading bytes.
bool ring_decode_fuzz_input(const uint8_t* data, std::size_t size, ring_decode_run& run);

// Right when the decoder produced exactly the original size, or less when
// (and only when) its data ended, took no more input than there was, never
// passed the original size, and both ways of pulling agree.
bool ring_decode_run_ok(const ring_decode_run& run);

// A viewer input: 4 bytes, then the member's data.
//
//   0     bits 0-1: the emulated card, 1 CGA, 2 Hercules, 0 and 3 VGA;
//         bit 2: a picture is still showing from an earlier member (as
//         under S); bit 3: PCX pictures in the file's view
//         (KAVREL_VIEW=file); bit 4: the data is coded (-lh1-) rather
//         than stored;
//         bit 7: no key is awaited (option S), else a key is waiting at
//         once (G)
//   1-3   the original size of coded data, low 20 bits; stored data is as
//         long as the input
//
// Starts the emulated PC with that card and shows the member as option G or
// S would, then renders the picture that S leaves on the screen. False when
// the input is too short.
struct viewer_run {
    bool waited = false;     // a key was awaited
    int16_t mode_left = 0;   // the viewer's current video mode after the picture
};
bool view_fuzz_input(const uint8_t* data, std::size_t size, viewer_run& run);

// After a key was awaited the screen is back in text and no mode is left.
bool viewer_run_ok(const viewer_run& run);

// A static-Huffman decoder input: 4 bytes, then the member's data.
//
//   0     bits 0-1: the method, -lh4- to -lh7-; bit 2: the member is taken a
//         byte at a time, else by blocks; bits 4-7: 0 for data in memory,
//         else it comes through a source refilled that many bytes at a time
//   1-3   the original size, low 20 bits
//
// Decodes the member and checks that it produced at most its original
// size, exactly that when complete, and stayed over; members of up to 64 KiB
// must also give the reference decoder's bytes and outcome. False when the
// input is too short; `problem` says what went wrong, empty when nothing.
bool static_huffman_fuzz_input(const uint8_t* data, std::size_t size, std::string& problem);

// A Mac member's data, the input whole, its length the original size.
//
// Reads the MacBinary header; where it holds, both forks must lie inside
// the member, and the AppleDouble file made of its resource fork must be as
// long as its layout says and begin with its magic number. False when any
// of that does not hold.
bool mac_binary_fuzz_input(const uint8_t* data, std::size_t size);
