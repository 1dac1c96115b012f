// The picture viewer: the display adapter, the video modes, and BLOAD and PCX
// pictures drawn from a member's bytes straight into video memory.
#pragma once

#include <cstdint>
#include <span>

// What detect_adapter finds.
enum class display_adapter : uint8_t {
    cga,
    hercules,   // any monochrome adapter
    ega_vga,
};

struct member_decoder;
struct pc_machine;
struct run_settings;
struct screen_set;

// The viewer's state, which lives across members and archives.
// current_video_mode is the mode of the picture left on the screen, 0 when
// none is, and -1 after a member that was no picture while no key is awaited.
struct viewer_state {
    display_adapter adapter_kind = display_adapter::cga;
    int16_t current_video_mode = 0;
};

// Asks the BIOS for the equipment list and the EGA information; an EGA
// answer wins over monochrome equipment bits.
display_adapter detect_adapter(pc_machine& machine);

// Mode 7 is Hercules graphics, programmed on the card; every other mode goes
// through the BIOS, which takes the low 8 bits.
void set_video_mode(pc_machine& machine, int16_t mode);

// Whether the machine's card shows `mode` as the viewer chose it: 7 is
// Hercules graphics, on the Hercules card only; 3 is the text screen, which
// every card has; any other mode is the BIOS's, which may lack it and leave
// the screen as it was.
bool card_has_video_mode(const pc_machine& machine, int16_t mode);

enum class hercules_direction : uint8_t { graphics, text };

// Programs a Hercules card into 720 x 348 graphics or 80 x 25 text, register
// by register.
void set_hercules_mode(pc_machine& machine, hercules_direction direction);

// Draws the member that the decoder has been started on, if it is a BLOAD or
// PCX picture, waits for a key unless options.no_wait is set, and returns
// the screen to text unless it is set; options.view picks the card's view or
// the file's for a PCX picture. `name` is the member's bare name, under
// which the screen keeps the picture. The picture is drawn on `machine` and
// shown on `screens`, whose keys are awaited. `already_read`: bytes the
// caller has taken from the decoder (to judge the member's start), read
// again before the decoder's next.
void show_image(viewer_state& viewer, pc_machine& machine, screen_set& screens, member_decoder& member,
                const char* name, const run_settings& options, std::span<const uint8_t> already_read = {});

// The end of an archive: the last picture may still be showing (no key
// awaited); the screen goes back to text, and the viewer knows that no
// picture mode is left.
void viewer_archive_end(viewer_state& viewer, pc_machine& machine);
