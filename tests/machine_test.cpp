// The emulated PC: its BIOS answers, memory maps, graphics controller,
// Hercules card and recorder, driven as the viewer drives them.
#include "pc/bios.h"
#include "pc/monitor.h"
#include "pc/pc.h"
#include "pc/ports.h"
#include "pc/recorder.h"
#include "pc/video_memory.h"
#include "tests/support/pc_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

// Stores one byte in each plane at A000:offset through the map mask, in
// mode 18 whose registers the BIOS has just reset.
void store_planes(pc_machine& pc, uint16_t offset, const uint8_t (&bytes)[4])
{
    for (unsigned plane = 0; plane < 4; ++plane) {
        sequencer_register(pc, 2, static_cast<uint8_t>(1 << plane));
        video_write(pc, segment_a000, offset, bytes[plane]);
    }
    sequencer_register(pc, 2, 0x0F);
}

std::array<uint8_t, 4> read_planes(pc_machine& pc, uint16_t offset)
{
    std::array<uint8_t, 4> bytes{};
    for (unsigned plane = 0; plane < 4; ++plane) {
        graphics_register(pc, 4, static_cast<uint8_t>(plane));
        bytes[plane] = video_read(pc, segment_a000, offset);
    }
    graphics_register(pc, 4, 0);
    return bytes;
}

}   // namespace

TEST(MachineGraphicsController, WriteModeZeroCombinesDataSetResetAndLatchesPerPlane)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    // Distinct bytes per plane, so that a swapped or skipped plane shows.
    const uint8_t old_planes[4] = {0x81, 0x42, 0x24, 0x18};
    struct write_case {
        const char* what;
        uint8_t set_reset, enable_set_reset, data_rotate, bit_mask, data;
        std::array<uint8_t, 4> expected;
    };
    const write_case cases[] = {
        {"replace, set/reset on every plane, bit mask F0",
         0x05,
         0x0F,
         0x00,
         0xF0,
         0x00,
         {0xF1, 0x02, 0xF4, 0x08}},
        {"OR with set/reset", 0x02, 0x0F, 0x10, 0x3C, 0x00, {0x81, 0x7E, 0x24, 0x18}},
        {"AND with the data, no set/reset", 0x00, 0x00, 0x08, 0xFF, 0xC3, {0x81, 0x42, 0x00, 0x00}},
        {"XOR with the data on planes 1 and 3, set/reset on 0 and 2",
         0x01,
         0x05,
         0x18,
         0xFF,
         0xFF,
         {0x7E, 0xBD, 0x24, 0xE7}},
        {"data rotated right by 3, replace", 0x00, 0x00, 0x03, 0xFF, 0x81, {0x30, 0x30, 0x30, 0x30}},
        {"bit mask 0 writes the latches back", 0x0F, 0x0F, 0x00, 0x00, 0x00, {0x81, 0x42, 0x24, 0x18}},
    };
    for (const write_case& c : cases) {
        pc_start(pc, card_kind::vga);
        set_mode(pc, 0x12);
        store_planes(pc, 0x0100, old_planes);
        graphics_register(pc, 0, c.set_reset);
        graphics_register(pc, 1, c.enable_set_reset);
        graphics_register(pc, 3, c.data_rotate);
        graphics_register(pc, 8, c.bit_mask);
        video_read(pc, segment_a000, 0x0100);   // loads the latches
        video_write(pc, segment_a000, 0x0100, c.data);
        graphics_register(pc, 8, 0xFF);
        graphics_register(pc, 3, 0x00);
        graphics_register(pc, 1, 0x00);
        EXPECT_EQ(read_planes(pc, 0x0100), c.expected) << c.what;
    }
}

TEST(MachineGraphicsController, LatchesComeFromTheLastReadAddress)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    set_mode(pc, 0x10);
    store_planes(pc, 0x0010, {0x11, 0x22, 0x44, 0x88});
    graphics_register(pc, 8, 0x00);
    video_read(pc, segment_a000, 0x0010);
    video_write(pc, segment_a000, 0x0020, 0x00);   // a latch copy with bit mask 0
    graphics_register(pc, 8, 0xFF);
    EXPECT_EQ(read_planes(pc, 0x0020), (std::array<uint8_t, 4>{0x11, 0x22, 0x44, 0x88}));
}

TEST(MachineGraphicsController, ModeSetRestoresTheBiosDefaults)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    set_mode(pc, 0x12);
    graphics_register(pc, 0, 0x0F);
    graphics_register(pc, 1, 0x0F);
    graphics_register(pc, 3, 0x18);
    graphics_register(pc, 8, 0x0F);
    set_mode(pc, 0x12);
    video_write(pc, segment_a000, 0, 0xA5);   // plain replace of the data on all planes
    EXPECT_EQ(read_planes(pc, 0), (std::array<uint8_t, 4>{0xA5, 0xA5, 0xA5, 0xA5}));
}

TEST(MachineMemory, ModeNineteenIsLinearMemory)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    set_mode(pc, 0x13);
    for (uint32_t offset = 0; offset < 64000; ++offset)
        video_write(pc, segment_a000, static_cast<uint16_t>(offset), static_cast<uint8_t>(offset * 7));
    for (uint32_t offset = 0; offset < 64000; ++offset)
        ASSERT_EQ(video_read(pc, segment_a000, static_cast<uint16_t>(offset)),
                  static_cast<uint8_t>(offset * 7))
            << offset;
}

TEST(MachineBios, CardsAnswerTheDetectionCallsAsTheirBiosDoes)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct expectation {
        card_kind card;
        uint16_t equipment_video_bits;
        uint16_t ega_bx;
    };
    const expectation cards[] = {
        {card_kind::vga, 2, 0x0003},
        {card_kind::cga, 2, 0xFF10},
        {card_kind::hercules, 3, 0xFF10},
    };
    for (const expectation& e : cards) {
        pc_start(pc, e.card);
        EXPECT_EQ((bios_int11(pc) >> 4) & 3, e.equipment_video_bits) << static_cast<int>(e.card);
        EXPECT_EQ(int10(pc, 0x1200, 0xFF10).bx, e.ega_bx) << static_cast<int>(e.card);
    }
}

TEST(MachineBios, ModeSetStoresTheModeAndALackingModeChangesNothing)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 3);
    set_mode(pc, 0x12);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 0x12);
    video_write(pc, segment_a000, 0, 0x5A);
    set_mode(pc, 7);   // a colour VGA has no mode 7, nor 8 to 12
    set_mode(pc, 9);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 0x12);
    EXPECT_EQ(video_read(pc, segment_a000, 0), 0x5A);

    pc_start(pc, card_kind::cga);
    video_write(pc, segment_b800, 10, 0x33);
    set_mode(pc, 13);   // no EGA modes on a CGA
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 3);
    EXPECT_EQ(video_read(pc, segment_b800, 10), 0x33);
    set_mode(pc, 6);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 6);
    EXPECT_EQ(video_read(pc, segment_b800, 10), 0x00);
}

TEST(MachineBios, EachColourBiosSetsExactlyItsOwnModes)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    // Every number AL can carry (a VGA BIOS takes bit 7 as "keep the
    // memory", so 0x80 and up stand for 0 to 127 there; a CGA BIOS has none
    // of them). A number that is set is stored at 0040:0049; any other
    // leaves the mode stored before it.
    auto vga_sets = [](unsigned mode) { return (mode & 0x7F) <= 6 || ((mode & 0x7F) >= 13 && (mode & 0x7F) <= 19); };
    auto cga_sets = [](unsigned mode) { return mode <= 6; };
    struct card_case {
        card_kind card;
        bool (*sets)(unsigned);
    };
    const card_case cards[] = {{card_kind::vga, vga_sets}, {card_kind::cga, cga_sets}};
    for (const card_case& c : cards) {
        pc_start(pc, c.card);
        for (unsigned mode = 0; mode < 256; ++mode) {
            set_mode(pc, 3);
            set_mode(pc, static_cast<uint8_t>(mode));
            uint8_t stored = c.sets(mode) ? static_cast<uint8_t>(mode & (c.card == card_kind::vga ? 0x7F : 0xFF)) : 3;
            EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), stored)
                << "card " << int(c.card) << ", mode " << mode;
        }
    }
}

TEST(MachineBios, ModeSetClearsTheNewModesMemory)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    EXPECT_EQ(video_read(pc, segment_b800, 0), 0x20);   // blank text screen after boot
    EXPECT_EQ(video_read(pc, segment_b800, 0x7FFF), 0x07);
    video_write(pc, segment_b800, 100, 0x41);
    set_mode(pc, 4);
    EXPECT_EQ(video_read(pc, segment_b800, 100), 0x00);
    video_write(pc, segment_b800, 100, 0x41);
    set_mode(pc, 3);
    EXPECT_EQ(video_read(pc, segment_b800, 100), 0x20);
    EXPECT_EQ(video_read(pc, segment_b800, 101), 0x07);

    set_mode(pc, 0x10);
    video_write(pc, segment_a000, 0x1234, 0xFF);
    set_mode(pc, 0x90);   // bit 7: an EGA/VGA BIOS keeps the memory
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 0x10);
    EXPECT_EQ(video_read(pc, segment_a000, 0x1234), 0xFF);
    set_mode(pc, 0x10);
    EXPECT_EQ(video_read(pc, segment_a000, 0x1234), 0x00);
}

TEST(MachineBios, AnyModeSetOnTheMonochromeMachineGivesMonochromeText)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::hercules);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 7);
    video_write(pc, segment_b000, 0, 0x41);
    video_write(pc, segment_b000, 1, 0x70);
    bios_data_write(pc, bios_video_mode_offset, 6);
    set_mode(pc, 0x13);
    EXPECT_EQ(bios_data_read(pc, bios_video_mode_offset), 7);
    EXPECT_EQ(video_read(pc, segment_b000, 0), 0x20);
    EXPECT_EQ(video_read(pc, segment_b000, 1), 0x07);
}

TEST(MachineMemory, EachCardAnswersOnlyWhereItHasMemory)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    struct probe {
        card_kind card;
        uint16_t segment;
        uint16_t offset;
        bool present;
    };
    const probe probes[] = {
        {card_kind::vga, segment_a000, 0x0000, true},
        {card_kind::vga, segment_a000, 0xFFFF, true},
        {card_kind::vga, segment_b000, 0x0000, false},
        {card_kind::vga, segment_b000, 0x7FFF, false},
        {card_kind::vga, segment_b800, 0x7FFF, true},
        {card_kind::vga, segment_b800, 0x8000, false},
        {card_kind::vga, segment_b800, 0xFFFF, false},
        {card_kind::vga, 0x1234, 0x0000, false},
        {card_kind::cga, segment_a000, 0x0000, false},
        {card_kind::cga, segment_b000, 0x0000, false},
        {card_kind::cga, segment_b800, 0x0000, true},
        {card_kind::cga, segment_b800, 0x8000, false},
        {card_kind::hercules, segment_b000, 0x0000, true},
        {card_kind::hercules, segment_b000, 0x7FFF, true},
        {card_kind::hercules, segment_b800, 0x0000, false},
        {card_kind::hercules, segment_a000, 0x0000, false},
    };
    for (const probe& p : probes) {
        pc_start(pc, p.card);
        if (p.card == card_kind::vga)
            set_mode(pc, 0x10);   // planes readable byte for byte through read map 0
        video_write(pc, p.segment, p.offset, 0x5A);
        EXPECT_EQ(video_read(pc, p.segment, p.offset) == 0x5A, p.present)
            << static_cast<int>(p.card) << " " << std::hex << p.segment << ":" << p.offset;
    }
}

TEST(MachineMemory, WritesPastTheColourMemoryDoNotAlias)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::cga);
    set_mode(pc, 6);
    for (uint32_t offset = 0x8000; offset <= 0xFFFF; ++offset)
        video_write(pc, segment_b800, static_cast<uint16_t>(offset), 0xEE);
    for (uint32_t offset = 0; offset < 0x8000; ++offset)
        ASSERT_EQ(video_read(pc, segment_b800, static_cast<uint16_t>(offset)), 0x00) << offset;
}

TEST(MachineRecorder, KeepsEveryStepAsReceivedOnlyWhileRecording)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_recorder recorder;
    pc_attach_recorder(pc, &recorder);
    recorder.steps.resize(3);   // steps of an earlier start, which the next one empties
    pc_start(pc, card_kind::hercules);
    EXPECT_TRUE(recorder.steps.empty());   // the machine's own start is not logged
    bios_registers registers;
    registers.ax = 0x1200;
    registers.bx = 0xFF10;
    registers.cx = 0x1234;
    registers.dx = 0x5678;
    bios_int10(pc, registers);
    bios_int11(pc);
    bios_data_write(pc, bios_video_mode_offset, 6);
    port_out(pc, hercules_mode_control_port, 0x0A);
    port_out16(pc, graphics_controller_index_port, 0x0F01);
    video_fill16(pc, segment_b000, 0, 0x0720, 8192);
    video_write(pc, segment_b000, 0, 1);   // single accesses are not logged
    const std::vector<recorded_step> expected = {
        {.kind = recorded_kind::int10, .ax = 0x1200, .bx = 0xFF10, .cx = 0x1234, .dx = 0x5678},
        {.kind = recorded_kind::int11, .ax = 0x0030},
        {.kind = recorded_kind::bios_data, .offset = 0x49, .value = 6},
        {.kind = recorded_kind::port_out, .port = 0x3B8, .value = 0x0A},
        {.kind = recorded_kind::port_out16, .port = 0x3CE, .value = 0x0F01},
        {.kind = recorded_kind::fill16, .segment = 0xB000, .offset = 0, .value = 0x0720, .count = 8192},
    };
    EXPECT_EQ(recorder.steps, expected);

    pc_attach_recorder(pc, nullptr);   // no recorder: nothing is kept
    bios_int11(pc);
    port_out(pc, hercules_mode_control_port, 0x0A);
    EXPECT_EQ(recorder.steps, expected);

    // Attached after the start of a VGA, whose register outputs take a
    // short way while nothing is attached: they are logged all the same.
    pc_start(pc, card_kind::vga);
    pc_attach_recorder(pc, &recorder);
    recorder.steps.clear();
    graphics_register(pc, 8, 0x0F);
    sequencer_register(pc, 2, 0x03);
    EXPECT_EQ(recorder.steps, (std::vector<recorded_step>{
                                  {.kind = recorded_kind::port_out16, .port = 0x3CE, .value = 0x0F08},
                                  {.kind = recorded_kind::port_out, .port = 0x3C4, .value = 0x02},
                                  {.kind = recorded_kind::port_out, .port = 0x3C5, .value = 0x03},
                              }));
}

TEST(MachineGraphicsController, OtherWriteModesAndTheColourCompareRead)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::vga);
    set_mode(pc, 0x12);
    store_planes(pc, 0, {0xF0, 0xCC, 0xAA, 0x0F});
    // Write mode 2: bit n of the byte fills plane n, within the bit mask.
    graphics_register(pc, 5, 0x02);
    graphics_register(pc, 8, 0x3C);
    video_read(pc, segment_a000, 0);
    video_write(pc, segment_a000, 0, 0x09);
    EXPECT_EQ(read_planes(pc, 0), (std::array<uint8_t, 4>{0xFC, 0xC0, 0x82, 0x3F}));
    // Write mode 3: set/reset through the bit mask ANDed with the byte.
    graphics_register(pc, 5, 0x03);
    graphics_register(pc, 8, 0xFF);
    graphics_register(pc, 0, 0x06);
    video_read(pc, segment_a000, 0);
    video_write(pc, segment_a000, 0, 0x81);
    EXPECT_EQ(read_planes(pc, 0), (std::array<uint8_t, 4>{0x7C, 0xC1, 0x83, 0x3E}));
    // Write mode 1 copies the latches of another address.
    graphics_register(pc, 5, 0x01);
    video_read(pc, segment_a000, 0);
    video_write(pc, segment_a000, 1, 0xFF);
    graphics_register(pc, 5, 0x00);
    EXPECT_EQ(read_planes(pc, 1), (std::array<uint8_t, 4>{0x7C, 0xC1, 0x83, 0x3E}));
    // Read mode 1: bits where planes 0 and 2 hold 1 and 0 (planes 1, 3 ignored).
    graphics_register(pc, 5, 0x08);
    graphics_register(pc, 2, 0x01);
    graphics_register(pc, 7, 0x05);
    EXPECT_EQ(video_read(pc, segment_a000, 0), 0x7C & static_cast<uint8_t>(~0x83));
}

TEST(MachineHercules, PageOneAnswersOnlyWhileTheSwitchMapsIt)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::hercules);
    video_write(pc, segment_b800, 0, 0x11);
    EXPECT_EQ(video_read(pc, segment_b000, 0x8000), 0xFF);
    port_out(pc, hercules_config_port, 0x03);
    video_write(pc, segment_b800, 0, 0x22);
    EXPECT_EQ(video_read(pc, segment_b000, 0x8000), 0x22);
    EXPECT_EQ(video_read(pc, segment_b000, 0xFFFF), 0x00);
    port_out(pc, hercules_config_port, 0x01);
    EXPECT_EQ(video_read(pc, segment_b800, 0), 0xFF);
    port_out(pc, hercules_config_port, 0x02);
    EXPECT_EQ(video_read(pc, segment_b800, 0), 0x22);   // kept meanwhile

    // A segment between the two: B400:4000 is B000:8000.
    EXPECT_EQ(video_read(pc, 0xB400, 0x4000), 0x22);
}

TEST(MachineHercules, ACgaAndAVgaTakeNoHerculesPortsAndTheHerculesNoVgaPorts)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    pc_start(pc, card_kind::hercules);
    graphics_register(pc, 5, 0x02);   // no graphics controller: memory stays plain
    video_write(pc, segment_b000, 0, 0x5A);
    EXPECT_EQ(video_read(pc, segment_b000, 0), 0x5A);

    pc_start(pc, card_kind::vga);
    port_out(pc, hercules_config_port, 0x03);
    video_write(pc, segment_b000, 0, 0x5A);
    EXPECT_EQ(video_read(pc, segment_b000, 0), 0xFF);
}

TEST(MachineMonitor, IsToldOfEveryChangeToWhatTheScreenShows)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    int changes = 0;
    pc_start(pc, card_kind::vga);
    pc_attach_monitor(
        pc, [](void* count) { ++*static_cast<int*>(count); }, &changes);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"mode set", [&] { set_mode(pc, 0x12); }},
        {"port output", [&] { port_out(pc, hercules_mode_control_port, 0x0A); }},
        {"16-bit port output", [&] { graphics_register(pc, 8, 0xFF); }},
        {"memory write", [&] { video_write(pc, segment_a000, 0, 1); }},
        {"fill", [&] { video_fill16(pc, segment_b800, 0, 0x0720, 4); }},
    };
    for (const auto& [what, step] : steps) {
        int before = changes;
        step();
        EXPECT_GT(changes, before) << what;
    }
    pc_attach_monitor(pc, nullptr, nullptr);
    int after_detach = changes;
    video_write(pc, segment_a000, 0, 2);
    EXPECT_EQ(changes, after_detach);
}

// Two machines side by side share nothing: each has its own card, BIOS,
// planes and latches, memory, monitor and recorder, and what one is asked
// leaves the other as it was.
TEST(MachineValue, TwoMachinesSideBySideShareNoState)
{
    auto first_owner = std::make_unique<pc_machine>();
    auto second_owner = std::make_unique<pc_machine>();
    pc_machine& first = *first_owner;
    pc_machine& second = *second_owner;
    pc_recorder first_log;
    pc_attach_recorder(first, &first_log);
    int first_changes = 0, second_changes = 0;
    auto count = [](void* changes) { ++*static_cast<int*>(changes); };
    pc_attach_monitor(first, count, &first_changes);
    pc_attach_monitor(second, count, &second_changes);

    pc_start(first, card_kind::vga);
    pc_start(second, card_kind::vga);
    set_mode(first, 0x12);
    set_mode(second, 0x12);
    // Distinct bytes in the two machines' planes at one address, the
    // latches of each loaded from its own.
    store_planes(first, 0x0200, {0x11, 0x22, 0x33, 0x44});
    store_planes(second, 0x0200, {0xA1, 0xB2, 0xC3, 0xD4});
    video_read(first, segment_a000, 0x0200);
    video_read(second, segment_a000, 0x0200);
    // Bit mask 0 writes each machine's latches back, elsewhere.
    graphics_register(first, 8, 0x00);
    graphics_register(second, 8, 0x00);
    video_write(first, segment_a000, 0x0300, 0xFF);
    video_write(second, segment_a000, 0x0300, 0xFF);
    graphics_register(first, 8, 0xFF);
    graphics_register(second, 8, 0xFF);
    EXPECT_EQ(read_planes(first, 0x0300), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(read_planes(second, 0x0300), (std::array<uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));

    // A mode set on one machine: the other keeps its mode, its BIOS byte
    // and its picture.
    set_mode(first, 19);
    EXPECT_EQ(bios_displayed_mode(first), 19);
    EXPECT_EQ(bios_displayed_mode(second), 0x12);
    EXPECT_EQ(bios_data_read(second, bios_video_mode_offset), 0x12);
    const screen_frame& second_frame = render_screen(second);
    EXPECT_EQ(second_frame.width, 640);
    EXPECT_EQ(second_frame.height, 480);
    const screen_frame& first_frame = render_screen(first);
    EXPECT_EQ(first_frame.width, 320);
    EXPECT_EQ(first_frame.height, 200);
    EXPECT_NE(first_frame.rgb, second_frame.rgb);   // each renders into its own frame

    // Another card on the second machine: the first's memory maps stay a VGA's.
    pc_start(second, card_kind::hercules);
    video_write(second, segment_b000, 0x10, 0x5A);
    EXPECT_EQ(video_read(first, segment_b000, 0x10), 0xFF);
    video_write(first, segment_b800, 0x10, 0x3C);
    EXPECT_EQ(video_read(second, segment_b800, 0x10), 0xFF);
    EXPECT_EQ(video_read(second, segment_b000, 0x10), 0x5A);

    // Each monitor was told only of its own machine's changes, and the
    // recorder of the first holds none of the second's steps.
    int second_before = second_changes, first_before = first_changes;
    port_out(second, hercules_mode_control_port, 0x0A);
    EXPECT_EQ(first_changes, first_before);
    EXPECT_GT(second_changes, second_before);
    EXPECT_EQ(second.recorder, nullptr);
    for (const recorded_step& step : first_log.steps)
        EXPECT_NE(step.port, hercules_mode_control_port);
    EXPECT_EQ(first_log.steps.back(), (recorded_step{.kind = recorded_kind::int10, .ax = 19}));
}
