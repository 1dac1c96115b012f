#include "viewer/pcx.h"

#include "viewer/display.h"
#include "viewer/pcx_file.h"
#include "viewer/pcx_runs.h"
#include "viewer/picture_branches.h"

#include "decoder/member_cursor.h"
#include "pc/cga_card.h"
#include "pc/hercules_card.h"
#include "pc/ports.h"
#include "pc/vga_card.h"
#include "pc/video_memory.h"
#include "pc/video_mode.h"
#include "settings/settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

// One row of the mode choice; an empty condition always holds. The first
// row that matches applies.
struct pcx_mode_row {
    std::optional<int16_t> height_above;
    std::optional<uint8_t> planes;
    std::optional<uint8_t> bits_per_pixel;
    std::optional<int16_t> width_above;
    video_mode mode;
};

// clang-format off
static constexpr pcx_mode_row pcx_mode_rows[] = {
    {350,          4,            {},           {},  video_mode::vga_640_16},       // 640 x 480, 16 colours
    {350,          {},           {},           {},  video_mode::vga_640_2},        // 640 x 480, 2 colours
    {200,          {},           {},           {},  video_mode::ega_640_350_16},   // 640 x 350, 16 colours
    {{},           1,            2,            {},  video_mode::cga_320_4},        // 320 x 200, 4 colours
    {{},           1,            {},           {},  video_mode::cga_640_2},        // 640 x 200, 2 colours
    {{},           {},           {},           320, video_mode::ega_640_16},       // 640 x 200, 16 colours
    {{},           {},           {},           {},  video_mode::ega_320_16},       // 320 x 200, 16 colours
};
// clang-format on

// The viewer's mode 7: Hercules graphics, programmed on the card.
static constexpr int16_t hercules_graphics_number = 7;

static bool row_matches(const pcx_mode_row& row, int16_t width, int16_t height, const pcx_header& header)
{
    return (!row.height_above || height > *row.height_above) && (!row.planes || header.planes == *row.planes) &&
           (!row.bits_per_pixel || header.bits_per_pixel == *row.bits_per_pixel) &&
           (!row.width_above || width > *row.width_above);
}

pcx_mode_choice choose_pcx_mode(const pcx_header& header, display_adapter adapter)
{
    if (adapter == display_adapter::hercules) {
        const video_mode_facts& hercules = video_mode_facts_of(video_mode::hercules_graphics);
        return {hercules_graphics_number, hercules.layout, hercules.row_bytes, static_cast<int16_t>(hercules.height)};
    }
    // The size fields are signed 16-bit numbers and compare as such; a
    // resolution greater than the picture's extent counts as its size.
    int16_t width = static_cast<int16_t>(load_le16(header.x_max));
    int16_t height = static_cast<int16_t>(load_le16(header.y_max));
    width = std::max(width, static_cast<int16_t>(load_le16(header.horizontal_resolution)));
    height = std::max(height, static_cast<int16_t>(load_le16(header.vertical_resolution)));
    // Y max of 32767 makes -32768 lines, which draws none.
    int16_t lines = static_cast<int16_t>(load_le16(header.y_max) + 1);
    for (const pcx_mode_row& row : pcx_mode_rows) {
        if (row_matches(row, width, height, header)) {
            const video_mode_facts& mode = video_mode_facts_of(row.mode);
            return {static_cast<int16_t>(row.mode), mode.layout, mode.row_bytes, lines};
        }
    }
    return {};   // not reached: the last row always matches
}

// Line addresses are 16-bit offsets into their segment: a planar picture of
// more than 819 lines of 80 bytes wraps to the top and draws over itself.
static uint16_t planar_line_address(int16_t line, uint16_t row_bytes)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(line) * row_bytes);
}

// The four banks hold lines 4k, 4k + 1, 4k + 2 and 4k + 3 at k rows in. The
// bank moves on with each line's first pass and goes back to 0 after the
// fourth, whatever the line number says.
static uint16_t hercules_line_address(int16_t line, uint16_t row_bytes, uint8_t plane_bits, uint16_t& bank)
{
    uint16_t address = static_cast<uint16_t>((line / 4) * row_bytes + bank);
    if (plane_bits & 1)
        bank = bank > 20000 ? 0 : static_cast<uint16_t>(bank + hercules_bank_bytes);
    return address;
}

uint16_t pcx_line_address(const pcx_mode_choice& choice, int16_t line, uint8_t plane_bits,
                          uint16_t& hercules_bank)
{
    switch (choice.layout) {
    case screen_layout::cga: return cga_line_offset(static_cast<uint16_t>(line));
    case screen_layout::hercules: return hercules_line_address(line, choice.row_bytes, plane_bits, hercules_bank);
    case screen_layout::planar:
    case screen_layout::text:
    case screen_layout::linear: break;
    }
    return planar_line_address(line, choice.row_bytes);
}

// The graphics controller's registers, written as one 16-bit output each:
// the index in the low byte, the value in the high byte.
static constexpr uint8_t combine_replace = gc_function_replace;
static constexpr uint8_t combine_or = gc_function_or;

static constexpr uint16_t graphics_controller_word(uint8_t index, uint8_t value)
{
    return static_cast<uint16_t>(value << 8 | index);
}

// With set/reset enabled on all four planes the byte the processor writes
// does not matter: every pixel the bit mask lets through takes plane_bits,
// combined with the latches that the read loaded; the others keep the
// latched old content. Every run of a planar picture comes through here: its
// five port outputs and its memory run are inlined into it (flatten), so that
// a run pays for no calls of its own.
[[gnu::flatten]] static uint16_t write_planar_run(pc_machine& machine, uint16_t offset, uint8_t value,
                                                  uint8_t count, uint8_t plane_bits, uint8_t combine_function)
{
    port_out16_sequence(machine, graphics_controller_index_port,
                        std::array<uint16_t, 4>{
                            graphics_controller_word(gc_bit_mask, value),
                            graphics_controller_word(gc_data_rotate, combine_function),
                            graphics_controller_word(gc_set_reset, plane_bits),
                            graphics_controller_word(gc_enable_set_reset, gc_all_planes),
                        });
    // Each byte read (loading the latches), then written.
    video_run(machine, segment_a000, offset, 0x00, count);
    port_out16(machine, graphics_controller_index_port, graphics_controller_word(gc_bit_mask, gc_all_bits));
    return static_cast<uint16_t>(offset + count);
}

static uint16_t write_cga_run(pc_machine& machine, uint16_t offset, uint8_t value, uint8_t count)
{
    for (uint8_t i = 0; i < count; ++i, ++offset)
        video_write(machine, segment_b800, offset, value);
    return offset;
}

// The Hercules card has one plane: the passes after a line's first (OR) are
// passed over, so a picture of four planes shows its first.
static uint16_t write_hercules_run(pc_machine& machine, uint16_t offset, uint8_t value, uint8_t count,
                                   uint8_t combine_function)
{
    if (combine_function == combine_or)
        return offset;
    for (uint8_t i = 0; i < count; ++i, ++offset)
        video_write(machine, segment_b000, offset, value);
    return offset;
}

uint16_t write_pixel_run(pc_machine& machine, uint16_t offset, uint8_t value, uint8_t count,
                         uint8_t plane_bits, uint8_t combine_function, screen_layout layout)
{
    switch (layout) {
    case screen_layout::cga: return write_cga_run(machine, offset, value, count);
    case screen_layout::hercules: return write_hercules_run(machine, offset, value, count, combine_function);
    case screen_layout::planar:
    case screen_layout::text:
    case screen_layout::linear: break;
    }
    return write_planar_run(machine, offset, value, count, plane_bits, combine_function);
}

// Byte 0 has been read. A header cut short reads as 0xFF bytes, the low 8
// bits of the decoder's end mark.
// False when the member ended inside the header.
static bool read_pcx_header(member_cursor& member, pcx_header& header)
{
    uint8_t raw[sizeof(pcx_header)] = {pcx_manufacturer};
    bool whole = true;
    for (std::size_t i = 1; i < sizeof raw; ++i) {
        int16_t byte = member_cursor_next(member);
        whole = whole && byte >= 0;
        raw[i] = static_cast<uint8_t>(byte);
    }
    std::memcpy(&header, raw, sizeof header);
    return whole;
}

// False at the end of the member, also when a count byte lacks its value.
static bool next_run(member_cursor& input, pcx_run& run)
{
    return pcx_next_run([&input] { return int{member_cursor_next(input)}; }, run);
}

// A planar pass on a VGA with no hook, whose outputs nobody sees: of a
// piece's five outputs the three in the middle write what they wrote for the
// piece before, and the bit mask is written again before the next piece is.
// So the three are written before the pass's first piece, each piece is one
// masked run with its byte as the bit mask, and the bit mask's 0xFF follows
// the last piece: the card ends as after five outputs a piece, in the time
// of one run a piece, which matters where runs are one byte long (noise,
// dithering). False at the end of the member.
static bool draw_plain_planar_pass(pc_machine& machine, member_cursor& input, pcx_run& run, uint16_t offset,
                                   uint8_t line_bytes, uint8_t plane_bits, uint8_t combine_function)
{
    uint8_t left = line_bytes;
    bool programmed = false;
    bool whole = true;
    masked_run_updates updates;
    while (left > 0) {
        if (run.copies_left == 0 && !next_run(input, run)) {
            whole = false;
            break;
        }
        uint8_t piece = std::min(run.copies_left, left);
        if (piece == 0)
            continue;   // a run of 0 copies writes nothing
        if (!programmed) {
            port_out16_sequence(machine, graphics_controller_index_port,
                                std::array<uint16_t, 3>{
                                    graphics_controller_word(gc_data_rotate, combine_function),
                                    graphics_controller_word(gc_set_reset, plane_bits),
                                    graphics_controller_word(gc_enable_set_reset, gc_all_planes),
                                });
            updates = planar_masked_updates(machine.graphics, 0x00);
            programmed = true;
        }
        planar_masked_run(machine.graphics, updates, offset, piece, run.value);
        offset = static_cast<uint16_t>(offset + piece);
        run.copies_left = static_cast<uint8_t>(run.copies_left - piece);
        left = static_cast<uint8_t>(left - piece);
    }
    if (programmed)
        port_out16(machine, graphics_controller_index_port, graphics_controller_word(gc_bit_mask, gc_all_bits));
    return whole;
}

// One pass takes the next line_bytes bytes of the run stream, which runs on
// across passes and lines: a run longer than what is left of the pass is
// split, and its rest starts the next pass. False at the end of the member.
static bool draw_pass(pc_machine& machine, member_cursor& input, pcx_run& run, uint16_t offset,
                      uint8_t line_bytes, uint8_t plane_bits, uint8_t combine_function, screen_layout layout)
{
    if (layout == screen_layout::planar && machine.plain_vga)
        return draw_plain_planar_pass(machine, input, run, offset, line_bytes, plane_bits, combine_function);
    uint8_t left = line_bytes;
    while (left > 0) {
        if (run.copies_left == 0 && !next_run(input, run))
            return false;
        uint8_t piece = std::min(run.copies_left, left);
        if (piece == 0)
            continue;   // a run of 0 copies writes nothing
        offset = write_pixel_run(machine, offset, run.value, piece, plane_bits, combine_function, layout);
        run.copies_left = static_cast<uint8_t>(run.copies_left - piece);
        left = static_cast<uint8_t>(left - piece);
    }
    return true;
}

// A picture of one plane has one pass a line, in colour 7; any other has
// four, one for each plane bit, the first replacing and the others ORed in.
// Pictures of 2 or 3 planes thus take four rows of data per line.
static void draw_lines(pc_machine& machine, member_cursor& input, const pcx_header& header,
                       const pcx_mode_choice& choice)
{
    uint8_t line_bytes = header.bytes_per_line[0];   // only the low byte counts
    uint8_t first_plane_bits = header.planes == 1 ? 7 : 1;
    uint16_t hercules_bank = 0;
    pcx_run run;
    for (int16_t line = 0; line < choice.lines; ++line) {
        uint8_t combine_function = combine_replace;
        for (uint8_t plane_bits = first_plane_bits; plane_bits < 10; plane_bits = static_cast<uint8_t>(plane_bits * 2)) {
            uint16_t offset = pcx_line_address(choice, line, plane_bits, hercules_bank);
            if (!draw_pass(machine, input, run, offset, line_bytes, plane_bits, combine_function,
                           choice.layout))
                return;   // what was drawn stays
            combine_function = combine_or;
        }
    }
}

// The rest of the member after the header, up to the most bytes a picture
// with this header can use.
static std::vector<uint8_t> read_member(member_cursor& member, const pcx_header& header)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(&header);
    std::vector<uint8_t> bytes(raw, raw + sizeof header);
    for (uint64_t limit = pcx_file_byte_limit(header); bytes.size() < limit;) {
        int16_t byte = member_cursor_next(member);
        if (byte < 0)
            break;
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    return bytes;
}

// Unlike a BLOAD picture, a PCX picture always sets its mode, also over a
// picture that is still showing. In the file's view the card's memory stays
// as the mode set left it; a picture that view cannot show is drawn on the
// card from the bytes it read. Called once a picture, it is kept a function
// of its own so that the card benchmark can count what it costs.
[[gnu::noinline]] int16_t show_pcx(const viewer_state& viewer, pc_machine& machine, member_cursor& member, picture_view view,
                 pcx_file_picture& file_view)
{
    pcx_header header;
    bool whole_header = read_pcx_header(member, header);
    pcx_mode_choice choice = choose_pcx_mode(header, viewer.adapter_kind);
    set_video_mode(machine, choice.mode);
    std::vector<uint8_t> bytes;
    if (view == picture_view::file) {
        file_view.problem = whole_header ? pcx_file_header_problem(header) : pcx_file_header_cut_short;
        if (file_view.problem.empty()) {
            bytes = read_member(member, header);
            file_view = decode_pcx_file(bytes);
            if (file_view.problem.empty())
                return choice.mode;
        }
    }
    // The bytes the file's view read come first, then the decoder's.
    if (!bytes.empty())
        member_cursor_put_back(member, std::span<const uint8_t>(bytes).subspan(sizeof header));
    draw_lines(machine, member, header, choice);
    return choice.mode;
}
