#include "archive/header_levels.h"

#include "archive/crc16.h"
#include "archive/header_format.h"
#include "decoder/little_endian.h"
#include "names/name_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

// A field of 2, 4 or 8 bytes as one load, also where the width is only
// known when the header is read (the extension sizes of levels 1 to 3).
static uint64_t read_bytes_le(std::span<const uint8_t> bytes, std::size_t offset, std::size_t width)
{
    const uint8_t* at = bytes.data() + offset;
    switch (width) {
    case 2: return load_le16(at);
    case 4: return load_le32(at);
    case 8: return load_le64(at);
    default: return load_le(at, width);
    }
}

// The method field's five bytes, kept as stored and looked up once.
static void read_method(member_header& m, const uint8_t* header)
{
    m.method_name.resize(method_length);   // as long as the last header's: no call
    std::memcpy(m.method_name.data(), header + header_field::method, method_length);
    m.method = member_method_named(std::span<const uint8_t, method_name_length>(header + header_field::method,
                                                                                 method_name_length));
}
static_assert(method_length == method_name_length);

uint8_t header_level_of(std::span<const uint8_t> bytes)
{
    return bytes.size() > level_field::level ? bytes[level_field::level] : 0;
}

static constexpr header_extent invalid_header{header_state::invalid, 0, 0};

// A header that would be longer than the walk takes is no header.
static header_extent need(uint64_t length, uint64_t extensions_checked = 0)
{
    if (length > largest_header_length)
        return invalid_header;
    return {header_state::need_more, length, extensions_checked};
}

static header_extent complete(uint64_t length, uint64_t extensions_checked = 0)
{
    if (length > largest_header_length)
        return invalid_header;
    return {header_state::complete, length, extensions_checked};
}

// The extended headers run from `end`, where the base header ends and whose
// `width` bytes before it give the first one's size, to the one whose next
// size is 0. Each must hold its type byte and the next size, and the chain
// must end by `limit`. The extent is the end of the chain. A walk of the
// chain goes on from `checked`, the end of an extension an earlier walk
// already found sound, when that lies past `end`.
template <std::size_t width>
static header_extent extension_chain_extent(std::span<const uint8_t> bytes, uint64_t end, uint64_t limit,
                                            uint64_t checked)
{
    end = std::max(end, checked);
    for (;;) {
        if (bytes.size() < end)
            return need(end, end);
        uint64_t size = read_bytes_le(bytes, static_cast<std::size_t>(end - width), width);
        if (size == 0)
            return complete(end, end);
        if (size < 1 + width || size > limit || end > limit - size)
            return invalid_header;   // too small to be one, or past the header
        end += size;
    }
}

static header_extent level0_extent(std::span<const uint8_t> bytes)
{
    uint8_t size = bytes[header_field::size];   // the size byte is tested unsigned
    if (size < smallest_header_size || size > largest_header_size)
        return invalid_header;
    uint64_t length = std::size_t{size} + uncounted_bytes;
    return bytes.size() < length ? need(length) : complete(length);
}

// Level 1: the S + 2 bytes of the base header, then extended headers whose
// sizes come out of the skip size.
static header_extent level1_extent(std::span<const uint8_t> bytes, uint64_t checked)
{
    if (bytes.size() <= level_field::name_length)
        return need(level_field::name_length + 1);
    std::size_t size = bytes[header_field::size];
    if (size < level1_fixed_size + bytes[level_field::name_length])
        return invalid_header;   // the name and the fields after it do not fit
    uint64_t base_end = size + uncounted_bytes;
    uint64_t skip_size = read_bytes_le(bytes, header_field::packed_size, 4);
    return extension_chain_extent<2>(bytes, base_end, base_end + skip_size, checked);
}

// Levels 2 and 3: the total size counts the whole header. Some archives
// made on OS-9/68k carry a total 2 less than the header, so that the
// extensions run 2 bytes past it: the header ends at the later of the two.
template <std::size_t width>
static header_extent level23_extent(std::span<const uint8_t> bytes, uint64_t total, std::size_t fixed,
                                    uint64_t checked)
{
    if (total < fixed)
        return invalid_header;
    header_extent chain = extension_chain_extent<width>(bytes, fixed, total + 2, checked);
    if (chain.state != header_state::complete)
        return chain;
    uint64_t length = std::max(total, chain.length);
    return bytes.size() < length ? need(length, chain.length) : complete(length, chain.length);
}

header_extent header_extent_of(std::span<const uint8_t> bytes, const header_extent& before)
{
    uint64_t checked = before.state == header_state::invalid ? 0 : before.extensions_checked;
    switch (header_level_of(bytes)) {
    case 0:
        return level0_extent(bytes);
    case 1:
        return level1_extent(bytes, checked);
    case 2:
        if (bytes.size() < level2_fixed_size)
            return need(level2_fixed_size);
        return level23_extent<2>(bytes, read_bytes_le(bytes, 0, 2), level2_fixed_size, checked);
    case 3:
        if (bytes.size() < level3_fixed_size)
            return need(level3_fixed_size);
        if (read_bytes_le(bytes, 0, 2) != level3_size_width)
            return invalid_header;
        return level23_extent<4>(bytes, read_bytes_le(bytes, level_field::level3_total_size, 4), level3_fixed_size,
                                 checked);
    default:
        return invalid_header;   // no archiver writes a level above 3
    }
}

// Appends up to `wanted` bytes, a block at a time, so that a size that lies
// costs no more than the bytes that are really there.
static bool read_up_to(std::vector<uint8_t>& bytes, uint64_t wanted, header_reader read, void* context)
{
    constexpr std::size_t block = 1 << 16;
    while (bytes.size() < wanted) {
        std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(wanted - bytes.size(), block));
        std::size_t had = bytes.size();
        bytes.resize(had + step);
        std::size_t added = read(context, bytes.data() + had, step);
        bytes.resize(had + added);
        if (added < step)
            return false;
    }
    return true;
}

header_bytes_read read_header_bytes(std::vector<uint8_t>& bytes, header_reader read, void* context)
{
    read_up_to(bytes, level_field::level + 1, read, context);   // fewer at the end: a level-0 start
    header_extent e;
    for (;;) {
        e = header_extent_of(bytes, e);
        if (e.state == header_state::invalid)
            return header_bytes_read::invalid;
        if (e.state == header_state::complete) {
            bytes.resize(static_cast<std::size_t>(e.length));
            return header_bytes_read::complete;
        }
        if (!read_up_to(bytes, e.length, read, context))
            return header_bytes_read::cut;
    }
}

// A stored name ends at its first NUL byte: some archivers put a comment
// after it.
static std::span<const uint8_t> up_to_nul(std::span<const uint8_t> bytes)
{
    const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
    return nul ? bytes.first(static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - bytes.data()))
               : bytes;
}

// The stored path into `path`, made at its full length at once: the
// directory's parts joined with "\\" (its separators, 0xFF or "\\", as "\\",
// one leading "\\" dropped and a closing one added), then the name. Returns
// the length of the directory part.
static std::size_t put_member_path(std::string& path, std::span<const uint8_t> directory,
                                   std::span<const uint8_t> name)
{
    directory = up_to_nul(directory);
    name = up_to_nul(name);
    auto separator = [](uint8_t byte) { return byte == directory_separator || byte == '\\'; };
    if (!directory.empty() && separator(directory.front()))
        directory = directory.subspan(1);
    const bool closing = !directory.empty() && !separator(directory.back());
    const std::size_t directory_length = directory.size() + (closing ? 1 : 0);
    path.resize(directory_length + name.size());
    char* at = path.data();
    for (uint8_t byte : directory)
        *at++ = byte == directory_separator ? '\\' : static_cast<char>(byte);
    if (closing)
        *at++ = '\\';
    if (!name.empty())
        std::memcpy(at, name.data(), name.size());
    return directory_length;
}

std::string member_path(std::span<const uint8_t> directory, std::span<const uint8_t> name)
{
    std::string path;
    put_member_path(path, directory, name);
    return path;
}

// Every field as a new header has it, but for the two strings that every
// level sets whole, the method's name and the path: they keep the room and
// the bytes the last header gave them (a walk reads one header after
// another into the same value), so that one as long as the last is made
// without a call to grow it.
static void start_header(member_header& m)
{
    std::string name = std::move(m.name);
    std::string method_name = std::move(m.method_name);
    m = member_header{};
    m.name = std::move(name);
    m.method_name = std::move(method_name);
}

// The level-0 header as the walk always read it: the size byte taken as at
// most 98, and the bytes read after it in a store of 100 that starts out
// zero.
static void parse_level0(std::span<const uint8_t> bytes, header_checks checks, member_header& m)
{
    uint8_t store[header_store_size] = {};
    std::copy_n(bytes.begin(), std::min(bytes.size(), header_store_size), store);
    uint8_t size = std::min(store[header_field::size], largest_header_size);

    start_header(m);
    m.level = 0;
    read_method(m, store);
    m.packed_size = load_le32(store + header_field::packed_size);   // signed for the walk: sizes_signed
    m.original_size = load_le32(store + header_field::original_size);
    m.dos_time = load_le16(store + header_field::time);
    m.dos_date = load_le16(store + header_field::date);
    m.attributes = store[header_field::attributes];
    m.header_ok = checks == header_checks::skipped ||
                  header_sum(store + uncounted_bytes, size) == store[header_field::checksum];

    // The name: at most L bytes, no more than the header holds. A name
    // length larger than the header allows is cut to what it holds.
    std::size_t room = size > header_field::name ? size - header_field::name : 0;
    std::size_t length = std::min<std::size_t>(store[header_field::name_length], room);
    put_member_path(m.name, {}, std::span<const uint8_t>(store + header_field::name, length));
    std::size_t crc_offset = header_field::name + store[header_field::name_length];
    m.crc_given = store[header_field::name_length] + fixed_counted_bytes <= size;
    if (m.crc_given)
        m.crc = load_le16(store + crc_offset);
    m.data_offset = std::size_t{size} + uncounted_bytes;
}

// What the extended headers of levels 1 to 3 say about a member.
struct extension_values {
    std::span<const uint8_t> name;
    std::span<const uint8_t> directory;
    bool name_given = false;
    bool crc_given = false;
    std::size_t crc_offset = 0;   // of the header CRC's two bytes
    uint16_t crc = 0;
    bool attributes_given = false;
    uint8_t attributes = 0;
    bool sizes_given = false;
    uint64_t packed_size = 0;
    uint64_t original_size = 0;
    bool unix_time_given = false;
    uint32_t unix_time = 0;
    bool unix_mode_given = false;
    uint16_t unix_mode = 0;
    bool utf16_name_given = false;
    std::span<const uint8_t> utf16_name;
    bool utf16_directory_given = false;
    std::span<const uint8_t> utf16_directory;
    bool code_page_given = false;
    uint32_t code_page = 0;
    uint64_t total_size = 0;   // of every extended header
};

static void read_extension(std::span<const uint8_t> header, std::size_t start, std::span<const uint8_t> data,
                           extension_values& v)
{
    switch (header[start]) {
    case extension::header_crc:
        if (data.size() >= 2) {
            v.crc_given = true;
            v.crc_offset = start + 1;
            v.crc = static_cast<uint16_t>(read_bytes_le(data, 0, 2));
        }
        break;
    case extension::file_name:
        v.name_given = true;
        v.name = data;
        break;
    case extension::directory:
        v.directory = data;
        break;
    case extension::attributes:
        if (data.size() >= 2) {
            v.attributes_given = true;
            v.attributes = data[0];   // the MS-DOS bits; the high byte holds none
        }
        break;
    case extension::large_sizes:
        if (data.size() >= 16) {
            v.sizes_given = true;
            v.packed_size = read_bytes_le(data, 0, 8);
            v.original_size = read_bytes_le(data, 8, 8);
        }
        break;
    case extension::unix_time:
        if (data.size() >= 4) {
            v.unix_time_given = true;
            v.unix_time = static_cast<uint32_t>(read_bytes_le(data, 0, 4));
        }
        break;
    case extension::utf16_name:
        v.utf16_name_given = true;
        v.utf16_name = data;
        break;
    case extension::utf16_directory:
        v.utf16_directory_given = true;
        v.utf16_directory = data;
        break;
    case extension::code_page:
        if (data.size() >= 4) {
            v.code_page_given = true;
            v.code_page = static_cast<uint32_t>(read_bytes_le(data, 0, 4));
        }
        break;
    case extension::unix_mode:
        if (data.size() >= 2) {
            v.unix_mode_given = true;
            v.unix_mode = static_cast<uint16_t>(read_bytes_le(data, 0, 2));
        }
        break;
    default:
        break;   // comments, Unix owners, Windows times: nothing the walk uses
    }
}

// Walks the chain that header_extent checked, from the base header's end;
// a chain that header_extent did not pass ends where it stops making sense.
template <std::size_t width>
static extension_values read_extensions(std::span<const uint8_t> header, std::size_t end)
{
    extension_values v;
    while (end <= header.size()) {
        uint64_t size = read_bytes_le(header, end - width, width);
        if (size < 1 + width || size > header.size() - end)
            break;
        read_extension(header, end, header.subspan(end + 1, size - 1 - width), v);
        v.total_size += size;
        end += static_cast<std::size_t>(size);
    }
    return v;
}

// The header's own CRC-16 over its first `length` bytes, the two bytes of
// the CRC extension taken as 0.
static bool header_crc_holds(std::span<const uint8_t> header, std::size_t length, const extension_values& v)
{
    if (!v.crc_given)
        return true;   // some archivers write no CRC extension: nothing to check
    std::size_t before = std::min(v.crc_offset, length);
    std::size_t zeroed = std::min<std::size_t>(2, length - before);
    return crc16_update_zeroed(0, header.data(), length, before, zeroed) == v.crc;
}

static std::string_view text_of(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

static std::string joined_with_backslash(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += path.empty() ? part : "\\" + part;
    return path;
}

// The UTF-16 names: a damaged one is dropped, and the byte names stand.
static void apply_utf16_names(member_header& m, const extension_values& v)
{
    if (v.utf16_name_given) {
        m.utf16_name = utf8_of_utf16le(text_of(v.utf16_name));
        m.utf16_names_damaged = !m.utf16_name;
    }
    if (v.utf16_directory_given) {
        std::optional<std::vector<std::string>> parts = utf8_directory_of_utf16le(text_of(v.utf16_directory));
        if (parts)
            m.utf16_directory = joined_with_backslash(*parts);
        else
            m.utf16_names_damaged = true;
    }
    if (v.code_page_given)
        m.code_page = v.code_page;
}

static void apply_extensions(member_header& m, const extension_values& v)
{
    apply_utf16_names(m, v);
    if (v.attributes_given)
        m.attributes = v.attributes;
    m.unix_mode_given = v.unix_mode_given;
    m.unix_mode = v.unix_mode;
    if (v.sizes_given) {
        m.packed_size = v.packed_size;
        m.original_size = v.original_size;
    }
}

static void parse_level1(std::span<const uint8_t> header, header_checks checks, member_header& m)
{
    std::size_t size = header[header_field::size];
    std::size_t name_length = header[level_field::name_length];
    std::size_t base_end = size + uncounted_bytes;
    extension_values v = read_extensions<2>(header, base_end);

    start_header(m);
    m.level = 1;
    read_method(m, header.data());
    m.packed_size = read_bytes_le(header, header_field::packed_size, 4) - v.total_size;   // the chain fits the skip size
    m.original_size = read_bytes_le(header, header_field::original_size, 4);
    m.dos_time = static_cast<uint16_t>(read_bytes_le(header, header_field::time, 2));
    m.dos_date = static_cast<uint16_t>(read_bytes_le(header, header_field::date, 2));
    m.unix_time_given = v.unix_time_given;   // it takes the place of the MS-DOS stamp
    m.unix_time = v.unix_time;
    m.attributes = header[header_field::attributes];
    m.crc_given = true;
    m.crc = static_cast<uint16_t>(read_bytes_le(header, header_field::name + name_length, 2));
    m.os_given = true;
    m.os_id = header[header_field::name + name_length + level_field::level1_os_id_after_name];
    m.header_ok = checks == header_checks::skipped ||
                  (header_sum(header.data() + uncounted_bytes, size) == header[header_field::checksum] &&
                   header_crc_holds(header, header.size(), v));
    std::span<const uint8_t> name = v.name_given ? v.name : header.subspan(header_field::name, name_length);
    m.directory_length = put_member_path(m.name, v.directory, name);
    m.data_offset = header.size();
    apply_extensions(m, v);
}

static void parse_level23(std::span<const uint8_t> header, uint8_t level, header_checks checks,
                          member_header& m)
{
    bool level3 = level == 3;
    std::size_t fixed = level3 ? level3_fixed_size : level2_fixed_size;
    std::size_t total = static_cast<std::size_t>(
        level3 ? read_bytes_le(header, level_field::level3_total_size, 4) : read_bytes_le(header, 0, 2));
    extension_values v = level3 ? read_extensions<4>(header, fixed) : read_extensions<2>(header, fixed);

    start_header(m);
    m.level = level;
    read_method(m, header.data());
    m.packed_size = read_bytes_le(header, header_field::packed_size, 4);
    m.original_size = read_bytes_le(header, header_field::original_size, 4);
    m.unix_time_given = true;
    m.unix_time = static_cast<uint32_t>(read_bytes_le(header, level_field::unix_time, 4));
    m.attributes = header[header_field::attributes];
    m.crc_given = true;
    m.crc = static_cast<uint16_t>(read_bytes_le(header, level_field::data_crc, 2));
    m.os_given = true;
    m.os_id = header[level_field::os_id];
    m.header_ok =
        checks == header_checks::skipped || header_crc_holds(header, std::min(total, header.size()), v);
    m.directory_length = put_member_path(m.name, v.directory, v.name);
    m.data_offset = header.size();
    apply_extensions(m, v);
}

void parse_header_into(std::span<const uint8_t> header, member_header& m, header_checks checks)
{
    uint8_t level = header_level_of(header);
    if (level == 1)
        parse_level1(header, checks, m);
    else if (level == 2 || level == 3)
        parse_level23(header, level, checks, m);
    else
        parse_level0(header, checks, m);
}

member_header parse_header(std::span<const uint8_t> header, header_checks checks)
{
    member_header m;
    parse_header_into(header, m, checks);
    return m;
}
