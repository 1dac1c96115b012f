// The settings made from the command line. They are written while the
// arguments are read and only read afterwards (the walk also clears the
// numbers of direct_spec after its first member).
#pragma once

#include <cstdint>
#include <string>

// run_mode: the low nibble says what to do with selected members, bit 0x10
// marks direct-member mode (an "@" argument).
inline constexpr uint16_t run_decode = 0x01;
inline constexpr uint16_t run_list = 0x02;
inline constexpr uint16_t run_direct_member = 0x10;

// output_kind: where decoded members go.
inline constexpr int16_t output_files = 0;
inline constexpr int16_t output_console = 4;
inline constexpr int16_t output_pictures = 8;

extern uint16_t run_mode;
extern int16_t output_kind;
extern int16_t narrow_list;   // 1: the list shows bare names
extern int16_t no_wait;       // 1: no key wait and no return to text after a picture
extern int16_t hold_image;    // 1: leave the first picture on the screen and end

// The values of the "@" argument; -1 or empty when not given.
struct direct_member_spec {
    int32_t header_offset = -1;
    int32_t data_offset = -1;
    int32_t original_size = -1;
    int16_t number = -1;   // kept, read by nothing
    std::string name;
};
extern direct_member_spec direct_spec;

// Every setting back to its start value.
void settings_start();

// Every field of direct_spec back to absent.
void direct_spec_clear();

// The numbers of direct_spec back to absent; the name stays.
void direct_spec_numbers_clear();
