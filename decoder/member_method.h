// The methods a member header names in its five method bytes, and the one
// table that reads them. The header reader looks a method up once; the walk,
// the sinks and the decoder then work with the enumerator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

enum class member_method : uint8_t {
    stored,      // -lh0-, -lz4-
    lh1,         // -lh1-, and any method not known to be another coding
    lh4,         // the static-Huffman codings, by window size
    lh5,
    lh6,
    lh7,
    lzs,         // -lzs-
    lz5,         // -lz5-
    pm0,         // -pm0-, stored
    pm1,         // -pm1-
    pm2,         // -pm2-
    lh2,         // -lh2-
    lh3,         // -lh3-
    lhx,         // -lhx-, the static-Huffman coding of the largest window
    directory,   // -lhd-: a directory entry (or a link, from some Unix archivers), no data
};

inline constexpr std::size_t method_name_length = 5;

struct member_method_name {
    std::string_view name;
    member_method method;
};

// Archives of the time stored incompressible files unchanged under -lh0-
// and -lz4-.
inline constexpr member_method_name member_method_names[] = {
    {"-lh0-", member_method::stored}, {"-lz4-", member_method::stored}, {"-lh1-", member_method::lh1},
    {"-lh2-", member_method::lh2},    {"-lh3-", member_method::lh3},    {"-lh4-", member_method::lh4},
    {"-lh5-", member_method::lh5},    {"-lh6-", member_method::lh6},    {"-lh7-", member_method::lh7},
    {"-lzs-", member_method::lzs},    {"-lz5-", member_method::lz5},    {"-lhx-", member_method::lhx},
    {"-pm0-", member_method::pm0},    {"-pm1-", member_method::pm1},    {"-pm2-", member_method::pm2},
    {"-lhd-", member_method::directory},
};

// Five method bytes as one number, the first in the low byte, so that a
// field is looked up with one comparison a name.
constexpr uint64_t member_method_key(std::span<const uint8_t, method_name_length> bytes)
{
    uint64_t key = 0;
    for (std::size_t i = method_name_length; i-- > 0;)
        key = key << 8 | bytes[i];
    return key;
}

inline constexpr std::array<uint64_t, std::size(member_method_names)> member_method_keys = [] {
    std::array<uint64_t, std::size(member_method_names)> keys{};
    for (std::size_t n = 0; n < keys.size(); ++n) {
        std::array<uint8_t, method_name_length> bytes{};
        for (std::size_t i = 0; i < method_name_length; ++i)
            bytes[i] = static_cast<uint8_t>(member_method_names[n].name[i]);
        keys[n] = member_method_key(bytes);
    }
    return keys;
}();

// The method of the five bytes of a header's method field. A field that is
// none of the table's names is decoded as -lh1-, as the original decoded
// every member whatever its field said.
constexpr member_method member_method_named(std::span<const uint8_t, method_name_length> bytes)
{
    const uint64_t key = member_method_key(bytes);
    for (std::size_t n = 0; n < member_method_keys.size(); ++n)
        if (member_method_keys[n] == key)
            return member_method_names[n].method;
    return member_method::lh1;
}

// A method whose members some decoder here turns back into their bytes.
constexpr bool member_method_decoded(member_method method)
{
    return method != member_method::directory;
}
