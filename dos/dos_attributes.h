// MS-DOS file attribute bits, as a directory entry, a level-0 member header
// and the search mask of find-first hold them.
#pragma once

#include <cstdint>

inline constexpr uint8_t dos_attribute_read_only = 0x01;
inline constexpr uint8_t dos_attribute_hidden = 0x02;
inline constexpr uint8_t dos_attribute_system = 0x04;
inline constexpr uint8_t dos_attribute_volume_label = 0x08;
inline constexpr uint8_t dos_attribute_directory = 0x10;
inline constexpr uint8_t dos_attribute_archive = 0x20;   // set when a file was written since its backup
// Bit 6 belongs to no file; MS-DOS ignores it in a search mask.
inline constexpr uint8_t dos_attribute_unused = 0x40;
