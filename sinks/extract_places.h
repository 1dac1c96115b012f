// Where the extractor writes each member: the target directory (the current
// one, or --directory's), and under --tree the member's stored directories
// beneath it, opened one by one without following a link. Also the
// directories that -lhd- entries make, and the one-line hint that a run
// without --tree flattens stored directories.
#pragma once

#include "archive/mac_binary.h"
#include "sinks/member_output.h"

#include <cstdio>
#include <ctime>
#include <span>
#include <string>

// The place of the member's file, its directories made, in `place` (the
// extractor's own, whose strings keep their room from one member to the
// next). False when one of them cannot be, after "could not create
// directory ..." on standard output.
bool extract_place_of(extractor& state, const member_entry& member, const run_settings& options,
                      extract_place& place);

void extract_place_close(extract_place& place);

// The hint on standard error, the first time a run without --tree meets a
// stored name with a directory part.
void hint_directories(extractor& state, const member_entry& member, const run_settings& options);

// A -lhd- entry under --tree: its directory made (even an empty one), and
// its time kept for the archive's end. A link's entry ("NAME|TARGET")
// makes nothing.
member_result make_directory_entry(extractor& state, member_entry& member, const run_settings& options);

// The AppleDouble file "._NAME" beside a Mac member's data fork, written
// whole under a temporary name and renamed, as the file itself is. 1 after
// "could not create file '._NAME'" or a write error on standard output
// (a failed write there sets `output`), else 0.
uint32_t write_apple_double(const extract_place& place, const mac_binary& header,
                            std::span<const uint8_t> resource_fork, std::FILE* archive, output_state& output);

// The moment the header's date and time name: the Unix time, or the MS-DOS
// stamp in local time. False for a stamp that names no real moment.
bool member_time_of(const member_header& header, std::time_t& when);
