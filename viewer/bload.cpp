#include "viewer/display.h"
#include "viewer/picture_branches.h"
#include "viewer/picture_formats.h"

#include "decoder/member_cursor.h"
#include "pc/video_memory.h"

#include <cstring>

// With a load offset of 0, a length below this marks a text screen (4000
// bytes for 80 x 25 cells) whatever the segment says.
static constexpr uint16_t text_image_limit = 5000;

// The header after its marker; false when the member ends inside it.
static bool read_bload_header(member_cursor& member, bload_header& header)
{
    uint8_t raw[sizeof(bload_header)] = {bload_marker};
    for (std::size_t i = 1; i < sizeof raw; ++i) {
        int16_t byte = member_cursor_next(member);
        if (byte < 0)
            return false;
        raw[i] = static_cast<uint8_t>(byte);
    }
    std::memcpy(&header, raw, sizeof header);
    return true;
}

static int16_t mode_for_segment(uint16_t segment)
{
    if (segment == segment_a000)
        return 16;
    if (segment == segment_b000)
        return 7;
    return 6;
}

int16_t show_bload(const viewer_state& viewer, pc_machine& machine, member_cursor& member)
{
    bload_header header;
    if (!read_bload_header(member, header))
        return no_picture;
    uint16_t segment = load_le16(header.segment);
    int16_t chosen_mode;
    if (header.offset_low != 0) {
        chosen_mode = static_cast<int16_t>(header.offset_low - 1);
    } else {
        chosen_mode = mode_for_segment(segment);
        if (load_le16(header.length) < text_image_limit) {   // unsigned: 4999 is text, 5000 is not
            chosen_mode = 3;
            segment = viewer.adapter_kind == display_adapter::hercules ? segment_b000 : segment_b800;
        }
    }

    // A text picture goes into the text screen that is showing; a picture
    // that follows another one (no key awaited) goes into its mode.
    if (chosen_mode != 3 && viewer.current_video_mode == 0)
        set_video_mode(machine, chosen_mode);

    // The offset is 16 bits and wraps within the segment, so a picture of
    // more than 64 KB overwrites its own start. Video memory takes only what
    // the card has there; the rest goes nowhere.
    uint16_t offset = 0;
    for (int16_t byte; (byte = member_cursor_next(member)) >= 0; ++offset)
        video_write(machine, segment, offset, static_cast<uint8_t>(byte));
    return chosen_mode;
}
