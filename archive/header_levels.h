// Member headers of every level, 0 to 3, read from their bytes into the
// fields the walk, the list and member output use. Pure code over bytes: the
// walk reads a header in steps, asking header_extent how far it reaches, and
// hands the whole of it to parse_header.
#pragma once

#include "archive/header_format.h"
#include "archive/member_header.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class header_state { complete, need_more, invalid };

// How far a header reaches as far as its first bytes tell: `complete` with
// its whole length, `need_more` with the length it has at least (read up to
// there and ask again), or `invalid` when the bytes cannot be a header.
struct header_extent {
    header_state state = header_state::invalid;
    uint64_t length = 0;
    // How far the chain of extended headers is known to be sound: the end of
    // the last one checked (0 before the first). An extent asked again with
    // more of the same header's bytes goes on from there, so that reading a
    // header in steps costs time linear in its extensions.
    uint64_t extensions_checked = 0;
};

// The longest header the walk takes: 16 MiB. No archiver writes a header of
// more than a few kilobytes, and one that claims more (a level-3 total of
// 4 GiB, say) is taken as no header rather than read into memory.
inline constexpr uint64_t largest_header_length = uint64_t{16} << 20;

// The extent of the header whose first bytes are `bytes`: the 21 bytes up to
// the level first, or as many as there are. Fewer than 21 are read as the
// start of a level-0 header. `before` is the extent an earlier call gave for
// fewer of these bytes, if any. A header that would be longer than
// largest_header_length is invalid.
header_extent header_extent_of(std::span<const uint8_t> bytes, const header_extent& before = {});

// Adds up to `wanted` bytes of the input to `into`; how many it added (fewer
// only at the end of the input).
using header_reader = std::size_t (*)(void* context, uint8_t* into, std::size_t wanted);

enum class header_bytes_read { complete, invalid, cut };

// Reads a whole header onto `bytes`, which holds its first byte or more:
// the 21 bytes up to the level, then as far as header_extent_of asks, until
// it is complete (`bytes` then holds exactly the header), cannot be a header,
// or the input ends first (`bytes` holds what there was). A header that
// claims more than the input holds takes no more memory than the input.
header_bytes_read read_header_bytes(std::vector<uint8_t>& bytes, header_reader read, void* context);

// The level byte, or 0 while fewer than 21 bytes are there.
uint8_t header_level_of(std::span<const uint8_t> bytes);

// The fields of a whole header: its bytes from the first on, as long as
// header_extent said (a level-0 header may be shorter: the bytes that are
// missing read as 0). A pass that reads only the names and sizes skips the
// header's own checksum and CRC: `header_ok` is then true.
enum class header_checks { made, skipped };
member_header parse_header(std::span<const uint8_t> header, header_checks checks = header_checks::made);

// The same into a header that a walk keeps from one member to the next:
// every field is set anew, and the name reuses the room the last one had.
void parse_header_into(std::span<const uint8_t> header, member_header& into,
                       header_checks checks = header_checks::made);

// The path a directory extension and a file name make: 0xFF bytes become
// "\", a leading separator goes, and a "\" stands between the two parts.
std::string member_path(std::span<const uint8_t> directory, std::span<const uint8_t> name);
