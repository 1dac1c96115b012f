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
bytes to_bytes(const std::string& text);

struct run_result {
    std::string out;
    std::string err;
    int status = -1;   // exit status, or -1 when the process did not exit normally
};

// Runs `binary` with `args` in directory `cwd`; standard input is `input`
// (and then its end).
run_result run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input = "");

run_result run_kavrel(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& input = "");

// Runs `binary` with a terminal as its standard input; `key` is typed once
// the program has put the terminal into raw mode. `terminal_restored` tells
// whether line mode and echo were back on when it ended. A run that does not
// end within 20 seconds is killed and reported with status -1.
struct terminal_run {
    run_result result;
    bool terminal_restored = false;
};
terminal_run run_on_terminal(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& cwd, char key);
