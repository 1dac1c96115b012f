#include "driver/picture_sink.h"

#include "archive/member_output.h"
#include "dos/console.h"
#include "screen/screen.h"

// The viewer has drawn the member (or passed over it). With H the run ends
// on the first member, the mode left on the screen as its status (a member
// that was no picture leaves -1, which ends as 255). With G the key that
// ended the picture is read here: "q" ends the run, and so does the
// window's close.
static std::optional<run_stop> after_picture(const viewer_state& viewer, const run_settings& options)
{
    if (screen_closed())
        return run_stop{0};
    if (options.no_wait) {
        if (options.hold_image) {
            screen_hold();
            return run_stop{static_cast<uint8_t>(viewer.current_video_mode)};
        }
        return std::nullopt;
    }
    if (read_key_no_echo() == 'q' || screen_closed())
        return run_stop{0};
    return std::nullopt;
}

// The member's decoder over `size` bytes where the archive stands goes to
// the viewer, which reads what its picture takes, which may be less than
// the member holds. A member of size 0 holds no picture: the decoder yields
// nothing and the viewer passes over it like any other member that is none.
static std::optional<run_stop> view(picture_viewer& state, member_entry& member, uint32_t size,
                                    const char* name, const run_settings& options)
{
    member_input_start(member.input, member_method_of(member.header), size);
    show_image(state.viewer, member.input.decoder, name, options);
    member_input_finish(member.input);
    return after_picture(state.viewer, options);
}

member_result show_member(void* state, member_entry& member, const run_settings& options)
{
    picture_viewer& viewer = *static_cast<picture_viewer*>(state);
    member_header& header = member.header;
    const char* shown_name = member.direct.name.empty() ? member.name : member.direct.name.c_str();
    // A member of another coding is taken as one that holds no picture:
    // under H the run ends on it, under G it waits for its key.
    if (method_is_unsupported(header)) {
        (void)report_unsupported(header, options);   // on standard error
        return {1, false, view(viewer, member, 0, "", options)};
    }
    member_input_seek_data(member.input, member.direct.data_offset);
    override_sizes(header, member.direct);
    uint32_t size = static_cast<uint32_t>(header_i32(header, header_field::original_size));
    if (std::optional<run_stop> stop = view(viewer, member, size, member_bare_name(member.name), options))
        return {0, false, stop};
    return check_decoded(member, 0, false, shown_name, options);
}
