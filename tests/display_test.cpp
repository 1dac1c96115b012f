// The picture viewer on the emulated PC: what it asks of the BIOS and the
// ports, as the recorder saw it, and where the picture bytes land in video
// memory.
#include "viewer/adapter.h"
#include "viewer/display.h"
#include "viewer/pcx.h"
#include "viewer/picture_formats.h"
#include "settings/settings.h"
#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/ports.h"
#include "pc/recorder.h"
#include "pc/renderer.h"
#include "pc/video_memory.h"
#include "screens/screen.h"
#include "tests/support/decoder_input.h"
#include "tools/bload_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

recorded_step int10_step(uint16_t ax, uint16_t bx = 0)
{
    return {.kind = recorded_kind::int10, .ax = ax, .bx = bx};
}

recorded_step port_step(uint16_t port, uint8_t value)
{
    return {.kind = recorded_kind::port_out, .port = port, .value = value};
}

recorded_step port16_step(uint16_t port, uint16_t value)
{
    return {.kind = recorded_kind::port_out16, .port = port, .value = value};
}

recorded_step bios_data_step(uint16_t offset, uint8_t value)
{
    return {.kind = recorded_kind::bios_data, .offset = offset, .value = value};
}

recorded_step fill_step(uint16_t segment, uint16_t offset, uint16_t word, uint32_t count)
{
    return {.kind = recorded_kind::fill16, .segment = segment, .offset = offset, .value = word, .count = count};
}

// The steps of one Hercules programming, written out from the card's
// documented register values rather than from the viewer's tables.
std::vector<recorded_step> hercules_steps(bool graphics)
{
    static const uint8_t graphics_crtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                              0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    static const uint8_t text_crtc[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
    uint8_t mode_control = graphics ? 0x0A : 0x28;
    std::vector<recorded_step> steps = {
        bios_data_step(0x49, graphics ? 6 : 7),
        port_step(0x3B8, mode_control),
        port_step(0x3BF, 0x01),
    };
    for (uint8_t r = 0; r < 12; ++r) {
        steps.push_back(port_step(0x3B4, r));
        steps.push_back(port_step(0x3B5, (graphics ? graphics_crtc : text_crtc)[r]));
    }
    steps.push_back(graphics ? fill_step(0xB000, 0, 0x0000, 16384) : fill_step(0xB000, 0, 0x0720, 8192));
    steps.push_back(port_step(0x3B8, mode_control));
    return steps;
}

// The viewer's state and the run's settings, as the tests set them, and
// the machine the viewer draws on with its recorder. No screen is open.
struct viewer_bench {
    viewer_state viewer;
    run_settings settings;
    std::unique_ptr<pc_machine> machine = std::make_unique<pc_machine>();
    pc_recorder recorder;
    screen_set screens;
};

// A fresh machine, recording, with the viewer's state and settings at
// their start values and no key awaited.
void start_machine(viewer_bench& bench, card_kind card)
{
    bench.viewer = viewer_state{};
    bench.settings = run_settings{};
    bench.settings.action = run_action::decode;
    bench.settings.output = output_kind::pictures;
    bench.settings.no_wait = true;
    pc_attach_recorder(*bench.machine, &bench.recorder);
    pc_start(*bench.machine, card);
}

// The log without the two detection calls at its start.
std::vector<recorded_step> log_after_detection(const viewer_bench& bench)
{
    const std::vector<recorded_step>& log = bench.recorder.steps;
    EXPECT_GE(log.size(), 2u);
    if (log.size() < 2)
        return {};
    EXPECT_EQ(log[0].kind, recorded_kind::int11);
    EXPECT_EQ(log[1], int10_step(0x1200, 0xFF10));
    return std::vector<recorded_step>(log.begin() + 2, log.end());
}

// The bytes as a stored member, shown as the walk shows it.
void show(viewer_bench& bench, const bytes& member)
{
    memory_member input(member);
    input.start(static_cast<uint32_t>(member.size()), true, decoder_carry{});
    show_image(bench.viewer, *bench.machine, bench.screens, *input.decoder, "", bench.settings);
}

bytes pattern(std::size_t size, unsigned seed)
{
    bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

bytes memory(pc_machine& pc, uint16_t segment, uint16_t offset, std::size_t count)
{
    bytes out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(video_read(pc, segment, static_cast<uint16_t>(offset + i)));
    return out;
}

struct pcx_fields {
    int16_t x_max = 319;
    int16_t y_max = 199;
    int16_t horizontal_resolution = 0;
    int16_t vertical_resolution = 0;
    uint8_t planes = 1;
    uint8_t bits_per_pixel = 1;
    uint16_t bytes_per_line = 40;
};

pcx_header pcx_header_of(const pcx_fields& f)
{
    pcx_header header{};
    header.manufacturer = pcx_manufacturer;
    header.version = 5;
    header.encoding = 1;
    header.bits_per_pixel = f.bits_per_pixel;
    store_le16(header.x_max, static_cast<uint16_t>(f.x_max));
    store_le16(header.y_max, static_cast<uint16_t>(f.y_max));
    store_le16(header.horizontal_resolution, static_cast<uint16_t>(f.horizontal_resolution));
    store_le16(header.vertical_resolution, static_cast<uint16_t>(f.vertical_resolution));
    header.planes = f.planes;
    store_le16(header.bytes_per_line, f.bytes_per_line);
    return header;
}

bytes pcx(const pcx_fields& f, const bytes& data)
{
    pcx_header header = pcx_header_of(f);
    bytes out(sizeof header + data.size());
    std::memcpy(out.data(), &header, sizeof header);
    if (!data.empty())
        std::memcpy(out.data() + sizeof header, data.data(), data.size());
    return out;
}

}   // namespace

// ---- Adapter detection and mode sets ----

TEST(Adapter, EachCardIsDetectedWithTheTwoBiosCalls)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    struct card_case {
        card_kind card;
        display_adapter kind;
        bool monochrome_equipment;
    };
    const card_case cases[] = {
        {card_kind::vga, display_adapter::ega_vga, false},
        {card_kind::cga, display_adapter::cga, false},
        {card_kind::hercules, display_adapter::hercules, true},
    };
    for (const card_case& c : cases) {
        start_machine(bench, c.card);
        EXPECT_EQ(detect_adapter(pc), c.kind) << int(c.card);
        const std::vector<recorded_step>& log = bench.recorder.steps;
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].kind, recorded_kind::int11);
        EXPECT_EQ((log[0].ax & 0x30) == 0x30, c.monochrome_equipment) << int(c.card);
        EXPECT_EQ(log[1], int10_step(0x1200, 0xFF10)) << "registers as passed in";
    }
}

// Answers that no emulated card gives: an EGA on a monochrome monitor, and
// BX values that look almost like an EGA answer.
TEST(Adapter, ClassifiesEveryKindOfAnswer)
{
    struct answer_case {
        uint16_t equipment;
        uint16_t bx;
        display_adapter kind;
    };
    const answer_case cases[] = {
        {0x0020, 0xFF10, display_adapter::cga},        // colour equipment, BX untouched
        {0x0030, 0xFF10, display_adapter::hercules},   // monochrome equipment, BX untouched
        {0x0030, 0x0103, display_adapter::ega_vga},    // an EGA answer wins over mono equipment
        {0x0020, 0x0000, display_adapter::ega_vga},    // colour, 64 KB
        {0x0020, 0x0003, display_adapter::ega_vga},    // 256 KB
        {0x0020, 0x0004, display_adapter::cga},        // BL 4 is no EGA answer
        {0x0020, 0x00FF, display_adapter::cga},
        {0x0030, 0x0200, display_adapter::hercules},   // BH 2 is none either
        {0x0020, 0xFE10, display_adapter::cga},
        {0x0010, 0x0010, display_adapter::cga},        // BL 10h left as it was
    };
    for (const answer_case& c : cases)
        EXPECT_EQ(adapter_from_answers(c.equipment, c.bx), c.kind) << std::hex << c.equipment << " " << c.bx;
}

TEST(Adapter, ModeSevenNeverReachesTheBiosAndOnlyTheLowByteDoes)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    set_video_mode(pc, 7);
    EXPECT_EQ(bench.recorder.steps, hercules_steps(true));

    struct mode_case {
        int16_t mode;
        uint16_t ax;
    };
    const mode_case cases[] = {{3, 0x0003}, {0x0113, 0x0013}, {0x0107, 0x0007}, {18, 0x0012}};
    for (card_kind card : {card_kind::vga, card_kind::cga, card_kind::hercules}) {
        for (const mode_case& c : cases) {
            start_machine(bench, card);
            set_video_mode(pc, c.mode);
            EXPECT_EQ(bench.recorder.steps, std::vector<recorded_step>{int10_step(c.ax)}) << c.mode;
        }
    }
}

TEST(Adapter, HerculesProgrammingStepsAndTheirEffect)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::hercules);
    set_hercules_mode(pc, hercules_direction::graphics);
    EXPECT_EQ(bench.recorder.steps, hercules_steps(true));
    EXPECT_EQ(bios_data_read(pc, 0x49), 6);
    EXPECT_EQ(memory(pc, 0xB000, 0, 32768), bytes(32768, 0));

    bench.recorder.steps.clear();
    set_hercules_mode(pc, hercules_direction::text);
    EXPECT_EQ(bench.recorder.steps, hercules_steps(false));
    EXPECT_EQ(bios_data_read(pc, 0x49), 7);
    bytes spaces;
    for (int i = 0; i < 8192; ++i) {
        spaces.push_back(0x20);
        spaces.push_back(0x07);
    }
    EXPECT_EQ(memory(pc, 0xB000, 0, 16384), spaces);
}

// ---- The planar run writer ----

TEST(PixelRuns, PlanarRunProgramsTheGraphicsControllerOncePerRun)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    set_video_mode(pc, 18);
    bench.recorder.steps.clear();
    EXPECT_EQ(write_pixel_run(pc, 100, 0xF0, 3, 1, 0x00, screen_layout::planar), 103);
    const std::vector<recorded_step> expected = {
        port16_step(0x3CE, 0xF008),   // bit mask: the run's byte
        port16_step(0x3CE, 0x0003),   // function: replace
        port16_step(0x3CE, 0x0100),   // set/reset: the plane bits
        port16_step(0x3CE, 0x0F01),   // enable set/reset on all planes
        port16_step(0x3CE, 0xFF08),   // bit mask back to all bits
    };
    EXPECT_EQ(bench.recorder.steps, expected);

    bench.recorder.steps.clear();
    EXPECT_EQ(write_pixel_run(pc, 0xFFFF, 0x81, 2, 8, 0x10, screen_layout::planar), 1) << "the offset wraps";
    const std::vector<recorded_step> expected_or = {
        port16_step(0x3CE, 0x8108), port16_step(0x3CE, 0x1003), port16_step(0x3CE, 0x0800),
        port16_step(0x3CE, 0x0F01), port16_step(0x3CE, 0xFF08),
    };
    EXPECT_EQ(bench.recorder.steps, expected_or);
}

// Replace sets the named planes and clears the others in the marked pixels;
// OR adds a plane and keeps the rest. Seen on the rendered screen.
TEST(PixelRuns, PlanarRunsReplaceAndOrThePlanes)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    set_video_mode(pc, 18);
    write_pixel_run(pc, 0, 0xF0, 1, 1, 0x00, screen_layout::planar);   // pixels 0-3: colour 1
    write_pixel_run(pc, 0, 0xC0, 1, 4, 0x10, screen_layout::planar);   // pixels 0-1: colour 5
    write_pixel_run(pc, 0, 0x80, 1, 2, 0x00, screen_layout::planar);   // pixel 0: colour 2
    const screen_frame& frame = render_screen(pc);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    const uint32_t expected[] = {0x00AA00, 0xAA00AA, 0x0000AA, 0x0000AA, 0, 0, 0, 0, 0};
    for (int x = 0; x < 9; ++x) {
        const uint8_t* p = frame.rgb + 3 * x;
        EXPECT_EQ(uint32_t(p[0] << 16 | p[1] << 8 | p[2]), expected[x]) << x;
    }
}

// ---- BLOAD pictures ----

// The mode comes from the segment, byte 3 and the length; the bytes go to
// the segment (or the text screen) from offset 0.
TEST(Bload, ModeAndDestinationByHeader)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    struct bload_case {
        const char* what;
        card_kind card;
        uint16_t segment;
        uint8_t mode_byte;
        uint16_t length;
        std::size_t data_size;
        int16_t mode_set;   // -1: none
        uint16_t destination;
        int16_t left_mode;   // bench.viewer.current_video_mode afterwards (no key awaited)
    };
    const bload_case cases[] = {
        {"CGA graphics screen", card_kind::vga, 0xB800, 0, 16384, 16384, 6, 0xB800, 6},
        {"short length is text", card_kind::vga, 0xA000, 0, 4000, 4000, -1, 0xB800, 0},
        {"4999 is still text", card_kind::vga, 0xA000, 0, 4999, 600, -1, 0xB800, 0},
        {"5000 is not", card_kind::vga, 0xA000, 0, 5000, 600, 16, 0xA000, 16},
        {"text on a Hercules card", card_kind::hercules, 0xA000, 0, 4000, 4000, -1, 0xB000, 0},
        {"byte 3 names mode 19", card_kind::vga, 0xA000, 0x14, 100, 600, 19, 0xA000, 19},
        {"byte 3 names mode 3", card_kind::vga, 0xB800, 4, 40000, 600, -1, 0xB800, 0},
        {"B800 on a CGA", card_kind::cga, 0xB800, 0, 0xFFFF, 600, 6, 0xB800, 6},
        {"B000 is Hercules graphics", card_kind::hercules, 0xB000, 0, 32768, 600, 7, 0xB000, 7},
        {"byte 3 = 8", card_kind::hercules, 0xB000, 8, 0, 600, 7, 0xB000, 7},
    };
    for (const bload_case& c : cases) {
        start_machine(bench, c.card);
        bytes data = pattern(c.data_size, c.length);
        show(bench, bload_image(c.segment, c.mode_byte, c.length, data));
        std::vector<recorded_step> log = log_after_detection(bench);
        if (c.mode_set == -1)
            EXPECT_TRUE(log.empty()) << c.what;
        else if (c.mode_set == 7)
            EXPECT_EQ(log, hercules_steps(true)) << c.what;
        else
            EXPECT_EQ(log, std::vector<recorded_step>{int10_step(static_cast<uint16_t>(c.mode_set))}) << c.what;
        EXPECT_EQ(memory(pc, c.destination, 0, data.size()), data) << c.what;
        EXPECT_EQ(bench.viewer.current_video_mode, c.left_mode) << c.what;
    }
}

// Under S a picture stays up, and a BLOAD picture after it is drawn into its
// mode; a PCX picture sets its own mode all the same.
TEST(Bload, PictureAfterAPictureKeepsItsMode)
{
    viewer_bench bench;
    start_machine(bench, card_kind::vga);
    bench.viewer.current_video_mode = 16;
    bytes data = pattern(16384, 1);
    show(bench, bload_image(0xB800, 0, 16384, data));
    EXPECT_TRUE(log_after_detection(bench).empty());
    EXPECT_EQ(bench.viewer.current_video_mode, 6);

    start_machine(bench, card_kind::vga);
    bench.viewer.current_video_mode = 16;
    show(bench, pcx({}, {}));
    EXPECT_EQ(log_after_detection(bench), std::vector<recorded_step>{int10_step(0x0006)});
}

// The offset is 16 bits: the last 4,464 of 70,000 bytes overwrite the start.
TEST(Bload, OffsetWrapsWithinTheSegment)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    bytes data = pattern(70000, 9);
    show(bench, bload_image(0xA000, 0x14, 0, data));
    EXPECT_EQ(memory(pc, 0xA000, 0, 4464), bytes(data.begin() + 65536, data.end()));
    EXPECT_EQ(memory(pc, 0xA000, 4464, 64000 - 4464), bytes(data.begin() + 4464, data.begin() + 64000));
}

// B800 holds 32 KB; what a picture has beyond it goes nowhere and does not
// come back over its start.
TEST(Bload, BytesPastTheEndOfVideoMemoryAreDropped)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    bytes data = pattern(50000, 4);
    show(bench, bload_image(0xB800, 0, 50000, data));
    EXPECT_EQ(memory(pc, 0xB800, 0, 32768), bytes(data.begin(), data.begin() + 32768));

    // No video memory at all at B000 on a VGA, nor at 1234.
    start_machine(bench, card_kind::vga);
    show(bench, bload_image(0xB000, 0, 40000, pattern(40000, 5)));
    EXPECT_EQ(memory(pc, 0xB000, 0, 16), bytes(16, 0xFF));
    start_machine(bench, card_kind::vga);
    show(bench, bload_image(0x1234, 0x11, 0, pattern(1000, 6)));
    EXPECT_EQ(log_after_detection(bench), std::vector<recorded_step>{int10_step(0x0010)});
    EXPECT_EQ(memory(pc, 0xA000, 0, 1000), bytes(1000, 0x00));
}

// A member that ends inside the 7-byte header is no picture: nothing is set
// or written; without a key wait it leaves -1, as any other non-picture.
TEST(Bload, MemberEndingInsideTheHeaderIsNoPicture)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    for (std::size_t size = 1; size < 7; ++size) {
        start_machine(bench, card_kind::vga);
        bytes screen_before = memory(pc, 0xB800, 0, 4000);
        bytes member = bload_image(0xB800, 0, 4000, {});
        member.resize(size);
        show(bench, member);
        EXPECT_TRUE(log_after_detection(bench).empty()) << size;
        EXPECT_EQ(bench.viewer.current_video_mode, -1) << size;
        EXPECT_EQ(memory(pc, 0xB800, 0, 4000), screen_before) << size;
    }
    // With a key awaited the screen goes back to text, as for any member
    // that is no picture.
    start_machine(bench, card_kind::vga);
    bench.settings.no_wait = false;
    show(bench, {0xFD, 0x00, 0xB8});
    EXPECT_EQ(log_after_detection(bench), std::vector<recorded_step>{int10_step(0x0003)});
    EXPECT_EQ(bench.viewer.current_video_mode, 0);
}

// ---- PCX pictures ----

TEST(Pcx, ModeChoiceBySizePlanesAndResolution)
{
    struct choice_case {
        const char* what;
        pcx_fields fields;
        display_adapter adapter;
        int16_t mode;
        screen_layout layout;
        int16_t lines;
    };
    const choice_case cases[] = {
        {"640x480 four planes", {639, 479, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 18, screen_layout::planar, 480},
        {"640x480 one plane", {639, 479, 0, 0, 1, 1, 80}, display_adapter::ega_vga, 17, screen_layout::planar, 480},
        {"640x480 two planes", {639, 479, 0, 0, 2, 1, 80}, display_adapter::ega_vga, 17, screen_layout::planar, 480},
        {"640x350 four planes", {639, 349, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 16, screen_layout::planar, 350},
        {"351 lines count as tall", {639, 351, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 18, screen_layout::planar, 352},
        {"320x200 2 bits", {319, 199, 0, 0, 1, 2, 80}, display_adapter::ega_vga, 4, screen_layout::cga, 200},
        {"640x200 1 bit", {639, 199, 0, 0, 1, 1, 80}, display_adapter::ega_vga, 6, screen_layout::cga, 200},
        {"320x200 8 bits", {319, 199, 0, 0, 1, 8, 320}, display_adapter::ega_vga, 6, screen_layout::cga, 200},
        {"resolution 300x300", {319, 199, 300, 300, 1, 2, 80}, display_adapter::ega_vga, 16, screen_layout::planar, 200},
        {"320x200 four planes", {319, 199, 0, 0, 4, 1, 40}, display_adapter::ega_vga, 13, screen_layout::planar, 200},
        {"640x200 four planes", {639, 199, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 14, screen_layout::planar, 200},
        {"Xmax 320 is not wider", {320, 199, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 13, screen_layout::planar, 200},
        {"Xmax 321 is", {321, 199, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 14, screen_layout::planar, 200},
        {"100x100 resolution 640x350", {99, 99, 640, 350, 4, 1, 13}, display_adapter::ega_vga, 16, screen_layout::planar, 100},
        {"300 lines one plane", {319, 299, 0, 0, 1, 1, 40}, display_adapter::ega_vga, 16, screen_layout::planar, 300},
        {"signed: Ymax -2", {319, -2, 0, 0, 4, 1, 40}, display_adapter::ega_vga, 13, screen_layout::planar, -1},
        {"Ymax 32767 makes no lines", {639, 32767, 0, 0, 4, 1, 80}, display_adapter::ega_vga, 18, screen_layout::planar,
         -32768},
        {"CGA card", {639, 479, 0, 0, 4, 1, 80}, display_adapter::cga, 18, screen_layout::planar, 480},
        {"Hercules card", {639, 479, 0, 0, 4, 1, 80}, display_adapter::hercules, 7, screen_layout::hercules, 348},
        {"short on Hercules", {719, 99, 0, 0, 1, 1, 90}, display_adapter::hercules, 7, screen_layout::hercules, 348},
    };
    for (const choice_case& c : cases) {
        pcx_mode_choice choice = choose_pcx_mode(pcx_header_of(c.fields), c.adapter);
        EXPECT_EQ(choice.mode, c.mode) << c.what;
        EXPECT_EQ(choice.layout, c.layout) << c.what;
        EXPECT_EQ(choice.lines, c.lines) << c.what;
    }
}

TEST(Pcx, LineAddressesOfEachLayout)
{
    uint16_t bank = 0;
    pcx_mode_choice mode13 = {13, screen_layout::planar, 40, 200};
    EXPECT_EQ(pcx_line_address(mode13, 1, 1, bank), 40);
    EXPECT_EQ(pcx_line_address(mode13, 199, 8, bank), 7960);
    pcx_mode_choice mode18 = {18, screen_layout::planar, 80, 900};
    EXPECT_EQ(pcx_line_address(mode18, 818, 1, bank), 65440);
    EXPECT_EQ(pcx_line_address(mode18, 819, 1, bank), 65520) << "runs past 65,535 within the line";
    EXPECT_EQ(pcx_line_address(mode18, 820, 1, bank), 64) << "wraps";

    pcx_mode_choice cga = {6, screen_layout::cga, 80, 200};
    const uint16_t cga_addresses[] = {0, 8192, 80, 8272, 160};
    for (int16_t line = 0; line < 5; ++line)
        EXPECT_EQ(pcx_line_address(cga, line, 7, bank), cga_addresses[line]) << line;
    EXPECT_EQ(pcx_line_address(cga, 199, 7, bank), 8192 + 80 * 99);
    EXPECT_EQ(bank, 0) << "only the Hercules layout moves the bank";

    // One pass a line: the banks in turn, then back to bank 0 90 bytes on.
    pcx_mode_choice hercules = {7, screen_layout::hercules, 90, 348};
    const uint16_t one_plane[] = {0, 8192, 16384, 24576, 90, 8282, 16474, 24666, 180};
    for (int16_t line = 0; line < 9; ++line)
        EXPECT_EQ(pcx_line_address(hercules, line, 7, bank), one_plane[line]) << line;
    bank = 24576;
    EXPECT_EQ(pcx_line_address(hercules, 347, 7, bank), 24576 + 86 * 90);
    EXPECT_EQ(bank, 0);

    // Four passes a line: only the first (odd plane bits) moves the bank on.
    bank = 0;
    EXPECT_EQ(pcx_line_address(hercules, 0, 1, bank), 0);
    EXPECT_EQ(pcx_line_address(hercules, 0, 2, bank), 8192);
    EXPECT_EQ(pcx_line_address(hercules, 0, 4, bank), 8192);
    EXPECT_EQ(pcx_line_address(hercules, 0, 8, bank), 8192);
    EXPECT_EQ(pcx_line_address(hercules, 1, 1, bank), 8192);
    EXPECT_EQ(bank, 16384);
}

// line_bytes 20, one plane: a run of 63 copies fills lines 0, 1 and 2 and
// 3 bytes of line 3, where the next run goes on at its fourth byte.
TEST(Pcx, RunsSplitAcrossPassesAndLines)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    show(bench, pcx({639, 199, 0, 0, 1, 1, 20}, {0xFF, 0xAA, 0x11, 0x22, 0xC2, 0x33}));
    EXPECT_EQ(log_after_detection(bench), std::vector<recorded_step>{int10_step(0x0006)});
    EXPECT_EQ(memory(pc, 0xB800, 0, 21),
              bytes({0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                     0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x00}));
    EXPECT_EQ(memory(pc, 0xB800, 8192, 21), memory(pc, 0xB800, 0, 21));
    EXPECT_EQ(memory(pc, 0xB800, 80, 20), bytes(20, 0xAA));
    EXPECT_EQ(memory(pc, 0xB800, 8272, 8), bytes({0xAA, 0xAA, 0xAA, 0x11, 0x22, 0x33, 0x33, 0x00}));
    EXPECT_EQ(memory(pc, 0xB800, 160, 4), bytes(4, 0x00)) << "the member ended in line 3";
}

// The same stream over four planes: the passes take plane bits 1, 2, 4 and
// 8, the first replacing and the rest ORed, and a run piece is written
// with one programming of the graphics controller.
TEST(Pcx, FourPlanePassesProgramEachRunPiece)
{
    viewer_bench bench;
    start_machine(bench, card_kind::vga);
    show(bench, pcx({319, 199, 0, 0, 4, 1, 20}, {0xFF, 0xAA, 0x11}));
    std::vector<recorded_step> log = log_after_detection(bench);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], int10_step(0x000D));
    std::vector<recorded_step> expected;
    auto piece = [&](uint8_t value, uint8_t function, uint8_t plane_bits) {
        expected.push_back(port16_step(0x3CE, static_cast<uint16_t>(value << 8 | 0x08)));
        expected.push_back(port16_step(0x3CE, static_cast<uint16_t>(function << 8 | 0x03)));
        expected.push_back(port16_step(0x3CE, static_cast<uint16_t>(plane_bits << 8 | 0x00)));
        expected.push_back(port16_step(0x3CE, 0x0F01));
        expected.push_back(port16_step(0x3CE, 0xFF08));
    };
    piece(0xAA, 0x00, 1);
    piece(0xAA, 0x10, 2);
    piece(0xAA, 0x10, 4);
    piece(0xAA, 0x10, 8);
    piece(0x11, 0x10, 8);
    EXPECT_EQ(std::vector<recorded_step>(log.begin() + 1, log.end()), expected);
}

TEST(Pcx, CountByteC0AndRunsEndingAtAPassEnd)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    // 0xC0 takes its value byte and writes nothing; a run ending with the
    // pass carries nothing over.
    show(bench, pcx({639, 199, 0, 0, 1, 1, 4}, {0xC0, 0x55, 0x01, 0xC3, 0x02, 0x03, 0xC0}));
    EXPECT_EQ(memory(pc, 0xB800, 0, 5), bytes({0x01, 0x02, 0x02, 0x02, 0x00}));
    EXPECT_EQ(memory(pc, 0xB800, 8192, 2), bytes({0x03, 0x00})) << "the last count byte lacks its value";
}

TEST(Pcx, BytesPerLineUsesItsLowByteOnly)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    bytes data(64, 0x01);
    data.push_back(0x02);
    show(bench, pcx({639, 199, 0, 0, 1, 1, 320}, data));
    EXPECT_EQ(memory(pc, 0xB800, 62, 4), bytes({0x01, 0x01, 0x00, 0x00}));
    EXPECT_EQ(memory(pc, 0xB800, 8192, 2), bytes({0x02, 0x00}));
}

// Only the manufacturer byte: the rest of the header reads as 0xFF, so
// mode 13 (7 on a Hercules card) is set and nothing is drawn.
TEST(Pcx, MemberEndingInTheHeaderSetsItsModeAndDrawsNothing)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    show(bench, {10});
    EXPECT_EQ(log_after_detection(bench), std::vector<recorded_step>{int10_step(0x000D)});
    EXPECT_EQ(bench.viewer.current_video_mode, 13);

    start_machine(bench, card_kind::hercules);
    show(bench, {10});
    EXPECT_EQ(log_after_detection(bench), hercules_steps(true));
    EXPECT_EQ(bench.viewer.current_video_mode, 7);

    // A cut header whose fields still make sense draws nothing either.
    start_machine(bench, card_kind::vga);
    bytes cut = pcx({639, 199, 0, 0, 1, 1, 80}, {});
    cut.resize(70);
    show(bench, cut);
    EXPECT_EQ(memory(pc, 0xB800, 0, 4), bytes(4, 0x00));
}

TEST(Pcx, HerculesCardTakesEveryPictureInItsBanks)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::hercules);
    // Four planes, 2 bytes a pass: only the first pass of each line shows.
    bytes data;
    for (uint8_t line = 0; line < 6; ++line)
        for (uint8_t plane = 0; plane < 4; ++plane)
            data.insert(data.end(), {static_cast<uint8_t>(line * 16 + plane), 0x80});
    show(bench, pcx({639, 479, 0, 0, 4, 1, 2}, data));
    EXPECT_EQ(bench.viewer.current_video_mode, 7);
    const uint16_t line_starts[] = {0, 8192, 16384, 24576, 90, 8282};
    for (uint8_t line = 0; line < 6; ++line)
        EXPECT_EQ(memory(pc, 0xB000, line_starts[line], 3),
                  bytes({static_cast<uint8_t>(line * 16), 0x80, 0x00}))
            << int(line);
}

// 900 lines of 80 bytes: line 819 passes 65,535 and the lines after it are
// drawn over the top of the picture.
TEST(Pcx, PlanarPictureOfMoreThan819LinesWraps)
{
    viewer_bench bench;
    pc_machine& pc = *bench.machine;
    start_machine(bench, card_kind::vga);
    bytes data;
    for (int line = 0; line < 900; ++line) {
        uint8_t value = line == 820 ? 0xFF : 0x00;
        data.insert(data.end(), {0xE8, value, 0xE8, value});   // 40 + 40 copies
    }
    show(bench, pcx({639, 899, 0, 0, 1, 1, 80}, data));
    EXPECT_EQ(bench.viewer.current_video_mode, 17);
    EXPECT_EQ(memory(pc, 0xA000, 60, 4), bytes({0x00, 0x00, 0x00, 0x00})) << "line 0 where line 819 wrapped";
    EXPECT_EQ(memory(pc, 0xA000, 64, 80), bytes(80, 0xFF)) << "line 820 at offset 64";
    EXPECT_EQ(memory(pc, 0xA000, 144, 4), bytes(4, 0x00));
}

// A run stream of every kind: single bytes (noise), long runs, runs of 0
// copies and count bytes for one copy, in random order.
static bytes mixed_runs(std::size_t runs, uint32_t seed)
{
    std::mt19937 random(seed);
    bytes out;
    for (std::size_t i = 0; i < runs; ++i) {
        auto value = static_cast<uint8_t>(random());
        switch (random() % 6) {
        case 0: out.insert(out.end(), {static_cast<uint8_t>(0xC0 | random() % 64), value}); break;
        case 1: out.insert(out.end(), {0xC0, value}); break;
        case 2: out.insert(out.end(), {0xC1, value}); break;
        default: out.push_back(static_cast<uint8_t>(value % 0xC0)); break;
        }
    }
    return out;
}

// A picture drawn on a VGA with no hook (where a planar pass writes its
// runs with one programming of the graphics controller) and on one with a
// recorder (five outputs a run, each seen) ends with the same planes,
// latches and registers: pictures of 1 and 4 planes in each planar mode, one
// that wraps at the end of the planes, and streams that end inside a pass.
TEST(Pcx, PlanarPicturesEndAlikeWithAndWithoutAHook)
{
    const pcx_fields pictures[] = {
        {639, 479, 0, 0, 4, 1, 80},   // mode 18
        {639, 479, 0, 0, 1, 1, 80},   // mode 17
        {639, 349, 0, 0, 4, 1, 80},   // mode 16
        {639, 199, 0, 0, 4, 1, 80},   // mode 14
        {319, 199, 0, 0, 4, 1, 40},   // mode 13
        {639, 899, 0, 0, 1, 1, 80},   // 900 lines: the planes' end inside a pass
        {639, 479, 0, 0, 3, 1, 77},   // three planes, passes of 77 bytes
    };
    uint32_t seed = 1;
    for (const pcx_fields& fields : pictures)
        for (std::size_t runs : {std::size_t{10}, std::size_t{5000}, std::size_t{200000}}) {
            bytes member = pcx(fields, mixed_runs(runs, seed++));
            SCOPED_TRACE(testing::Message() << fields.y_max + 1 << " lines of " << fields.bytes_per_line
                                            << " bytes, " << int(fields.planes) << " planes, " << runs << " runs");
            viewer_bench hooked;
            start_machine(hooked, card_kind::vga);
            show(hooked, member);
            viewer_bench plain;
            start_machine(plain, card_kind::vga);
            pc_attach_recorder(*plain.machine, nullptr);
            show(plain, member);
            ASSERT_FALSE(hooked.machine->plain_vga);
            ASSERT_TRUE(plain.machine->plain_vga);
            const graphics_controller_state& a = hooked.machine->graphics;
            const graphics_controller_state& b = plain.machine->graphics;
            EXPECT_EQ(hooked.viewer.current_video_mode, plain.viewer.current_video_mode);
            EXPECT_EQ(0, std::memcmp(a.planes, b.planes, sizeof a.planes)) << "the planes";
            EXPECT_EQ(a.latches, b.latches);
            EXPECT_EQ(a.graphics, b.graphics);
            EXPECT_EQ(a.sequencer, b.sequencer);
            EXPECT_EQ(a.graphics_index, b.graphics_index);
            EXPECT_EQ(a.sequencer_index, b.sequencer_index);
        }
}
