// The methods a member header names in its five method bytes, and the one
// table that reads them. The header reader looks a method up once; the walk,
// the sinks and the decoder then work with the enumerator.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The method of the five bytes of a header's method field. A field that is
// none of the table's names is decoded as -lh1-, as the original decoded
// every member whatever its field said.
constexpr member_method member_method_named(std::span<const uint8_t, method_name_length> bytes)
{
    for (const member_method_name& entry : member_method_names) {
        bool same = true;
        for (std::size_t i = 0; i < method_name_length; ++i)
            same = same && static_cast<uint8_t>(entry.name[i]) == bytes[i];
        if (same)
            return entry.method;
    }
    return member_method::lh1;
}

// A method whose members some decoder here turns back into their bytes.
constexpr bool member_method_decoded(member_method method)
{
    return method != member_method::directory;
}
