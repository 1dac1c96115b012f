#include "encoder/packer.h"

#include "archive/crc16.h"
#include "decoder/little_endian.h"
#include "encoder/lhx_encoder.h"

#include <cstring>
#include <limits>

// Headers are written with the field offsets the walk reads them by. A
// level-0 header holds nothing after its CRC; levels 1 and 2 add the
// extended headers that say what the fixed fields cannot: the directory,
// attributes beyond the archive bit, and at level 2 the name and the
// header's own CRC.

struct method_entry {
    pack_method method;
    const char* option;   // as the command line names it
    const char* header;   // the header's five bytes
};

static constexpr method_entry method_table[] = {
    {pack_method::lh0, "lh0", "-lh0-"}, {pack_method::lh1, "lh1", "-lh1-"},
    {pack_method::lh5, "lh5", "-lh5-"}, {pack_method::lh6, "lh6", "-lh6-"},
    {pack_method::lh7, "lh7", "-lh7-"},
};

const char* pack_method_name(pack_method method)
{
    for (const method_entry& entry : method_table)
        if (entry.method == method)
            return entry.header;
    return "-lh0-";
}

bool pack_method_named(const char* name, pack_method& method)
{
    for (const method_entry& entry : method_table)
        if (std::strcmp(entry.option, name) == 0) {
            method = entry.method;
            return true;
        }
    return false;
}

// A path "A\B\NAME" as its directory and its last part.
struct split_name {
    std::string directory;   // "A\B", or empty
    std::string file;        // "NAME"
};

static split_name split(const std::string& name)
{
    std::size_t last = name.rfind('\\');
    if (last == std::string::npos)
        return {"", name};
    return {name.substr(0, last), name.substr(last + 1)};
}

// The data of a directory extension: each part followed by the separator.
static std::vector<uint8_t> directory_parts(const std::vector<std::string>& directory)
{
    std::vector<uint8_t> parts;
    for (const std::string& part : directory) {
        parts.insert(parts.end(), part.begin(), part.end());
        parts.push_back(directory_separator);
    }
    return parts;
}

struct extended_header {
    uint8_t type;
    std::vector<uint8_t> data;
};

// The names spelled out: UTF-16LE file name and directory, and the code
// page of the byte names.
static constexpr uint8_t utf16_name_extension = 0x44;
static constexpr uint8_t utf16_directory_extension = 0x45;
static constexpr uint8_t code_page_extension = 0x46;

// The name as the header holds it: a directory entry's whole path is its
// directory part (an empty file name after it), except at level 0, which has
// no directory part and keeps the path with a separator at its end.
std::string entry_stored_name(const pack_source& source)
{
    if (source.kind == entry_kind::link)
        return source.name + "|" + source.link_target;
    return source.name;
}

// The directory parts and the last part as the header stores them: the
// source's own when it has them, else its name split at each "\".
static stored_name_parts stored_parts(const pack_source& source)
{
    if (source.stored)
        return *source.stored;
    split_name halves = source.kind == entry_kind::directory ? split_name{source.name, ""}
                                                              : split(entry_stored_name(source));
    stored_name_parts parts;
    parts.file = halves.file;
    for (std::size_t start = 0; !halves.directory.empty();) {
        std::size_t end = halves.directory.find('\\', start);
        parts.directory.push_back(halves.directory.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Level 0 has no directory part: the whole path, a directory entry's with a
// separator at its end.
static std::string level0_name(const pack_source& source)
{
    if (!source.stored) {
        if (source.kind == entry_kind::directory)
            return source.name + "\\";
        return entry_stored_name(source);
    }
    std::string name;
    for (const std::string& part : source.stored->directory)
        name += part + "\\";
    return name + source.stored->file;
}

static std::vector<uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

static std::vector<uint8_t> le_bytes(uint64_t value, std::size_t width)
{
    std::vector<uint8_t> bytes(width);
    store_le(bytes.data(), width, value);
    return bytes;
}

static bool needs_large_sizes(const member_facts& facts)
{
    return facts.packed_size > UINT32_MAX || facts.original_size > UINT32_MAX;
}

// The extensions of a level-1 or level-2 header after the common one. A
// Unix member keeps its time in extension 0x54 at level 1 (level 2 has it
// in the base header) and its mode at both levels; level 2 keeps the mode
// of every member.
static std::vector<extended_header> path_and_attributes(const pack_source& source, uint8_t level,
                                                        const member_facts& facts)
{
    std::vector<extended_header> extensions;
    const stored_name_parts parts = stored_parts(source);
    if (level == 2)
        extensions.push_back({extension::file_name, bytes_of(parts.file)});
    if (!parts.directory.empty())
        extensions.push_back({extension::directory, directory_parts(parts.directory)});
    if (parts.spelled_out) {
        extensions.push_back({utf16_name_extension, bytes_of(parts.utf16_file)});
        if (!parts.directory.empty())
            extensions.push_back({utf16_directory_extension, bytes_of(parts.utf16_directory)});
        extensions.push_back({code_page_extension, le_bytes(parts.code_page, 4)});
    }
    if (source.attributes != plain_attribute_byte)
        extensions.push_back({extension::attributes, {source.attributes, 0}});
    const bool unix_member = source.system_id == 'U';
    if ((level == 2 || unix_member) && source.unix_mode != 0)
        extensions.push_back({extension::unix_mode, le_bytes(source.unix_mode, 2)});
    if (level == 1 && unix_member)
        extensions.push_back({extension::unix_time, le_bytes(source.unix_time, 4)});
    if (level == 2 && needs_large_sizes(facts)) {
        std::vector<uint8_t> sizes(16);
        store_le(&sizes[0], 8, facts.packed_size);
        store_le(&sizes[8], 8, facts.original_size);
        extensions.push_back({extension::large_sizes, sizes});
    }
    return extensions;
}

// Whether every extension's size fits its 16-bit field.
static bool extensions_fit(const std::vector<extended_header>& extensions)
{
    for (const extended_header& extension : extensions)
        if (extension_frame_bytes + extension.data.size() > 0xFFFF)
            return false;
    return true;
}

static std::size_t chain_bytes(const std::vector<extended_header>& extensions)
{
    std::size_t total = 0;
    for (const extended_header& extension : extensions)
        total += extension_frame_bytes + extension.data.size();
    return total;
}

// Appends the chain; the size of the first is already written before it.
static void append_chain(std::vector<uint8_t>& header, const std::vector<extended_header>& extensions)
{
    for (std::size_t i = 0; i < extensions.size(); ++i) {
        header.push_back(extensions[i].type);
        header.insert(header.end(), extensions[i].data.begin(), extensions[i].data.end());
        std::size_t next =
            i + 1 < extensions.size() ? extension_frame_bytes + extensions[i + 1].data.size() : 0;
        header.push_back(static_cast<uint8_t>(next));
        header.push_back(static_cast<uint8_t>(next >> 8));
    }
}

static std::size_t first_size(const std::vector<extended_header>& extensions)
{
    return extensions.empty() ? 0 : extension_frame_bytes + extensions.front().data.size();
}

static std::vector<uint8_t> level0_header(const pack_source& source, const member_facts& facts)
{
    const std::string name = level0_name(source);
    std::size_t name_length = name.size();
    if (name_length > max_name_bytes)
        return {};
    std::size_t counted = fixed_counted_bytes + name_length;
    std::vector<uint8_t> header(uncounted_bytes + counted);
    header[header_field::size] = static_cast<uint8_t>(counted);
    std::memcpy(&header[header_field::method], facts.method, method_length);
    write_le(&header[header_field::packed_size], 4, static_cast<uint32_t>(facts.packed_size));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(facts.original_size));
    write_le(&header[header_field::time], 2, source.dos_time);
    write_le(&header[header_field::date], 2, source.dos_date);
    header[header_field::attributes] = source.attributes;
    header[header_field::level] = 0;
    header[header_field::name_length] = static_cast<uint8_t>(name_length);
    std::memcpy(&header[header_field::name], name.data(), name_length);
    write_le(&header[header_field::name + name_length], crc_length, facts.crc);
    header[header_field::checksum] = header_sum(&header[uncounted_bytes], counted);
    return header;
}

// The base header holds the last part of the name; its checksum covers the
// base header alone, and the skip size counts the extensions with the data.
static std::vector<uint8_t> level1_header(const pack_source& source, const member_facts& facts)
{
    const std::string file = stored_parts(source).file;
    const std::vector<extended_header> extensions = path_and_attributes(source, 1, facts);
    if (file.size() > level1_longest_name || !extensions_fit(extensions))
        return {};
    std::size_t base = (uncounted_bytes + level1_fixed_size) + file.size();
    std::vector<uint8_t> header(base);
    header[header_field::size] = static_cast<uint8_t>(base - uncounted_bytes);
    std::memcpy(&header[header_field::method], facts.method, method_length);
    write_le(&header[header_field::packed_size], 4,
             static_cast<uint32_t>(facts.packed_size + chain_bytes(extensions)));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(facts.original_size));
    write_le(&header[header_field::time], 2, source.dos_time);
    write_le(&header[header_field::date], 2, source.dos_date);
    header[header_field::attributes] = plain_attribute_byte;
    header[header_field::level] = 1;
    header[header_field::name_length] = static_cast<uint8_t>(file.size());
    std::memcpy(&header[header_field::name], file.data(), file.size());
    std::size_t after_name = header_field::name + file.size();
    write_le(&header[after_name + level_field::level1_crc_after_name], crc_length, facts.crc);
    header[after_name + level_field::level1_os_id_after_name] = static_cast<uint8_t>(source.system_id);
    write_le(&header[after_name + level_field::level1_first_extension_after_name], extension_size_bytes,
             static_cast<uint32_t>(first_size(extensions)));
    header[header_field::checksum] = header_sum(&header[uncounted_bytes], base - uncounted_bytes);
    append_chain(header, extensions);
    return header;
}

// The common extension comes first and holds the CRC-16 of the whole
// header, taken with its own two bytes 0. A total whose low byte is 0 would
// read as the end of the archive, so such a header takes one byte more.
static std::vector<uint8_t> level2_header(const pack_source& source, const member_facts& facts)
{
    std::vector<extended_header> extensions = path_and_attributes(source, 2, facts);
    extensions.insert(extensions.begin(), {extension::header_crc, {0, 0}});
    std::vector<uint8_t> header(level2_fixed_size);
    // Sizes of 4 GiB and more are whole in extension 0x42; these fields
    // keep their low 32 bits.
    std::memcpy(&header[header_field::method], facts.method, method_length);
    write_le(&header[header_field::packed_size], 4, static_cast<uint32_t>(facts.packed_size));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(facts.original_size));
    write_le(&header[level_field::unix_time], 4, source.unix_time);
    header[header_field::attributes] = plain_attribute_byte;
    header[header_field::level] = 2;
    write_le(&header[level_field::data_crc], crc_length, facts.crc);
    header[level_field::os_id] = static_cast<uint8_t>(source.system_id);
    write_le(&header[level_field::level2_first_extension], extension_size_bytes,
             static_cast<uint32_t>(first_size(extensions)));
    append_chain(header, extensions);
    if ((header.size() & 0xFF) == 0)
        header.push_back(0);
    if (header.size() > level2_largest_header)
        return {};
    write_le(&header[level_field::level2_total_size], 2, static_cast<uint32_t>(header.size()));
    const std::size_t crc_at = level2_fixed_size + 1;   // the common extension's data
    write_le(&header[crc_at], crc_length, crc16_update(0, header.data(), header.size()));
    return header;
}

bool name_fits(const std::string& name, uint8_t level)
{
    if (level == 0)
        return name.size() <= max_name_bytes;
    if (level == 1)
        return split(name).file.size() <= level1_longest_name &&
               split(name).directory.size() + 1 + extension_frame_bytes <= 0xFFFF;
    // The name, the directory, the attributes, the mode, the 64-bit sizes
    // and the CRC, and a padding byte.
    return level == 2 &&
           level2_fixed_size + name.size() + 1 + 6 * extension_frame_bytes + 2 + 2 + 16 + crc_length + 1 <=
               level2_largest_header;
}

bool source_name_fits(const pack_source& source, uint8_t level)
{
    const uint64_t largest = level == 2 ? UINT64_MAX : 0;   // level 2 with extension 0x42
    return !pack_header(source, {"-lh0-", largest, largest, 0}, level).empty();
}

uint64_t largest_member_size(uint8_t level)
{
    return level == 2 ? UINT64_MAX : UINT32_MAX;
}

std::vector<uint8_t> pack_header(const pack_source& source, const member_facts& facts, uint8_t level)
{
    if (level > 2)
        return {};
    if (!source.stored && (source.kind == entry_kind::directory && level == 0
                               ? !name_fits(level0_name(source), 0)
                               : !name_fits(entry_stored_name(source), level)))
        return {};
    if (facts.original_size > largest_member_size(level) || facts.packed_size > largest_member_size(level))
        return {};
    if (level == 1 && facts.packed_size + chain_bytes(path_and_attributes(source, 1, facts)) > UINT32_MAX)
        return {};   // the skip size counts the extensions too
    switch (level) {
    case 0: return level0_header(source, facts);
    case 1: return level1_header(source, facts);
    default: return level2_header(source, facts);
    }
}

static std::vector<uint8_t> compress(const std::vector<uint8_t>& data, pack_method method)
{
    switch (method) {
    case pack_method::lh0: return {};
    case pack_method::lh1: return lh1_compress(data);
    case pack_method::lh5: return lhx_compress(data, static_huffman_method::lh5);
    case pack_method::lh6: return lhx_compress(data, static_huffman_method::lh6);
    case pack_method::lh7: return lhx_compress(data, static_huffman_method::lh7);
    }
    return {};
}

packed_member pack_member_parts(const pack_source& source, const pack_options& options)
{
    if (source.data.size() > largest_member_size(options.level))
        return {};
    // An empty member has nothing to code and is stored with sizes 0; so
    // are directory and link entries, whose method says what they are.
    packed_member member;
    bool coded = source.kind == entry_kind::file && !source.data.empty() && options.method != pack_method::lh0;
    if (coded)
        member.data = compress(source.data, options.method);
    bool shrunk = coded && member.data.size() < source.data.size();
    if (!shrunk)
        member.data = source.kind == entry_kind::file ? source.data : std::vector<uint8_t>{};
    const char* method = source.kind != entry_kind::file ? "-lhd-" : shrunk ? pack_method_name(options.method) : "-lh0-";
    const uint16_t crc = crc16_update(0, member.data.empty() ? nullptr : source.data.data(),
                                      source.kind == entry_kind::file ? source.data.size() : 0);
    member.header = pack_header(source, {method, member.data.size(), member.data.empty() ? 0 : source.data.size(), crc},
                                  options.level);
    if (member.header.empty())
        member.data.clear();
    return member;
}

std::vector<uint8_t> pack_member(const pack_source& source, const pack_options& options)
{
    packed_member parts = pack_member_parts(source, options);
    std::vector<uint8_t> member = std::move(parts.header);
    member.insert(member.end(), parts.data.begin(), parts.data.end());
    return member;
}

std::vector<uint8_t> pack_archive(const std::vector<pack_source>& sources, const pack_options& options)
{
    std::vector<uint8_t> archive;
    for (const pack_source& source : sources) {
        std::vector<uint8_t> member = pack_member(source, options);
        if (member.empty())
            return {};
        archive.insert(archive.end(), member.begin(), member.end());
    }
    archive.push_back(0);   // a size byte of 0 ends the archive
    return archive;
}
