// The directories extraction writes into: the target directory, and under
// --tree the stored directories recreated beneath it. Every directory below
// the target is opened by its descriptor from its parent and never through
// a link, so that no stored name and nothing planted in the target can
// make a file appear outside it.
#pragma once

#include <cstdio>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Opens the directory files are extracted into, making it and its missing
// parents first; AT_FDCWD for an empty name (the current directory). The
// name is the user's own, and links in it are followed. -1 with errno set
// when it cannot be made or opened.
int extract_target_open(const std::string& directory);

// Closes a descriptor that extract_target_open or tree_directory_open gave,
// unless it is AT_FDCWD or -1.
void extract_directory_close(int directory_fd);

// The parts of a stored path that are made under the target: split at "\"
// and "/", with empty, "." and ".." parts dropped and a leading drive
// ("C:") removed. The last part is the file's own name.
std::vector<std::string> member_path_parts(std::string_view stored_path);

// The directory that `parts` name under the target, opened, each part made
// where it is missing. On failure `fd` is -1, `blocked` is the path of the
// part that could not be made or opened (its parts joined with "/") and
// `error` says why: ENOTDIR or ELOOP when a file or a link is in its place.
struct tree_directory {
    int fd = -1;
    std::string blocked;
    int error = 0;
};
tree_directory tree_directory_open(int target_fd, std::span<const std::string> parts);

// What a name in a directory finds, links not followed. `other` is anything
// a file is never written over: a link (dangling or not), a FIFO, a device,
// and the file `keep` is open on (the archive being read).
enum class extract_entry { none, regular_file, directory, other };
extract_entry extract_entry_at(int directory_fd, const std::string& name, std::FILE* keep);

// Sets the modification time of the name in the directory, or of the
// directory itself for an empty name, and leaves its access time; a link
// is never followed. False with errno set when the system refuses.
bool extract_set_time_at(int directory_fd, const std::string& name, std::time_t when);
