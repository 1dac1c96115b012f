// The output of one selected member: a file in the current directory,
// standard output, or the picture viewer.
#pragma once

#include <cstdint>
#include <cstdio>

struct member_header;

// The output's state back to its start: the buffer of the extracted files.
void member_output_start();

// 1 when the member failed, else 0. The stream stands at the member's data.
int16_t output_member(std::FILE* archive, member_header& header, const char* name);

// True when the last output_member failed its member because the member's
// data ended early (and said so).
bool output_data_ended();

// Where the messages of the walk and of member output go: standard output,
// beside the list lines and the announcements, when listing and extracting;
// standard error when typing or showing pictures, so that no message lands
// among a member's bytes.
std::FILE* member_message_stream();
