// Archives inside other files: a self-extracting program, or a file with a
// transfer prefix, holds an archive after bytes that are no header. The
// search looks for the first offset where a whole header holds. Pure code
// over bytes for the test of one place; the search itself reads through the
// archive's one forward reader.
#pragma once

#include "archive/archive_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// How far the search looks: offsets less than 512 KiB after where it starts.
inline constexpr uint64_t header_search_reach = uint64_t{512} << 10;

// Bytes 2 to 6 read as a method name: "-", two letters or digits, a letter
// or digit, "-". False when fewer than 7 bytes are there.
bool method_name_shape(std::span<const uint8_t> bytes);

// Bytes 2 to 6 are "-pms-": a -pm self-extractor's program part carries
// that name in a header of its own, which is no member.
bool self_extractor_stub(std::span<const uint8_t> bytes);

enum class header_place { holds, fails, needs_more };

// Whether a whole header holds at the first of these bytes, which run to the
// end of the file or further: the method's shape (a self-extractor's
// "-pms-" is no member), a level of 0 to 3, the header within the bytes, the
// checksum of levels 0 and 1 and the header CRC of every level where the
// header has one. `needs_more` with `length` set when the header reaches
// past these bytes and more of the file may follow.
header_place header_holds_at(std::span<const uint8_t> bytes, bool file_ends_here, uint64_t& length);

// Whether a whole header holds at the reader's position, which stays where
// it is.
bool header_holds_here(archive_reader& reader);

// Looks for the first offset, from the reader's position and less than
// header_search_reach after it, where a whole header holds. Found, the
// reader stands there; else it stands where the search gave up.
std::optional<uint64_t> find_header(archive_reader& reader);
