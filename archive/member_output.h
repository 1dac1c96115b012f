// The output of one selected member: a file in the current directory,
// standard output, or the picture viewer.
#pragma once

#include <cstdint>
#include <cstdio>

struct member_header;

// 1 when the member failed, else 0. The stream stands at the member's data.
int16_t output_member(std::FILE* archive, member_header& header, const char* name);

// Runs the decoder over the member and moves its bytes to `output` (files)
// or standard output. 1 when the decoder refuses the member, else 0.
int16_t decode_member(std::FILE* archive, int32_t original_size, std::FILE* output);

// The CRC-16 of the bytes that the last decode_member produced.
uint16_t decoded_crc();
