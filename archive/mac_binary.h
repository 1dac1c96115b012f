// Members written on a Mac: the MacBinary stream the Mac archivers store (a
// 128-byte header, the data fork and the resource fork, each padded to 128
// bytes), and the AppleDouble file ("._NAME") that keeps the Finder
// information and the resource fork beside the data fork on a disk without
// forks. Pure code over bytes; numbers in both are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t mac_binary_header_size = 128;

// What a MacBinary header that holds says.
struct mac_binary {
    std::string name;                   // as stored: Mac Roman or the Mac's Japanese encoding
    std::array<uint8_t, 4> type{};      // "TEXT", ...
    std::array<uint8_t, 4> creator{};   // "ttxt", ...
    uint16_t finder_flags = 0;          // high byte at 73, low byte (MacBinary II) at 101
    uint8_t version = 0;                // 0 (MacBinary I), 129 (II), 130 (III)
    uint64_t data_offset = 0;           // of the data fork, from the stream's first byte
    uint64_t data_length = 0;
    uint64_t resource_offset = 0;
    uint64_t resource_length = 0;
};

// The header at the start of a member's data, when it holds for a member of
// `original_size` bytes: bytes 0, 74 and 82 are 0, the name is 1 to 63
// bytes, the forks fill the member exactly (each padded to 128 bytes, the
// last one padded or not), and from version 129 on the header's CRC holds.
// The caller checks that the member was written on a Mac (system id "m").
std::optional<mac_binary> mac_binary_of(std::span<const uint8_t> header, uint64_t original_size);

// CRC-16/XMODEM (polynomial 0x1021, start 0, most significant bit first),
// the CRC of MacBinary II headers.
uint16_t mac_binary_crc(std::span<const uint8_t> bytes);

// The AppleDouble file of a Mac member: its Finder information (entry 9)
// and its resource fork (entry 2).
std::vector<uint8_t> apple_double_of(const mac_binary& header, std::span<const uint8_t> resource_fork);
