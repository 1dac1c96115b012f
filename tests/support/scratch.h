// Files and processes for the end-to-end tests: a fresh directory per test,
// small file helpers, and a run of a built binary with its exact output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// A new empty directory under the system's temporary directory.
std::string make_scratch_dir();

void write_file(const std::string& path, const bytes& content);
void write_file(const std::string& path, const std::string& content);
bytes read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names in a directory, "." and ".." left out, sorted; empty when it
// cannot be read.
std::vector<std::string> directory_entries(const std::string& path);
bytes to_bytes(const std::string& text);
// `a` followed by `b`.
bytes joined(bytes a, const bytes& b);

struct run_result {
    std::string out;
    std::string err;
    int status = -1;          // exit status, or -1 when the process did not exit normally
    int signal_number = 0;    // the signal that ended it, when one did
    bool timed_out = false;   // killed at the end of its time limit
};

// How a child runs. By default its standard input is `input` (and then its
// end), its two outputs are kept, and it is killed after a minute, which
// fails the test that ran it (the limit allows for the sanitizer build on a
// loaded machine of two cores: a run that ends waits no longer).
struct run_options {
    std::string input;
    bool stdin_closed = false;         // descriptor 0 closed
    bool stdout_closed = false;        // descriptor 1 closed
    std::string stdout_path;           // a file standard output goes to instead (e.g. /dev/full)
    std::string stderr_path;           // a file standard error goes to instead of being kept
    bool stdout_reader_gone = false;   // standard output is a pipe whose reading end is closed
    bool sigpipe_ignored = false;      // SIGPIPE ignored, as the child inherits it
    long long file_size_limit = -1;    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
    long long memory_limit = -1;       // RLIMIT_AS in bytes: an allocation past it fails
    int user = -1;                     // user and group id to run as (root can drop to it)
    int time_limit_s = 60;
    std::vector<std::string> environment;   // NAME=VALUE entries set for the child
    // A background run only: standard input is a pipe that gives `input`
    // and then stays open, without an end, until the run is finished.
    bool stdin_held_open = false;
};

run_result run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, const run_options& options);

// The same run in two steps, for a test that acts on the program while it
// runs: start it, then wait for its end (killed at its time limit, counted
// from the wait).
struct background_run {
    int pid = -1;
    int stdin_writer = -1;   // the pipe's end held open (stdin_held_open)
    std::string binary;
    std::string io;
    run_options options;
};
background_run start_program(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& cwd, const run_options& options);
bool program_ended(const background_run& run);   // without waiting; the status stays for finish_program
run_result finish_program(background_run& run);

// Runs `binary` with `args` in directory `cwd`; standard input is `input`
// (and then its end).
run_result run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input = "");

run_result run_kavrel(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input = "");

// Runs `binary` with a terminal (in raw mode, so that every byte arrives as
// written) as its standard output; standard input is at its end. `out` holds
// what the terminal received. The terminal reports the size `size` (columns,
// rows and pixels) where one is given.
struct terminal_size_report {
    unsigned short columns = 0, rows = 0, width_px = 0, height_px = 0;
};
// `environment` holds NAME=VALUE entries set for the child (a locale, say).
run_result run_with_terminal_output(const std::string& binary, const std::vector<std::string>& args,
                                    const std::string& cwd, const terminal_size_report& size = {},
                                    const std::vector<std::string>& environment = {});
// The same with the terminal as standard error instead (`err` holds what it
// received), killed after `time_limit_s` seconds.
run_result run_with_terminal_error(const std::string& binary, const std::vector<std::string>& args,
                                   const std::string& cwd, int time_limit_s);

// Runs `binary` with a terminal as its standard input; `key` is typed once
// the program has put the terminal into raw mode. `terminal_restored` tells
// whether line mode and echo were back on when it ended. A run that does not
// end within a minute is killed, fails the test and reports status -1.
struct terminal_run {
    run_result result;
    bool terminal_restored = false;
};
terminal_run run_on_terminal(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& cwd, char key);
