/*
 * Codes members on a pool of threads and writes them in input order from the calling thread.
 * Workers take indexes from shared_state, and prepare_member leaves for each a member_work with
 * either a spool of coded bytes or the open file to copy. write_members waits for one entry after
 * another, hands it to write_member and then raises written, which lets the workers take further
 * members. One mutex and one condition variable cover the counters and done flags, while the stop
 * flag and the byte count are atomic. After a failure the workers are stopped and joined before
 * leftover descriptors are closed.
 */
#include "tools/pack_writer.h"

#include "archive/crc16.h"
#include "encoder/lhx_encoder.h"
#include "names/terminal_columns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

// Prefers the affinity mask, so a process confined to two processors starts two workers.
// hardware_concurrency may return 0, hence the floor of 1.
unsigned available_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A member's coded stream: in memory while it is small, then in an unnamed
// file in the archive's directory, so that workers that run ahead of the
// writer hold a few megabytes each, whatever the members' sizes.
static constexpr std::size_t spool_memory_bytes = std::size_t{1} << 20;
// Members a worker may be ahead of the writer: enough that a large member
// does not hold the others up, few enough that their spools and open files
// stay bounded (a megabyte and a descriptor or two each).
static constexpr std::size_t members_ahead = 8;

// The stream lies wholly in memory while fd is -1 and wholly in the file once a spill has
// succeeded. size counts the bytes appended, wherever they went.
struct spool {
    std::vector<uint8_t> memory;
    int fd = -1;
    uint64_t size = 0;
    int error = 0;   // errno of a failed spill
};

static int unnamed_file_in(const std::string& directory)
{
    int fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors are how a kernel or file system without O_TMPFILE answers; another one,
    // such as missing permission, is returned at once.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string pattern = directory + "/.lzhpack-spool-XXXXXX";
    // mkostemp writes the chosen name into pattern. Unlinking that name at once leaves a file that
    // lives only as long as its descriptor.
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

static bool write_all(int fd, std::span<const uint8_t> bytes)
{
    // write may take only part of the bytes, so the loop goes on with the rest; an interrupted
    // call is simply repeated.
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

static void spool_append(spool& coded, std::span<const uint8_t> bytes, const std::string& directory)
{
    coded.size += bytes.size();
    // The coder's write callback returns nothing, so the first errno is kept here and later pieces
    // are dropped; prepare_member looks at it when the coder is done.
    if (coded.error != 0)
        return;
    // The limit is 1048576 bytes: with 1000000 held, 60000 more do not fit, so the 1000000 go to
    // the file first and the 60000 after them, which keeps the order.
    if (coded.fd < 0 && coded.memory.size() + bytes.size() <= spool_memory_bytes) {
        coded.memory.insert(coded.memory.end(), bytes.begin(), bytes.end());
        return;
    }
    if (coded.fd < 0) {
        coded.fd = unnamed_file_in(directory);
        if (coded.fd < 0 || !write_all(coded.fd, coded.memory)) {
            coded.error = errno;
            return;
        }
        coded.memory = {};
    }
    if (!write_all(coded.fd, bytes))
        coded.error = errno;
}

// May be repeated, as fd becomes -1; write_members goes over the spools once more at the end. size
// is left alone, so prepare_member resets it itself.
static void spool_close(spool& coded)
{
    if (coded.fd >= 0)
        close(coded.fd);
    coded.fd = -1;
    coded.memory = {};
}

// What a worker made of one member.
struct member_work {
    // Set under the lock as the worker's last step; from then on only the writer touches the
    // entry.
    bool done = false;
    std::string failure;   // why the member cannot be written; empty when it can
    spool coded;
    bool coded_smaller = false;
    // Stays false when the worker did not read the file, as for lh0 and empty files; copy_stored
    // then has no earlier CRC to compare with.
    bool crc_known = false;
    uint16_t crc = 0;
    int fd = -1;   // the file, kept open while it is still to be copied
};

// next, written and the done flags are used under lock; stop and bytes_done are atomic because
// file_reader touches them without it. work has its full size from the start and never grows, so
// references into it stay valid while workers fill other entries.
struct shared_state {
    const std::vector<pack_input>& inputs;
    const pack_run& run;
    std::string directory;   // the archive's, for the spools
    std::vector<member_work> work;
    std::mutex lock{};
    std::condition_variable changed{};
    std::size_t next = 0;      // the next member a worker takes
    std::size_t written = 0;   // members the writer has finished
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> bytes_done{0};
};

static const char* const changed_size = "changed size while it was read; no archive written";

// Reads the file's bytes in order, adding them to the CRC; 0 at its end, on
// an error (kept in `error`) or when the run stops.
struct file_reader {
    int fd;
    shared_state& state;
    uint16_t crc = 0;
    uint64_t count = 0;
    int error = 0;

    std::size_t operator()(std::span<uint8_t> piece)
    {
        // The coder sees a stop as the end of the file and comes back early. The failure that
        // follows is not printed, since stop is set only after the writer has left its loop.
        if (state.stop.load())
            return 0;
        for (;;) {
            ssize_t got = read(fd, piece.data(), piece.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = errno;
                return 0;
            }
            crc = crc16_update(crc, piece.data(), static_cast<std::size_t>(got));
            count += static_cast<uint64_t>(got);
            state.bytes_done += static_cast<uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
    }
};

// Whether one more byte can be read: the file has grown past its size.
static bool grew(int fd)
{
    uint8_t byte;
    ssize_t got;
    while ((got = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return got > 0;
}

// lh0 has no coder, and prepare_member does not call this for it. A false result is reported there
// as a changed size.
static bool code_member(std::size_t size, const pack_options& options,
                        const read_piece& read, const write_piece& write)
{
    switch (options.method) {
    case pack_method::lh1: return lh1_compress_pieces(size, read, write);
    case pack_method::lh5: return lhx_compress_pieces(size, static_huffman_method::lh5, read, write);
    case pack_method::lh6: return lhx_compress_pieces(size, static_huffman_method::lh6, read, write);
    case pack_method::lh7: return lhx_compress_pieces(size, static_huffman_method::lh7, read, write);
    case pack_method::lh0: break;
    }
    return true;
}

// Opens the file that lstat looked at, never another one put in its place.
static int open_checked(const pack_input& input, std::string& failure)
{
    int fd = open(input.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = std::strerror(errno);
        return -1;
    }
    struct stat status {};
    // fstat asks about the open descriptor, so the file checked is the very one that will be read,
    // whatever happens to the path later.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_dev != input.device ||
        status.st_ino != input.inode) {
        close(fd);
        failure = "replaced by another file while the inputs were read";
        return -1;
    }
    return fd;
}

// Does the long work on a local result without the lock and publishes it at the end, so other
// threads are not held up. Directories and links pass through with only done set.
static void prepare_member(shared_state& state, std::size_t index)
{
    const pack_input& input = state.inputs[index];
    member_work result;
    if (input.source.kind == entry_kind::file) {
        result.fd = open_checked(input, result.failure);
        // Empty files and lh0 skip the coder, and the open file goes to the writer as it is.
        bool coding = result.fd >= 0 && input.size > 0 && state.run.options.method != pack_method::lh0;
        if (coding) {
            file_reader reader{result.fd, state};
            // The reader goes in by std::ref so that the CRC and the error gather in this object,
            // which is examined below, and not in a copy.
            bool whole = code_member(
                static_cast<std::size_t>(input.size), state.run.options, std::ref(reader),
                [&](std::span<const uint8_t> bytes) { spool_append(result.coded, bytes, state.directory); });
            // Tested first because a read error also ends the data early and would otherwise pass
            // for a change of size.
            if (reader.error != 0)
                result.failure = std::strerror(reader.error);
            else if (!whole || grew(result.fd))
                result.failure = changed_size;
            else if (result.coded.error != 0)
                result.failure = std::string("cannot keep the coded data: ") + std::strerror(result.coded.error);
            result.crc_known = true;
            result.crc = reader.crc;
            // Coding must win by at least a byte: 1000 bytes coded to 999 stay coded, but coded to
            // 1000 they are stored.
            result.coded_smaller = result.coded.size < input.size;
            if (result.coded_smaller) {
                close(result.fd);
                result.fd = -1;
            } else {
                spool_close(result.coded);
                result.coded.size = 0;
            }
        }
    }
    std::lock_guard guard(state.lock);
    state.work[index] = std::move(result);
    state.work[index].done = true;
    // Writer and workers wait on the same condition variable, so notifying just one could wake the
    // wrong thread.
    state.changed.notify_all();
}

static void worker(shared_state& state, std::size_t ahead)
{
    for (;;) {
        std::size_t index;
        {
            std::unique_lock guard(state.lock);
            // With 4 workers ahead is 32: once 10 members are written, indexes up to 41 may be
            // taken. This bounds the spools and open files that wait for the writer.
            state.changed.wait(guard, [&] {
                return state.stop.load() || state.next >= state.inputs.size() || state.next < state.written + ahead;
            });
            if (state.stop.load() || state.next >= state.inputs.size())
                return;
            index = state.next++;
        }
        prepare_member(state, index);
    }
}

// The progress line: bytes done, the rate and the time left.
struct progress_line {
    bool shown = false;
    uint64_t total = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

static void show_progress(progress_line& line, uint64_t done)
{
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - line.start).count();
    if (seconds < 1.0)
        return;
    double rate = done / seconds;
    // A file that coding does not shrink is read twice, to code it and to copy it, so done can
    // pass the total; min keeps the unsigned difference from wrapping.
    double left = rate > 0 ? (line.total - std::min(done, line.total)) / rate : 0;
    std::fprintf(stderr, "\rlzhpack: %llu of %llu MB, %.1f MB/s, %d:%02d left ",
                 static_cast<unsigned long long>(done >> 20), static_cast<unsigned long long>(line.total >> 20),
                 rate / 1e6, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    line.shown = true;
}

static void end_progress(const progress_line& line)
{
    if (line.shown)
        std::fprintf(stderr, "\r%60s\r", "");
}

static bool fail(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "lzhpack: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

static bool copy_spool(safe_output& output, spool& coded)
{
    if (coded.fd < 0)
        return safe_output_write(output, coded.memory);
    std::vector<uint8_t> buffer(std::size_t{1} << 20);
    for (uint64_t at = 0; at < coded.size;) {
        // Spooling has left the descriptor's offset at the end, so pread names its position
        // itself, from 0 on.
        ssize_t got = pread(coded.fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        // An end before size bytes is a failure, since the header already written states that
        // length.
        if (got <= 0 || !safe_output_write(output, std::span(buffer).first(static_cast<std::size_t>(got))))
            return false;
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// Copies a stored member from the file's start, and makes its CRC.
static bool copy_stored(safe_output& output, const pack_input& input, member_work& work, shared_state& state,
                        uint16_t& crc)
{
    // A coding pass in the worker has moved the offset, which this copy shares.
    if (lseek(work.fd, 0, SEEK_SET) != 0)
        return fail(input.path, std::strerror(errno));
    std::vector<uint8_t> buffer(std::size_t{64} << 10);
    file_reader reader{work.fd, state};
    while (reader.count < input.size) {
        // Never asks beyond the size the header states: 100000 bytes are read as 65536 and then
        // 34464. Growth is left for grew to find.
        std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), input.size - reader.count));
        std::size_t got = reader(std::span(buffer).first(want));
        if (got == 0)
            break;
        if (!safe_output_write(output, std::span(buffer).first(got)))
            return fail(output.path, std::string("write failed: ") + std::strerror(errno));
    }
    if (reader.error != 0)
        return fail(input.path, std::strerror(reader.error));
    // The CRC comparison catches a file whose contents changed between the coding pass and this
    // copy while its size stayed the same.
    if (reader.count != input.size || grew(work.fd) || (work.crc_known && reader.crc != work.crc))
        return fail(input.path, changed_size);
    crc = reader.crc;
    return true;
}

static void report_member(const pack_input& input, const member_facts& facts)
{
    // Members without data show 100% and avoid a division by zero; 250 bytes from 1000 show 25.0%.
    double percent = facts.original_size == 0 ? 100.0 : 100.0 * facts.packed_size / facts.original_size;
    // The name as the file system has it, 40 columns wide as a terminal
    // shows it (a Japanese character takes two).
    std::printf("%s %10llu %10llu %5.1f%% %.5s\n", padded_to_columns(input.source.name, 40).c_str(),
                static_cast<unsigned long long>(facts.original_size),
                static_cast<unsigned long long>(facts.packed_size), percent, facts.method);
}

// offset is where this member's header begins, and it moves on only when the whole member is
// written.
static bool write_member(safe_output& output, uint64_t& offset, const pack_input& input, member_work& work,
                         shared_state& state)
{
    if (!work.failure.empty())
        return fail(input.path, work.failure);
    const pack_options& options = state.run.options;
    member_facts facts{"-lhd-", 0, 0, 0};
    if (input.source.kind == entry_kind::file) {
        if (work.coded_smaller)
            facts = {pack_method_name(options.method), work.coded.size, input.size, work.crc};
        else
            facts = {"-lh0-", input.size, input.size, work.crc};
    }
    // A stored file's CRC may still be 0 here. The header goes out first to hold its place and is
    // written over after the copy.
    std::vector<uint8_t> header = pack_header(input.source, facts, options.level);
    if (header.empty())
        return fail(input.path, "does not fit the level's header");
    const uint64_t header_at = offset;
    if (!safe_output_write(output, header))
        return fail(output.path, std::string("write failed: ") + std::strerror(errno));
    bool stored = input.source.kind == entry_kind::file && !work.coded_smaller;
    if (work.coded_smaller && !copy_spool(output, work.coded))
        return fail(output.path, std::string("write failed: ") + std::strerror(errno));
    if (stored) {
        if (!copy_stored(output, input, work, state, facts.crc))
            return false;
        // The stored data's CRC is known only now; the header keeps its length.
        header = pack_header(input.source, facts, options.level);
        if (!safe_output_write_at(output, header_at, header))
            return fail(output.path, std::string("write failed: ") + std::strerror(errno));
    }
    // A header of 40 bytes with 1000 packed bytes puts the next header 1040 bytes further on.
    offset += header.size() + facts.packed_size;
    if (state.run.verbose)
        report_member(input, facts);
    return true;
}

static std::string directory_of(const std::string& path)
{
    // "out.lzh" gives ".", "/out.lzh" gives "/" and "a/b/out.lzh" gives "a/b".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_members(safe_output& output, const std::vector<pack_input>& inputs, const pack_run& run)
{
    shared_state state{inputs, run, directory_of(output.path), std::vector<member_work>(inputs.size())};
    progress_line line;
    for (const pack_input& input : inputs)
        line.total += input.size;
    // Progress is worth a line only when packing takes a while.
    const bool show = run.progress && line.total >= (uint64_t{64} << 20);
    const unsigned workers = std::max(1u, run.workers);
    std::vector<std::jthread> pool;
    for (unsigned i = 0; i < workers; ++i)
        pool.emplace_back([&state, workers] { worker(state, members_ahead * std::size_t{workers}); });
    bool ok = true;
    uint64_t offset = 0;
    for (std::size_t index = 0; ok && index < inputs.size(); ++index) {
        {
            std::unique_lock guard(state.lock);
            while (!state.work[index].done) {
                // The timed wait lets the progress line move while one large member is being
                // coded; the loop looks at done again after each wake, whatever caused it.
                state.changed.wait_for(guard, std::chrono::milliseconds(500));
                if (show)
                    show_progress(line, state.bytes_done.load());
            }
        }
        member_work& work = state.work[index];
        ok = write_member(output, offset, inputs[index], work, state);
        spool_close(work.coded);
        if (work.fd >= 0)
            close(work.fd);
        // Marks the descriptor as closed; otherwise the pass at the end would close the same
        // number again.
        work.fd = -1;
        std::lock_guard guard(state.lock);
        // Moves the workers' window on by one member.
        state.written = index + 1;
        state.changed.notify_all();
    }
    if (!ok) {
        state.stop.store(true);
        // Taking the lock between the store and the notify matters: a worker that tested stop just
        // before the store is by then waiting, and so gets the wakeup.
        std::lock_guard guard(state.lock);
        state.changed.notify_all();
    }
    // This must come before the closing below, since a running worker could still be filling in an
    // entry.
    pool.clear();   // joins the workers
    // After a failure, members prepared ahead of the writer still hold spools and open files;
    // after success there is nothing left to close.
    for (member_work& work : state.work) {
        spool_close(work.coded);
        if (work.fd >= 0)
            close(work.fd);
    }
    if (show)
        end_progress(line);
    const uint8_t end = 0;   // a size byte of 0 ends the archive
    if (ok && !safe_output_write(output, std::span(&end, 1)))
        return fail(output.path, std::string("write failed: ") + std::strerror(errno));
    return ok;
}
