#include "sinks/picture_sink.h"

#include "archive/mac_binary.h"
#include "decoder/member_cursor.h"
#include "names/name_text.h"
#include "screens/screen.h"
#include "sinks/member_output.h"

#include <string>

// The viewer has drawn the member (or passed over it). With H the run ends
// on the first member, the mode left on the screen as its status (a member
// that was no picture leaves -1, which ends as 255). With G the key that
// ended the picture is read here: "q" ends the run, and so does the
// window's close. A picture that could not be written as a PNG file ends
// H with 255 too, so that a script never takes the mode for a picture it
// does not have.
static std::optional<run_stop> after_picture(const viewer_state& viewer, screen_set& screens,
                                             bool picture_lost, const run_settings& options)
{
    if (screen_closed(screens))
        return run_stop{0};
    if (options.no_wait) {
        if (options.hold_image) {
            screen_hold(screens);
            return run_stop{picture_lost ? 255 : static_cast<uint8_t>(viewer.current_video_mode)};
        }
        return std::nullopt;
    }
    if (screen_key_read(screens) == 'q' || screen_closed(screens))
        return run_stop{0};
    return std::nullopt;
}

// A member written on a Mac shows from its data fork when its data begins
// with a MacBinary header that holds: its first 128 bytes are read to judge
// them, and the bytes up to the data fork are passed over. Any other member
// shows from its first byte: the bytes read are what `first` shows, read
// again by the viewer.
struct member_start {
    std::array<uint8_t, mac_binary_header_size> bytes{};
    std::span<const uint8_t> first;
};

static void start_at_data_fork(member_entry& member, uint64_t size, member_start& start)
{
    const member_header& header = member.header;
    if (!header.os_given || header.os_id != 'm' || size < mac_binary_header_size)
        return;
    std::size_t got = 0;
    member_cursor cursor = member_cursor_over(member.input.decoder);
    for (int16_t byte; got < start.bytes.size() && (byte = member_cursor_next(cursor)) >= 0;)
        start.bytes[got++] = static_cast<uint8_t>(byte);
    std::optional<mac_binary> mac;
    if (got == start.bytes.size())
        mac = mac_binary_of(start.bytes, size);
    if (!mac) {
        member_cursor_close(cursor);
        start.first = std::span<const uint8_t>(start.bytes).first(got);
        return;
    }
    for (uint64_t at = got; at < mac->data_offset && member_cursor_next(cursor) >= 0; ++at) {
    }
    member_cursor_close(cursor);
}

// The member's decoder over `size` bytes where the archive stands goes to
// the viewer, which reads what its picture takes, which may be less than
// the member holds. A member of size 0 holds no picture: the decoder yields
// nothing and the viewer passes over it like any other member that is none.
// `picture_lost` tells whether its picture could not be written as a PNG
// file, which fails the member.
static std::optional<run_stop> view(picture_viewer& state, member_entry& member, uint64_t size,
                                    const char* name, bool& picture_lost, const run_settings& options)
{
    member_input_start(member.input, member_method_of(member.header), size);
    member_start start;
    start_at_data_fork(member, size, start);
    screen_set& screens = *state.screens;
    unsigned lost_before = screen_pictures_lost(screens);
    show_image(state.viewer, *state.machine, screens, member.input.decoder, name, options, start.first);
    member_input_finish(member.input);
    picture_lost = screen_pictures_lost(screens) != lost_before;
    return after_picture(state.viewer, screens, picture_lost, options);
}

member_result show_member(void* state, member_entry& member, const run_settings& options)
{
    picture_viewer& viewer = *static_cast<picture_viewer*>(state);
    member_header& header = member.header;
    const char* shown_name = member.direct.name.empty() ? member.name : member.direct.name.c_str();
    bool picture_lost = false;
    member_input_seek_data(member.input, member.direct.data_offset);
    override_sizes(header, member.direct);
    // The PNG files are named after the member's bare name as -x names its file.
    std::string picture_name;
    if (member.text) {
        std::string bare = bare_text_of(*member.text);
        picture_name = disk_name_of(bare, locale_charset_for(options, bare));
    } else {
        picture_name = member_bare_name(member.name);
    }
    std::optional<run_stop> stop =
        view(viewer, member, member_decoded_size(header), picture_name.c_str(), picture_lost, options);
    if (stop)
        return {picture_lost ? 1u : 0u, false, stop};
    member_result result = check_decoded(member, 0, false, shown_name, options);
    if (picture_lost)
        result.failed = 1;
    return result;
}
