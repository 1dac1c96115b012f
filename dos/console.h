// Console keys. On a terminal one key is read without waiting for Enter;
// otherwise one byte of standard input is the key. A live screen that takes
// the keys itself (a window) is asked in their place by the screens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// The key's character (0 to 255), echoed to standard error, or -1 at the end
// of standard input.
int16_t read_key_echo();

// The same without the echo.
int16_t read_key_no_echo();

// The DOS test for a waiting key (INT 21h function 0Bh): 0xFF when a key is
// waiting, else 0; the key stays unread. The end of standard input counts as
// a waiting key, which the next read reports as -1, so that a loop over the
// test ends on a script. The test waits a short while for a key before it
// answers 0, so that such a loop sleeps instead of spinning.
int16_t dos_key_test();

// Another key source, for the fuzzers that answer the prompts: `test` acts
// as dos_key_test, `read` as read_key_no_echo. Null pointers put back the
// terminal and standard input. (A window's keys are read through the
// screens, screens/screen.h.)
void console_attach_keys(int16_t (*test)(), int16_t (*read)());

// Standard input as a key source beside a live screen's own, without a
// wait: 0xFF when a key is waiting there, else 0. A terminal is asked only
// while the program is in its foreground (a job in the background would be
// stopped for touching it); any other input has a key waiting when a byte
// or its end can be read.
int16_t standard_input_key_test();

// The key that standard_input_key_test found, as read_key_no_echo reads it:
// the byte, or -1 at the end.
int16_t standard_input_key_read();

// Run first. Each of the descriptors 0, 1 and 2 that is closed is opened on
// /dev/null for reading, so that no file the program opens can take its
// place: an archive opened as descriptor 0 would be read as answers. The end
// of input then answers N, and a write to a closed output fails and is
// reported as a write error.
void standard_descriptors_start();

// `text` as it is to be printed on `stream`. On a terminal the control bytes
// (below 0x20, and 0x7F) show as "?", so that a name from an archive cannot
// move the cursor, rewrite a line or send the terminal commands; a pipe or a
// file gets every byte. The result lives until the next call.
const char* terminal_safe(std::FILE* stream, const char* text);

// Whether a write to standard output has failed in this run, and why (the
// errno of the first failure). Every writer to standard output sets it; it
// stays set. One place then says "kavrel: write error: REASON" on standard
// error and ends the run with status 255, so that a script never takes cut
// lines or data for the whole.
struct output_state {
    bool failed = false;
    int error = 0;
};

// A write to standard output has just failed, errno telling why.
void output_failed(output_state& output);

// The flush of what standard output still buffers; a failure sets `output`.
void flush_standard_output(output_state& output);

// "kavrel: write error: REASON" on standard error, for a failed `output`.
void report_output_failure(const output_state& output);

// Formatted printing on `stream`. A failed write to standard output sets
// `output`. Nothing is done about a failure on standard error, where it
// could not be told.
[[gnu::format(printf, 3, 4)]] void print_to(output_state& output, std::FILE* stream, const char* format, ...);

// The same for text already made, as it is: no format is read.
void put_to(output_state& output, std::FILE* stream, std::string_view text);
