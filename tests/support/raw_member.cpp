#include "tests/support/raw_member.h"

#include "archive/crc16.h"
#include "archive/header_format.h"

static void put_le(bytes& out, uint64_t value, std::size_t width)
{
    uint8_t field[4] = {};
    write_le(field, width, static_cast<uint32_t>(value));
    out.insert(out.end(), field, field + width);
}

bytes raw_member_bytes(const raw_member& m)
{
    bytes header;   // from offset 2 on
    header.insert(header.end(), m.method.begin(), m.method.end());
    header.resize(method_length, ' ');
    put_le(header, static_cast<uint64_t>(m.packed_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, static_cast<uint64_t>(m.original_size.value_or(static_cast<int64_t>(m.data.size()))), 4);
    put_le(header, m.time, 2);
    put_le(header, m.date, 2);
    header.push_back(m.attributes);
    header.push_back(m.level);
    header.push_back(static_cast<uint8_t>(m.name_length.value_or(static_cast<int>(m.name.size()))));
    header.insert(header.end(), m.name.begin(), m.name.end());
    put_le(header, m.crc.value_or(crc16_update(0, m.data.data(), m.data.size())), crc_length);
    header.insert(header.end(), m.extra.begin(), m.extra.end());

    int size = m.header_size.value_or(static_cast<int>(header.size()));
    header.resize(static_cast<std::size_t>(size), 0);
    uint8_t sum = header_sum(header.data(), header.size());

    bytes out = header;
    out.insert(out.begin(), {static_cast<uint8_t>(size), static_cast<uint8_t>(m.checksum.value_or(sum))});
    out.insert(out.end(), m.data.begin(), m.data.end());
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
