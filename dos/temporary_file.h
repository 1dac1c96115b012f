// A file written under a temporary name beside the name it is meant for, and
// renamed over that name once it is whole, so that whatever stood there
// before (a file, a link, nothing) stays as it was until then and a reader
// never sees half a file. A link at the name is replaced, never followed.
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
};

// A signal that ends the process removes the temporary being written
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

// Closes the stream, or the descriptor; false with errno set when the last
// writes failed.
bool temporary_file_close(temporary_file& file);

// Renames the closed temporary over its final name. False with errno set
// when that fails; the temporary is then removed.
bool temporary_file_rename(temporary_file& file);

// Closes the stream or the descriptor where it is open and removes the
// temporary.
void temporary_file_remove(temporary_file& file);
