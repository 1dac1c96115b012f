// The project's own packer: LZH archives of level-0, level-1 or level-2
// headers whose members are compressed as "-lh1-" (an LZSS window, adaptive
// Huffman model and fixed position code), as "-lh5-", "-lh6-" or "-lh7-"
// (static-Huffman blocks), or stored unchanged (method "-lh0-") when
// compression does not make them smaller.
#pragma once

#include "archive/header_format.h"
#include "dos/dos_attributes.h"
#include "dos/dos_date_time.h"
#include "encoder/piece_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A name as the headers store it when `name`'s own bytes are not it: the
// directory parts and the last part in the set the names are written in
// (a Shift_JIS character's second byte may be 5Ch, so the parts cannot be
// found again from "\"), and for a name beyond ASCII its UTF-16LE forms
// and the set's code page, which levels 1 and 2 write as extensions 0x44,
// 0x45 and 0x46.
struct stored_name_parts {
    std::vector<std::string> directory;   // each part's bytes
    std::string file;                     // the last part's (a link's "NAME|TARGET"); empty for a directory
    bool spelled_out = false;             // write 0x44, 0x45 (with a directory) and 0x46
    std::string utf16_file = {};          // 0x44's data
    std::string utf16_directory = {};     // 0x45's data
    uint32_t code_page = 0;               // 0x46's number
};

// A level-0 header's size byte counts at most 98 bytes, 22 of them fixed.
inline constexpr std::size_t max_name_bytes = longest_member_name;

// What a member stands for: a file's bytes, a directory ("-lhd-", no
// data), or a symbolic link ("-lhd-" with "NAME|TARGET" as its name).
enum class entry_kind : uint8_t { file, directory, link };

struct pack_source {
    std::string name;   // the path, its parts separated by "\"; its bytes are stored unless `stored` is given
    std::vector<uint8_t> data;
    uint16_t dos_time = 0;                           // MS-DOS form: hours, minutes, seconds / 2
    uint16_t dos_date = dos_date_word(1980, 1, 1);   // MS-DOS form
    uint8_t attributes = dos_attribute_archive;
    uint32_t unix_time = 315532800;   // level 2: seconds since 1970, UTC (here 1980-01-01)
    entry_kind kind = entry_kind::file;
    std::string link_target = {};   // a link's target, as the link holds it
    // Level 2: the st_mode bits (file type and permissions) in extension
    // 0x50; 0 stores none.
    uint16_t unix_mode = 0;
    std::optional<stored_name_parts> stored = {};
    // The system that wrote the names and times at levels 1 and 2: 'M'
    // (MS-DOS), or 'U' (Unix: UTF-8 names, with the Unix time as extension
    // 0x54 at level 1 and the Unix mode at levels 1 and 2).
    char system_id = 'M';
};

enum class pack_method : uint8_t { lh0, lh1, lh5, lh6, lh7 };

struct pack_options {
    pack_method method = pack_method::lh1;   // the coding tried; "-lh0-" when it does not shrink
    uint8_t level = 0;                       // header level, 0 to 2
};

// The method's five header bytes ("-lh5-"), and the method of a name
// such as "lh5" (false for an unknown name).
const char* pack_method_name(pack_method method);
bool pack_method_named(const char* name, pack_method& method);

// Whether the name fits the level's header: at level 0 the whole path in
// at most 76 bytes; at level 1 its last part in at most 230 bytes (the
// directory goes in an extension); at level 2 the whole header in 65,535.
bool name_fits(const std::string& name, uint8_t level);
// The same for a member's name as it is stored (its `stored` parts when it
// has them): false also when an extension of the name would be larger than
// 65,535 bytes, or a level-2 header with the 64-bit sizes larger than that.
bool source_name_fits(const pack_source& source, uint8_t level);

// What the header says of a member's data once it is coded.
struct member_facts {
    const char* method;       // the five bytes, "-lh5-"
    uint64_t packed_size;     // the data as stored
    uint64_t original_size;
    uint16_t crc;             // CRC-16 of the original data
};

// The largest size a header of the level can state: 4 GiB less one byte at
// levels 0 and 1; at level 2 any, sizes of 4 GiB and more in extension 0x42.
uint64_t largest_member_size(uint8_t level);

// The member's header at the level (0 to 2) with these facts; empty when
// the name or the sizes do not fit it. Its length depends on the source and
// on whether the sizes need extension 0x42, not on the facts' values
// otherwise, so a writer can keep the header's place before the data is
// coded.
std::vector<uint8_t> pack_header(const pack_source& source, const member_facts& facts, uint8_t level);

// The name a directory or link entry is stored under: a directory's path
// with "\" at its end at level 0, a link's "NAME|TARGET".
std::string entry_stored_name(const pack_source& source);

// A member as its header and its data (coded or stored); both empty when
// it cannot be stored (see pack_member).
struct packed_member {
    std::vector<uint8_t> header;
    std::vector<uint8_t> data;
};
packed_member pack_member_parts(const pack_source& source, const pack_options& options = {});

// The member's data coded as "-lh1-": the bit stream, padded with zero bits
// to a whole byte.
std::vector<uint8_t> lh1_compress(const std::vector<uint8_t>& data);
// The same for a member of `size` bytes read in pieces (see piece_text.h).
bool lh1_compress_pieces(std::size_t size, const read_piece& read, const write_piece& write);

// One member: its header at the options' level followed by its data, coded
// by the options' method when that is shorter than the original, else
// "-lh0-" (a directory or link entry as "-lhd-" without data). Empty when
// the name does not fit the level (name_fits) or the data is larger than
// the level's sizes hold (largest_member_size); a member is never empty
// otherwise: its header alone is 24 bytes or more.
std::vector<uint8_t> pack_member(const pack_source& source, const pack_options& options = {});

// A whole archive: every member in order, then the closing 0 byte. Empty
// when one of the members cannot be stored.
std::vector<uint8_t> pack_archive(const std::vector<pack_source>& sources, const pack_options& options = {});

// The code of a match position 0 to 4095: the prefix code of its upper 6 bits
// followed by its lower 6 bits, `length` (9 to 14) bits in the low bits of
// `bits`, the first bit to send most significant.
struct position_code_bits {
    uint32_t bits;
    int16_t length;
};
position_code_bits position_code(uint16_t position);
