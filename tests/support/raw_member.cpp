/*
 * Builds archive members field by field, with options that can replace the values worked out here.
 * raw_member_bytes picks the layout by level; each builder writes its fields in order and fills in
 * the header size, checksum or CRC once the bytes they cover are known. At levels 1 to 3 one list
 * of extensions feeds both the size fields and the chain. raw_archive joins finished members and
 * closes the archive.
 */
#include "tests/support/raw_member.h"

#include "archive/crc16.h"
#include "archive/header_format.h"

#include <algorithm>

// Low byte first, and whatever does not fit the width is dropped: 0x12345 in two bytes is 45 23.
static void put_le(bytes& out, uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites bytes already there, so offset + width must lie within out.
static void set_le(bytes& out, std::size_t offset, uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The method field: five bytes, cut or padded with blanks.
static void put_method(bytes& out, const std::string& method)
{
    for (std::size_t i = 0; i < method_length; ++i)
        out.push_back(i < method.size() ? static_cast<uint8_t>(method[i]) : ' ');
}

static uint64_t data_crc(const raw_member& m)
{
    // Computed over the data as stored, so a compressed member must set crc to carry that of its
    // plain bytes.
    return m.crc.value_or(crc16_update(0, m.data.data(), m.data.size()));
}

// The extensions a member carries: the common one first when asked for, and
// at levels 2 and 3 the name.
static std::vector<raw_extension> extensions_of(const raw_member& m)
{
    std::vector<raw_extension> all;
    // Has to be first, with its two bytes zero: fill_header_crc finds it at the start of the chain
    // and computes over those zeros.
    if (m.crc_extension)
        all.push_back({0x00, {0, 0}, std::nullopt});
    if (m.level >= 2 && !m.name.empty())
        all.push_back({0x01, to_bytes(m.name), std::nullopt});
    all.insert(all.end(), m.extensions.begin(), m.extensions.end());
    return all;
}

static uint64_t extension_size(const raw_extension& e, std::size_t width)
{
    // An extension with 8 data bytes is 1 + 8 + 2 = 11 at width 2. An override changes the size
    // written, not the data.
    return e.size.value_or(1 + e.data.size() + width);
}

// The chain after the first size: each extension with the size of the next.
static bytes extension_chain(const std::vector<raw_extension>& all, std::size_t width)
{
    bytes chain;
    for (std::size_t i = 0; i < all.size(); ++i) {
        chain.push_back(all[i].type);
        chain.insert(chain.end(), all[i].data.begin(), all[i].data.end());
        // The last extension is followed by a size of 0, which ends the chain.
        put_le(chain, i + 1 < all.size() ? extension_size(all[i + 1], width) : 0, width);
    }
    return chain;
}

// The header's CRC into the common extension, over the first `length` bytes
// with its own two bytes as 0 (they are 0 while it is computed).
static void fill_header_crc(const raw_member& m, bytes& header, std::size_t chain_start, std::size_t length)
{
    if (!m.crc_extension)
        return;
    // Skips the type byte of the first extension.
    std::size_t at = chain_start + 1;
    // The minimum keeps an overridden total from reading past the header.
    uint16_t crc = crc16_update(0, header.data(), std::min(length, header.size()));
    set_le(header, at, m.header_crc.value_or(crc), 2);
}

static bytes level1_member(const raw_member& m)
{
    std::vector<raw_extension> all = extensions_of(m);
    uint64_t chain_total = 0;
    // At level 1 the packed size takes in the chain as well as the data: one common extension of 5
    // bytes and 10 bytes of data give 15.
    for (const raw_extension& e : all)
        chain_total += extension_size(e, 2);
    bytes header;
    put_le(header, 0, 2);   // the size and the checksum, filled in below
    put_method(header, m.method);
    put_le(header, static_cast<uint64_t>(m.packed_size.value_or(static_cast<int64_t>(m.data.size() + chain_total))),
           4);
    put_le(header, static_cast<uint64_t>(m.original_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, m.time, 2);
    put_le(header, m.date, 2);
    header.push_back(m.attributes);
    header.push_back(1);
    header.push_back(static_cast<uint8_t>(m.name_length.value_or(static_cast<int>(m.name.size()))));
    header.insert(header.end(), m.name.begin(), m.name.end());
    put_le(header, data_crc(m), crc_length);
    header.push_back(m.os_id);
    header.insert(header.end(), m.extra.begin(), m.extra.end());
    put_le(header, all.empty() ? 0 : extension_size(all.front(), 2), 2);
    // The two leading bytes are not counted, and size and checksum cover only the base header, so
    // both are set before the chain is added.
    header[0] = static_cast<uint8_t>(m.header_size.value_or(static_cast<int>(header.size() - 2)));
    header[1] = static_cast<uint8_t>(
        m.checksum.value_or(header_sum(header.data() + 2, header.size() - 2)));
    std::size_t chain_start = header.size();
    bytes chain = extension_chain(all, 2);
    header.insert(header.end(), chain.begin(), chain.end());
    // Last, because the CRC covers the size, the checksum and the chain.
    fill_header_crc(m, header, chain_start, header.size());
    return joined(header, m.data);
}

static bytes level23_member(const raw_member& m)
{
    bool level3 = m.level == 3;
    std::size_t width = level3 ? 4 : 2;
    std::vector<raw_extension> all = extensions_of(m);
    bytes header;
    // At level 3 this field holds 4, the width of its size fields, and the total goes to offset 24
    // instead.
    put_le(header, level3 ? 4 : 0, 2);   // level 2's total is filled in below
    put_method(header, m.method);
    put_le(header, static_cast<uint64_t>(m.packed_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, static_cast<uint64_t>(m.original_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, m.unix_time, 4);
    header.push_back(m.attributes);
    header.push_back(m.level);
    put_le(header, data_crc(m), crc_length);
    header.push_back(m.os_id);
    if (level3)
        put_le(header, 0, 4);   // the total, below
    put_le(header, all.empty() ? 0 : extension_size(all.front(), width), width);
    std::size_t chain_start = header.size();
    bytes chain = extension_chain(all, width);
    header.insert(header.end(), chain.begin(), chain.end());
    header.insert(header.end(), m.extra.begin(), m.extra.end());
    uint64_t total = static_cast<uint64_t>(m.header_size.value_or(static_cast<int>(header.size())));
    if (level3)
        set_le(header, 24, total, 4);
    else
        set_le(header, 0, total, 2);
    // Runs after the total is in place, as the CRC covers it.
    fill_header_crc(m, header, chain_start, static_cast<std::size_t>(total));
    return joined(header, m.data);
}

// Any level other than 1 to 3 gets the level 0 layout with its own number in the level byte.
bytes raw_member_bytes(const raw_member& m)
{
    if (m.level == 1)
        return level1_member(m);
    if (m.level == 2 || m.level == 3)
        return level23_member(m);

    bytes header;   // from offset 2 on
    put_method(header, m.method);
    put_le(header, static_cast<uint64_t>(m.packed_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, static_cast<uint64_t>(m.original_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, m.time, 2);
    put_le(header, m.date, 2);
    header.push_back(m.attributes);
    header.push_back(m.level);
    header.push_back(static_cast<uint8_t>(m.name_length.value_or(static_cast<int>(m.name.size()))));
    header.insert(header.end(), m.name.begin(), m.name.end());
    put_le(header, data_crc(m), crc_length);
    header.insert(header.end(), m.extra.begin(), m.extra.end());

    int size = m.header_size.value_or(static_cast<int>(header.size()));
    // Cut or padded before summing, so the default checksum matches the final bytes. The size goes
    // out as one byte: 300 is written as 44.
    header.resize(static_cast<std::size_t>(size), 0);
    uint8_t sum = header_sum(header.data(), header.size());

    bytes out = header;
    out.insert(out.begin(), {static_cast<uint8_t>(size), static_cast<uint8_t>(m.checksum.value_or(sum))});
    out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

bytes bytes_of(std::initializer_list<int> values)
{
    bytes out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

bytes raw_archive(const std::vector<raw_member>& members)
{
    bytes out;
    for (const raw_member& m : members) {
        bytes one = raw_member_bytes(m);
        out.insert(out.end(), one.begin(), one.end());
    }
    out.push_back(0);
    return out;
}

raw_member coded_member(const std::string& name, const std::string& method, const bytes& data, const bytes& plain)
{
    raw_member m;
    m.method = method;
    m.name = name;
    m.data = data;
    // packed_size stays unset and so follows the coded data, not the plain size.
    m.original_size = static_cast<int64_t>(plain.size());
    m.crc = crc16_update(0, plain.data(), plain.size());
    return m;
}

bytes utf16le_units(std::initializer_list<uint16_t> units)
{
    bytes out;
    for (uint16_t unit : units) {
        // The low byte goes first: 0x3042 becomes 42 30.
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}
