#include "encoder/packer.h"

#include "archive/crc16.h"
#include "encoder/lhx_encoder.h"

#include <cstring>
#include <limits>

// Headers are written with the field offsets the walk reads them by. A
// level-0 header holds nothing after its CRC; levels 1 and 2 add the
// extended headers that say what the fixed fields cannot: the directory,
// attributes beyond the archive bit, and at level 2 the name and the
// header's own CRC.

// Archives written here come from and for MS-DOS machines: their times and
// attributes are MS-DOS ones.
static constexpr uint8_t os_id_ms_dos = 'M';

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
static std::vector<uint8_t> directory_parts(const std::string& directory)
{
    std::vector<uint8_t> parts(directory.begin(), directory.end());
    for (uint8_t& byte : parts)
        if (byte == '\\')
            byte = directory_separator;
    parts.push_back(directory_separator);
    return parts;
}

struct extended_header {
    uint8_t type;
    std::vector<uint8_t> data;
};

// The extensions of a level-1 or level-2 header after the common one.
static std::vector<extended_header> path_and_attributes(const pack_source& source, uint8_t level)
{
    std::vector<extended_header> extensions;
    split_name parts = split(source.name);
    if (level == 2)
        extensions.push_back({extension::file_name, {parts.file.begin(), parts.file.end()}});
    if (!parts.directory.empty())
        extensions.push_back({extension::directory, directory_parts(parts.directory)});
    if (source.attributes != plain_attribute_byte)
        extensions.push_back({extension::attributes, {source.attributes, 0}});
    return extensions;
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

static uint16_t data_crc(const pack_source& source)
{
    return crc16_update(0, source.data.data(), source.data.size());
}

static std::vector<uint8_t> level0_header(const pack_source& source, const char* method,
                                          std::size_t packed_size)
{
    std::size_t name_length = source.name.size();
    std::size_t counted = fixed_counted_bytes + name_length;
    std::vector<uint8_t> header(uncounted_bytes + counted);
    header[header_field::size] = static_cast<uint8_t>(counted);
    std::memcpy(&header[header_field::method], method, method_length);
    write_le(&header[header_field::packed_size], 4, static_cast<uint32_t>(packed_size));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(source.data.size()));
    write_le(&header[header_field::time], 2, source.dos_time);
    write_le(&header[header_field::date], 2, source.dos_date);
    header[header_field::attributes] = source.attributes;
    header[header_field::level] = 0;
    header[header_field::name_length] = static_cast<uint8_t>(name_length);
    std::memcpy(&header[header_field::name], source.name.data(), name_length);
    write_le(&header[header_field::name + name_length], crc_length, data_crc(source));
    header[header_field::checksum] = header_sum(&header[uncounted_bytes], counted);
    return header;
}

// The base header holds the last part of the name; its checksum covers the
// base header alone, and the skip size counts the extensions with the data.
static std::vector<uint8_t> level1_header(const pack_source& source, const char* method,
                                          std::size_t packed_size)
{
    const std::string file = split(source.name).file;
    const std::vector<extended_header> extensions = path_and_attributes(source, 1);
    std::size_t base = (uncounted_bytes + level1_fixed_size) + file.size();
    std::vector<uint8_t> header(base);
    header[header_field::size] = static_cast<uint8_t>(base - uncounted_bytes);
    std::memcpy(&header[header_field::method], method, method_length);
    write_le(&header[header_field::packed_size], 4,
             static_cast<uint32_t>(packed_size + chain_bytes(extensions)));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(source.data.size()));
    write_le(&header[header_field::time], 2, source.dos_time);
    write_le(&header[header_field::date], 2, source.dos_date);
    header[header_field::attributes] = plain_attribute_byte;
    header[header_field::level] = 1;
    header[header_field::name_length] = static_cast<uint8_t>(file.size());
    std::memcpy(&header[header_field::name], file.data(), file.size());
    std::size_t after_name = header_field::name + file.size();
    write_le(&header[after_name + level_field::level1_crc_after_name], crc_length, data_crc(source));
    header[after_name + level_field::level1_os_id_after_name] = os_id_ms_dos;
    write_le(&header[after_name + level_field::level1_first_extension_after_name], extension_size_bytes,
             static_cast<uint32_t>(first_size(extensions)));
    header[header_field::checksum] = header_sum(&header[uncounted_bytes], base - uncounted_bytes);
    append_chain(header, extensions);
    return header;
}

// The common extension comes first and holds the CRC-16 of the whole
// header, taken with its own two bytes 0. A total whose low byte is 0 would
// read as the end of the archive, so such a header takes one byte more.
static std::vector<uint8_t> level2_header(const pack_source& source, const char* method,
                                          std::size_t packed_size)
{
    std::vector<extended_header> extensions = path_and_attributes(source, 2);
    extensions.insert(extensions.begin(), {extension::header_crc, {0, 0}});
    std::vector<uint8_t> header(level2_fixed_size);
    std::memcpy(&header[header_field::method], method, method_length);
    write_le(&header[header_field::packed_size], 4, static_cast<uint32_t>(packed_size));
    write_le(&header[header_field::original_size], 4, static_cast<uint32_t>(source.data.size()));
    write_le(&header[level_field::unix_time], 4, source.unix_time);
    header[header_field::attributes] = plain_attribute_byte;
    header[header_field::level] = 2;
    write_le(&header[level_field::data_crc], crc_length, data_crc(source));
    header[level_field::os_id] = os_id_ms_dos;
    write_le(&header[level_field::level2_first_extension], extension_size_bytes,
             static_cast<uint32_t>(first_size(extensions)));
    append_chain(header, extensions);
    if ((header.size() & 0xFF) == 0)
        header.push_back(0);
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
    // The name, the directory, the attributes and the CRC, and a padding byte.
    return level == 2 &&
           level2_fixed_size + name.size() + 1 + 4 * extension_frame_bytes + 2 + crc_length + 1 <=
               level2_largest_header;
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
    if (options.level > 2 || !name_fits(source.name, options.level))
        return {};
    if (source.data.size() > std::numeric_limits<uint32_t>::max())
        return {};   // the sizes are 32-bit fields
    // An empty member has nothing to code and is stored with sizes 0.
    packed_member member;
    if (!source.data.empty() && options.method != pack_method::lh0)
        member.data = compress(source.data, options.method);
    bool shrunk =
        !source.data.empty() && options.method != pack_method::lh0 && member.data.size() < source.data.size();
    if (!shrunk)
        member.data = source.data;
    const char* method = shrunk ? pack_method_name(options.method) : "-lh0-";
    if (options.level == 1 && member.data.size() + chain_bytes(path_and_attributes(source, 1)) >
                                  std::numeric_limits<uint32_t>::max())
        return {};   // the skip size counts the extensions too
    switch (options.level) {
    case 0: member.header = level0_header(source, method, member.data.size()); break;
    case 1: member.header = level1_header(source, method, member.data.size()); break;
    default: member.header = level2_header(source, method, member.data.size()); break;
    }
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
