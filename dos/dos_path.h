// MS-DOS paths on the Linux file system. "\" and "/" both separate
// directories; a drive prefix such as "C:" names the current directory (there
// are no drives); a directory component that does not exist as typed is looked
// up without regard to case. The last component is kept as typed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

std::string host_path(std::string_view dos_path);
// The same made in `into`, in the room it has.
void host_path_into(std::string_view dos_path, std::string& into);

// Where the name itself starts: after the last "\" or "/", 0 when there is
// none. A member name's directory part ends there; a ":" does not end it.
std::size_t dos_name_offset(std::string_view dos_path);

// The length of the directory part of a path or pattern that may start with
// a drive: up to and including the last "\", "/" or ":".
std::size_t dos_directory_length(std::string_view dos_path);

// MS-DOS compares names with the letters a to z taken as A to Z; every other
// byte value stands for itself.
inline char dos_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Opens an existing regular file for reading in binary mode, following
// links. Null for anything else: a directory, a device or a FIFO is no
// archive, and reading one would block or never end.
std::FILE* dos_fopen_regular(std::string_view dos_path);

// What an output file name finds, links not followed. `other` is anything an
// output file never goes to: a directory, a link (dangling or not), a FIFO,
// a device, and the file that `keep` is open on (same device and inode),
// which is the archive being read.
enum class dos_entry { none, regular_file, other };
dos_entry dos_output_entry(std::string_view dos_path, std::FILE* keep);

