// BLOAD memory images, as the BASIC of the PC wrote them with BSAVE: the
// 0xFD marker, the segment and offset the bytes came from, their length,
// then the bytes.
#pragma once

#include <cstdint>
#include <vector>

// The header and then `data`, all of it, whatever `length` says. The low
// byte of `offset` names the video mode (n - 1) to the viewer.
std::vector<uint8_t> bload_image(uint16_t segment, uint16_t offset, uint16_t length,
                                 const std::vector<uint8_t>& data);
