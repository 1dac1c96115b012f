// The output of one selected member: the extractor (a file in the target
// directory) and the typist (standard output) as member sinks, and the
// steps every sink shares, which the viewer's sink takes too.
#pragma once

#include "archive/member_name.h"
#include "archive/member_sink.h"

#include <fcntl.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// A directory that a -lhd- entry made under --tree, whose stored time it
// takes once the archive's files are in it.
struct made_directory {
    std::vector<std::string> parts;
    std::time_t when = 0;
};

// Where the extractor writes a member (sinks/extract_places.h).
struct extract_place {
    int directory_fd = AT_FDCWD;
    bool owned = false;   // opened for this member alone, and closed after it
    std::string name;     // the file's name in that directory
    std::string shown;    // the name its messages give
};

// The extractor's state: one buffer serves every extracted file in turn;
// only one is open at a time, at the one place. The target directory stays
// open for the run.
struct extractor {
    char buffer[8192];
    extract_place place;
    int target_fd = AT_FDCWD;
    bool directory_hint_given = false;   // "--tree recreates them", once a run
    std::vector<made_directory> made_directories;
};

// state: an extractor.
member_result extract_member(void* state, member_entry& member, const run_settings& options);
// state: unused.
member_result type_member(void* state, member_entry& member, const run_settings& options);
// -t: each member decoded and checked, and written nowhere. state: unused.
member_result test_member(void* state, member_entry& member, const run_settings& options);

// The end of an archive: the directories its -lhd- entries made take their
// stored times, now that nothing more is written into them.
void extractor_archive_end(extractor& state);

// The decoder for the member's method field, as the header reader looked
// it up: -lh0-, -lz4- and -pm0- are stored, -lh4- to -lh7- and -lhx-
// static-Huffman, -lzs-, -lz5-, -pm1-, -pm2-, -lh2- and -lh3- their own
// codings, any other field -lh1-.
member_method member_method_of(const member_header& header);

// The bytes the member decodes to: the original size, of 32 bits or, from
// extension 0x42, of 64 (a level-0 size that shows negative is its 32 bits).
uint64_t member_decoded_size(const member_header& header);

// The "@" original size stands for both sizes of the header. True when it
// was given.
bool override_sizes(member_header& header, const direct_member_spec& direct);

// The decoded member against what its header promised: its data ended early,
// it cannot be a stream of its method, or (when `crc_checkable`) its CRC
// does not hold. The failure is reported under `shown_name`, with `note`
// after it.
member_result check_decoded(const member_entry& member, uint16_t decoded_crc, bool crc_checkable,
                            const char* shown_name, const run_settings& options, const char* note = "");
