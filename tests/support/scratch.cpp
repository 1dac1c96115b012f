/*
 * Runs a program as a forked child and hands back its output and how it ended, with small file
 * helpers underneath. A run makes a scratch directory, puts standard input there as a file unless
 * a terminal supplies it, and forks. The child goes through exec_child, which sets up descriptors,
 * limits and user before the exec. The parent polls until the child ends or its time limit passes,
 * then collect_output reads the kept outputs and removes the directory. Background runs split this
 * at the fork: start_program hands its state to finish_program, which must be called to reap the
 * child and clean up.
 */
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

std::string make_scratch_dir()
{
    // An empty TMPDIR counts as unset, since it would otherwise put the directory at the root.
    // mkdtemp replaces the six X's in place, so templ holds the real name when it is returned.
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/kavrel-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

void write_file(const std::string& path, const bytes& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    out.close();   // a buffered tail that cannot be written fails only here
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, const std::string& content)
{
    write_file(path, to_bytes(content));
}

bytes read_file(const std::string& path)
{
    // Only a failed open throws; an empty file gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bytes joined(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool file_exists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is missing counts as absent, while a
    // directory counts as present.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> directory_entries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, so sorting lets a test compare the list with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

bytes to_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

static std::string slurp(const std::string& path)
{
    bytes content = read_file(path);
    return std::string(content.begin(), content.end());
}

// In the forked child: standard input from `in`, the two outputs into the
// files of `io` (or as `options` says), then the program. Never returns.
[[noreturn]] static void exec_child(int in, const std::string& io, const std::string& cwd,
                                    const std::string& binary, const std::vector<std::string>& args,
                                    const run_options& options = {})
{
    // The outputs are opened before the chdir, so a relative redirect path is taken from the
    // test's own directory, not from cwd. They are also opened before the user changes below, with
    // the rights of the test process.
    std::string out_path = options.stdout_path.empty() ? io + "/stdout" : options.stdout_path;
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string err_path = options.stderr_path.empty() ? io + "/stderr" : options.stderr_path;
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Every setup failure ends in status 127. _exit is used because exit would flush stdio buffers
    // and run exit handlers copied from the test process by the fork.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(cwd.c_str()) != 0)
        _exit(127);
    // The descriptors are closed only now: had 0 been free earlier, one of the opens above could
    // have been given that number.
    if (options.stdin_closed)
        close(0);
    if (options.stdout_closed)
        close(1);
    int reader_gone[2];
    if (options.stdout_reader_gone && (pipe(reader_gone) != 0 || dup2(reader_gone[1], 1) < 0))
        _exit(127);
    // With both original ends closed, descriptor 1 is a pipe end without a reader, so a write to
    // it raises SIGPIPE, or fails with EPIPE where the signal is ignored.
    if (options.stdout_reader_gone) {
        close(reader_gone[0]);
        close(reader_gone[1]);
    }
    // An ignored signal stays ignored across exec, so the default is set explicitly too; otherwise
    // the child would depend on how the test process was started.
    std::signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    // A child that a test ends by a signal leaves no core file among the
    // files the test compares.
    rlimit no_core{0, 0};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0)
        _exit(127);
    if (options.file_size_limit >= 0) {
        // Ignoring the signal turns a write past the limit into an EFBIG error that the program
        // can handle, instead of its death. A limit of 0 is valid and refuses any file growth; a
        // negative one means no limit.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                     static_cast<rlim_t>(options.file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
    }
    if (options.memory_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.memory_limit), static_cast<rlim_t>(options.memory_limit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
    }
    for (const std::string& entry : options.environment)
        putenv(const_cast<char*>(entry.c_str()));   // lives until the exec
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (options.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.user) != 0 || setuid(options.user) != 0))
        _exit(127);
    // By convention the first argument is the program's own path, and execv needs the closing null
    // pointer. execv returns only on failure, which gives 127 like the failures above.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
}

// A child still running at the end of its time limit fails the test that
// ran it, whatever that test checks: a walk that loops must not hang the
// suite, nor pass it. The child is killed; its wait status is returned.
static int kill_at_time_limit(pid_t child, const std::string& binary)
{
    // ADD_FAILURE records the failure without leaving the function, so the child is still killed
    // and reaped and the caller can still collect its output.
    ADD_FAILURE() << binary << " was still running at the end of its time limit and was killed";
    int wait_status = 0;
    kill(child, SIGKILL);
    waitpid(child, &wait_status, 0);
    return wait_status;
}

// Waits for the child for at most `limit_s` seconds, then kills it.
static int wait_with_limit(pid_t child, const std::string& binary, int limit_s, bool& timed_out)
{
    int wait_status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    while (std::chrono::steady_clock::now() < deadline) {
        // WNOHANG makes waitpid return 0 while the child runs, so the loop looks about once a
        // millisecond. The call that returns the pid also reaps the child. With a limit of 0 the
        // loop is never entered and the child is killed at once.
        if (waitpid(child, &wait_status, WNOHANG) == child)
            return wait_status;
        usleep(1000);
    }
    timed_out = true;
    return kill_at_time_limit(child, binary);
}

// The outputs the child left in `io`, which is removed.
static void collect_output(const std::string& io, run_result& result)
{
    result.out = file_exists(io + "/stdout") ? slurp(io + "/stdout") : "";   // elsewhere when redirected
    // Standard error is read unconditionally, and read_file throws when the file is missing, so a
    // caller that redirects it must leave a file here.
    result.err = slurp(io + "/stderr");
    std::filesystem::remove_all(io);
}

run_result run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, const run_options& options)
{
    std::string io = make_scratch_dir();
    chmod(io.c_str(), 0777);   // a child that drops its rights still writes its outputs here
    // Input and kept outputs are files rather than pipes, so neither side can block on a full pipe
    // while the parent merely waits.
    write_file(io + "/stdin", options.input);
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        exec_child(open((io + "/stdin").c_str(), O_RDONLY), io, cwd, binary, args, options);
    run_result result;
    int wait_status = wait_with_limit(child, binary, options.time_limit_s, result.timed_out);
    // A program that exits with 3 gives status 3 and signal 0; one that dies of SIGSEGV gives
    // status -1 and that signal's number. After a time limit the SIGKILL is the harness's own, so
    // signal_number stays 0 and timed_out tells the story.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.signal_number = WIFSIGNALED(wait_status) && !result.timed_out ? WTERMSIG(wait_status) : 0;
    collect_output(io, result);
    return result;
}

background_run start_program(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& cwd, const run_options& options)
{
    background_run run;
    run.binary = binary;
    run.io = make_scratch_dir();
    run.options = options;
    chmod(run.io.c_str(), 0777);
    write_file(run.io + "/stdin", options.input);
    int held[2] = {-1, -1};
    // O_CLOEXEC closes the child's inherited copy of the writing end at the exec. If the program
    // kept that copy, it would hold its own input open and never see an end. The dup2 onto
    // descriptor 0 does not carry the flag over.
    if (options.stdin_held_open && pipe2(held, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    run.pid = fork();
    if (run.pid < 0)
        throw std::runtime_error("fork failed");
    if (run.pid == 0) {
        int in = options.stdin_held_open ? held[0] : open((run.io + "/stdin").c_str(), O_RDONLY);
        exec_child(in, run.io, cwd, binary, args, options);
    }
    if (options.stdin_held_open) {
        // The parent keeps only the writing end; holding it in run.stdin_writer is what keeps the
        // input from ending.
        close(held[0]);
        run.stdin_writer = held[1];
        // Far below a pipe's capacity, so that the write never waits.
        if (write(held[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
            throw std::runtime_error("cannot write standard input");
    }
    return run;
}

bool program_ended(const background_run& run)
{
    // WNOWAIT leaves the ended child unreaped, so finish_program can still fetch its status. With
    // WNOHANG, waitid also returns 0 when nothing has ended, which is why info starts zeroed and
    // si_pid is compared.
    siginfo_t info{};
    return waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid;
}

run_result finish_program(background_run& run)
{
    run_result result;
    // The held input is closed only after this wait, so a program that reads to the end of its
    // input runs into the time limit here.
    int wait_status = wait_with_limit(run.pid, run.binary, run.options.time_limit_s, result.timed_out);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.signal_number = WIFSIGNALED(wait_status) && !result.timed_out ? WTERMSIG(wait_status) : 0;
    collect_output(run.io, result);
    run.pid = -1;
    if (run.stdin_writer >= 0)
        close(run.stdin_writer);
    run.stdin_writer = -1;
    return result;
}

run_result run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input)
{
    run_options options;
    options.input = input;
    return run_program(binary, args, cwd, options);
}

run_result run_kavrel(const std::vector<std::string>& args, const std::string& cwd, const std::string& input)
{
    return run_program(KAVREL_BINARY, args, cwd, input);
}

terminal_run run_on_terminal(const std::string& binary, const std::vector<std::string>& args,
                             const std::string& cwd, char key)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    std::string io = make_scratch_dir();
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // Only a session leader without a controlling terminal can acquire one, so setsid comes
        // before TIOCSCTTY. The program then finds this terminal as /dev/tty too.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        close(master);
        exec_child(slave, io, cwd, binary, args);
    }

    // The key goes in once the program has left line mode, so that it would
    // wait forever for an Enter that never comes if it had not.
    terminal_run run;
    int wait_status = 0;
    bool typed = false, ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run_options{}.time_limit_s);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        termios now;
        // The parent keeps the slave open to watch its mode: ICANON off means line mode has been
        // left. typed stays false if the write fails, so the key is tried again on the next round.
        if (!typed && tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON))
            typed = write(master, &key, 1) == 1;
        ended = waitpid(child, &wait_status, WNOHANG) == child;
        if (!ended)
            usleep(10000);
    }
    if (!ended)
        wait_status = kill_at_time_limit(child, binary);
    // The settings are read before either end is closed, while the terminal still exists.
    termios after;
    run.terminal_restored =
        tcgetattr(slave, &after) == 0 && (after.c_lflag & ICANON) && (after.c_lflag & ECHO);
    close(master);
    close(slave);
    run.result.status = ended && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    collect_output(io, run.result);
    return run;
}

// The terminal on standard output, or on standard error.
static run_result run_with_terminal(const std::string& binary, const std::vector<std::string>& args,
                                    const std::string& cwd, const terminal_size_report& size, bool on_error,
                                    int time_limit_s, const std::vector<std::string>& environment = {})
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    if (size.columns || size.rows) {
        // winsize takes rows before columns, the reverse of terminal_size_report.
        winsize reported{size.rows, size.columns, size.width_px, size.height_px};
        ioctl(slave, TIOCSWINSZ, &reported);
    }
    termios raw;
    tcgetattr(slave, &raw);
    // Raw mode turns off output processing, which would otherwise turn each "\n" into "\r\n" in
    // the received text.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    run_options options;
    options.environment = environment;
    (on_error ? options.stderr_path : options.stdout_path) = ttyname(slave);
    std::string io = make_scratch_dir();
    write_file(io + "/stdin", bytes{});
    // collect_output then finds an empty file for the redirected stream, and its content is
    // replaced by the received text at the end.
    write_file(io + (on_error ? "/stderr" : "/stdout"), bytes{});   // the terminal takes their place
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(master);
        exec_child(open((io + "/stdin").c_str(), O_RDONLY), io, cwd, binary, args, options);
    }
    // The child's inherited copy keeps the terminal and its raw settings alive until exec_child
    // opens it by name. The parent's copy must go, or the master would never report a hang-up.
    close(slave);

    // The terminal is read while the program runs, so that it never waits
    // for room to write.
    std::string received;
    auto drain = [&] {
        pollfd ready{master, POLLIN, 0};
        char chunk[4096];
        // A timeout of 0 makes poll return at once, so drain takes what is there and never holds
        // up the time limit check.
        while (poll(&ready, 1, 0) > 0) {
            ssize_t got = read(master, chunk, sizeof chunk);
            if (got <= 0)
                break;   // the terminal is hung up once the program has closed it
            received.append(chunk, static_cast<std::size_t>(got));
        }
    };
    run_result result;
    int wait_status = 0;
    bool ended = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_s);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        drain();
        ended = waitpid(child, &wait_status, WNOHANG) == child;
        if (!ended)
            usleep(1000);
    }
    if (!ended) {
        result.timed_out = true;
        wait_status = kill_at_time_limit(child, binary);
    }
    // Output written between the last drain and the program's end is still waiting in the terminal
    // and is fetched here.
    drain();
    close(master);
    result.status = ended && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    collect_output(io, result);
    (on_error ? result.err : result.out) = received;
    return result;
}

run_result run_with_terminal_output(const std::string& binary, const std::vector<std::string>& args,
                                    const std::string& cwd, const terminal_size_report& size,
                                    const std::vector<std::string>& environment)
{
    return run_with_terminal(binary, args, cwd, size, false, run_options{}.time_limit_s, environment);
}

run_result run_with_terminal_error(const std::string& binary, const std::vector<std::string>& args,
                                   const std::string& cwd, int time_limit_s)
{
    return run_with_terminal(binary, args, cwd, {}, true, time_limit_s);
}
