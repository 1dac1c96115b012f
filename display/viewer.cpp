#include "display/display.h"
#include "display/picture_branches.h"
#include "display/picture_formats.h"

#include "decoder/decoder.h"
#include "platform/console.h"
#include "screen/screen.h"
#include "settings/settings.h"

#include <string>

int16_t adapter_kind = adapter_cga;
int16_t current_video_mode = 0;
static std::string member_name;

void display_start()
{
    adapter_kind = adapter_cga;
    current_video_mode = 0;
    member_name.clear();
}

void display_member_name(const char* name)
{
    member_name = name;
}

// The DOS key test reports the end of standard input as a waiting key, so
// that this loop ends on a script; the key itself stays for decode_member.
static void wait_for_key()
{
    while (dos_key_test() == 0) {
    }
}

// A picture that is not text is left on the screen when no key is awaited;
// otherwise the screen goes back to text: a Hercules card by its own
// programming, every other mode through the BIOS.
static void end_picture(int16_t chosen_mode)
{
    current_video_mode = chosen_mode;
    if (chosen_mode != 3) {
        if (no_wait)
            return;
        if (chosen_mode == 7)
            set_hercules_mode(hercules_direction::text);
        else
            set_video_mode(3);
    }
    current_video_mode = 0;
}

void show_image()
{
    int16_t chosen_mode = no_picture;
    adapter_kind = detect_adapter();   // afresh for every member
    int16_t first = decoder_next();
    if (first == bload_marker)
        chosen_mode = show_bload();
    else if (first == pcx_manufacturer)
        chosen_mode = show_pcx();

    if (chosen_mode != no_picture) {
        screen_picture(member_name.c_str());
        if (!no_wait)
            wait_for_key();
    }
    end_picture(chosen_mode);
}
