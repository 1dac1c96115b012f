// A file written beside the name it is meant for and given that name once it
// is whole, so that whatever stood there before (a file, a link, nothing)
// stays as it was until then and a reader never sees half a file. A link at
// the name is replaced, never followed.
//
// Where the file system can, the file is made without a name (O_TMPFILE) and
// linked to its name at the end: nothing is left behind by a run that ends
// early, however it ends, and no signal handler is needed. Elsewhere, and to
// replace a file that is there, it takes a temporary name beside its own
// (".kavrel\\" and 16 random hexadecimal digits) and is renamed over it.
#pragma once

#include <fcntl.h>

#include <cstdio>
#include <string>

struct temporary_file {
    std::FILE* stream = nullptr;   // open for writing while the file is written, when made with one
    int descriptor = -1;           // open for writing while the file is written
    std::string name;              // the temporary's own path
    std::string final_name;        // the path it is renamed to
    int directory_fd = AT_FDCWD;   // the directory both paths are taken from
    bool unnamed = false;          // made without a name: `name` is empty until it is linked
    // The ways an unnamed file may be linked, both tried in turn; a test
    // clears them to reach the copy that is left when neither can.
    bool link_by_descriptor = true;   // linkat with AT_EMPTY_PATH
    bool link_by_proc = true;         // linkat of /proc/self/fd/N
    bool unnamed_allowed = true;      // false: always a temporary name
};

// A signal that ends the process removes a named temporary being written
// (dos/signal_cleanup.h).

// Creates a new, empty temporary file in the directory of `final_name` and
// opens it for writing. False with errno set when it cannot be created.
bool temporary_file_create(temporary_file& file, const std::string& final_name);

// The same with both paths taken from the directory open as `directory_fd`
// (which stays open until the file is renamed or removed): the temporary
// is made beside the final name in that directory, wherever the directory
// has been reached from.
bool temporary_file_create_at(temporary_file& file, int directory_fd, const std::string& final_name);

// The same with the descriptor alone, for a writer that keeps a buffer of
// its own: no stream is made, and the file's bytes go to `descriptor`.
bool temporary_file_open_at(temporary_file& file, int directory_fd, const std::string& final_name);

// Closes the stream, or the descriptor (an unnamed file's stays open for its
// link, its stream flushed); false with errno set when the last writes
// failed.
bool temporary_file_close(temporary_file& file);

// Gives the closed temporary its final name: renamed over it, or an unnamed
// one linked there. False with errno set when that fails; the temporary is
// then removed.
bool temporary_file_rename(temporary_file& file);

// Closes the stream or the descriptor where it is open and removes the
// temporary.
void temporary_file_remove(temporary_file& file);
