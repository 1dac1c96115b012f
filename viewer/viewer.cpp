#include "viewer/display.h"
#include "viewer/pcx_file.h"
#include "viewer/picture_branches.h"
#include "viewer/picture_formats.h"

#include "decoder/member_cursor.h"
#include "dos/console.h"
#include "pc/card_kind.h"
#include "pc/pc.h"
#include "pc/renderer.h"
#include "screens/screen.h"
#include "settings/settings.h"

#include <cstdio>

// The DOS key test reports the end of standard input as a waiting key, so
// that this loop ends on a script; the key itself stays unread, for the
// member sink that reads it once the picture is over.
static void wait_for_key(screen_set& screens)
{
    while (screen_key_test(screens) == 0) {
    }
}

// A picture that is not text is left on the screen when no key is awaited;
// otherwise the screen goes back to text: a Hercules card by its own
// programming, every other mode through the BIOS.
static void end_picture(viewer_state& viewer, pc_machine& machine, int16_t chosen_mode,
                        const run_settings& options)
{
    viewer.current_video_mode = chosen_mode;
    if (chosen_mode != 3) {
        if (options.no_wait)
            return;
        if (chosen_mode == 7)
            set_hercules_mode(machine, hercules_direction::text);
        else
            set_video_mode(machine, 3);
    }
    viewer.current_video_mode = 0;
}

// A picture that the file's view could not show is shown as the card shows
// it, after a line that says why.
static void show_picture(screen_set& screens, const pcx_file_picture& file_view, const char* name)
{
    if (!file_view.problem.empty())
        std::fprintf(stderr, "kavrel: %s: %s; shown as the card shows it\n", terminal_safe(stderr, name),
                     file_view.problem.c_str());
    if (file_view.rgb.empty()) {
        screen_picture(screens, name);
        return;
    }
    screen_frame frame;
    frame.width = file_view.width;
    frame.height = file_view.height;
    frame.rgb = file_view.rgb.data();
    screen_picture_frame(screens, frame, name);
}

void show_image(viewer_state& viewer, pc_machine& machine, screen_set& screens, member_decoder& member,
                const char* name, const run_settings& options, std::span<const uint8_t> already_read)
{
    int16_t chosen_mode = no_picture;
    viewer.adapter_kind = detect_adapter(machine);   // afresh for every member
    pcx_file_picture file_view;
    member_cursor cursor = member_cursor_over(member);
    if (!already_read.empty())
        member_cursor_put_back(cursor, already_read);
    int16_t first = member_cursor_next(cursor);
    if (first == bload_marker)
        chosen_mode = show_bload(viewer, machine, cursor);
    else if (first == pcx_manufacturer)
        chosen_mode = show_pcx(viewer, machine, cursor, options.view, file_view);
    member_cursor_close(cursor);   // before the screen: the member stands where its reading left it

    if (chosen_mode != no_picture) {
        // Drawn on a card that lacks its mode, the picture's bytes went
        // where the card may have no memory, over the screen the BIOS left
        // as it was. A picture shown as its file holds it is whole.
        if (file_view.rgb.empty() && !card_has_video_mode(machine, chosen_mode))
            std::fprintf(stderr, "kavrel: %s: video mode %d is not on the %s card\n", terminal_safe(stderr, name),
                         int{chosen_mode}, card_kind_title(machine.card));
        show_picture(screens, file_view, name);
        if (!options.no_wait)
            wait_for_key(screens);
    }
    end_picture(viewer, machine, chosen_mode, options);
}

void viewer_archive_end(viewer_state& viewer, pc_machine& machine)
{
    set_video_mode(machine, 3);
    viewer.current_video_mode = 0;
}
