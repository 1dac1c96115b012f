// The two format branches of show_image. Each reads the rest of its member
// through a cursor over the member's decoder, draws it, and returns the
// video mode it chose.
#pragma once

#include <cstdint>

struct member_cursor;
struct pc_machine;
struct pcx_file_picture;
struct viewer_state;
enum class picture_view : uint8_t;

// The chosen mode of a member that is no picture.
inline constexpr int16_t no_picture = -1;

// After the 0xFD marker. A member that ends inside the 7-byte header is no
// picture: nothing is set or written.
int16_t show_bload(const viewer_state& viewer, pc_machine& machine, member_cursor& member);

// After the manufacturer byte 10. In the file's view, `file_view` receives
// the picture as its file describes it, or the reason why that view cannot
// show it, in which case the card's view is drawn.
int16_t show_pcx(const viewer_state& viewer, pc_machine& machine, member_cursor& member, picture_view view,
                 pcx_file_picture& file_view);
