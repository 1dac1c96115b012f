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

namespace {

// Stores one byte in each plane at A000:offset through the map mask, in
// mode 18 whose registers the BIOS has just reset.
void store_planes(uint16_t offset, const uint8_t (&bytes)[4])
{
    // A mask of 1, 2, 4 or 8 lets a write reach one plane alone. The bytes arrive unchanged only
    // in write mode 0 with bit mask FF and set/reset off, so call this before setting up a special
    // write.
    for (unsigned plane = 0; plane < 4; ++plane) {
        sequencer_register(2, static_cast<uint8_t>(1 << plane));
        video_write(segment_a000, offset, bytes[plane]);
    }
    // Opens all four planes again; the write under test would otherwise reach plane 3 alone.
    sequencer_register(2, 0x0F);
}

// Reads the four planes at A000:offset one after the other through the read map register, which
// needs read mode 0. Each read also reloads the latches from this offset, so a write that depends
// on latches from elsewhere must come before the call.
std::array<uint8_t, 4> read_planes(uint16_t offset)
{
    std::array<uint8_t, 4> bytes{};
    for (unsigned plane = 0; plane < 4; ++plane) {
        graphics_register(4, static_cast<uint8_t>(plane));
        bytes[plane] = video_read(segment_a000, offset);
    }
    // Plane 0 is what a plain video_read returns after a mode set, so later direct reads rely on
    // this.
    graphics_register(4, 0);
    return bytes;
}

}   // namespace

// Each case stores known planes, loads them into the latches with a read, then writes one byte to
// the same address. The result per plane is the operand (data or set/reset) combined with the
// latch, taken where the bit mask is 1, and the latch itself where it is 0.
TEST(MachineGraphicsController, WriteModeZeroCombinesDataSetResetAndLatchesPerPlane)
{
    // Distinct bytes per plane, so that a swapped or skipped plane shows.
    const uint8_t old_planes[4] = {0x81, 0x42, 0x24, 0x18};
    // The four register values go to graphics registers 0, 1, 3 and 8; data is the byte the CPU
    // writes.
    struct write_case {
        const char* what;
        uint8_t set_reset, enable_set_reset, data_rotate, bit_mask, data;
        std::array<uint8_t, 4> expected;
    };
    // First case, traced: set/reset 05 gives FF on planes 0 and 2 and 00 on 1 and 3. Mask F0 takes
    // the high half from that and the low half from the latches, so 81 becomes F1 and 42 becomes
    // 02. Bits 3 and 4 of data_rotate choose the function (08 AND, 10 OR, 18 XOR) and its low
    // three bits the rotation: 81 turned right by 3 is 30.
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
        // A fresh machine and mode set per case, so that no register value or latch carries over
        // from the case before.
        pc_start(card_kind::vga);
        set_mode(0x12);
        store_planes(0x0100, old_planes);
        graphics_register(0, c.set_reset);
        graphics_register(1, c.enable_set_reset);
        graphics_register(3, c.data_rotate);
        graphics_register(8, c.bit_mask);
        video_read(segment_a000, 0x0100);   // loads the latches
        video_write(segment_a000, 0x0100, c.data);
        graphics_register(8, 0xFF);
        graphics_register(3, 0x00);
        // With set/reset disabled on all planes, the value left in register 0 no longer matters.
        graphics_register(1, 0x00);
        EXPECT_EQ(read_planes(0x0100), c.expected) << c.what;
    }
}

// The target address is not read before the write, and the mode set left it at zero. Had the write
// taken its latches from its own address, the planes there would read 00.
TEST(MachineGraphicsController, LatchesComeFromTheLastReadAddress)
{
    pc_start(card_kind::vga);
    set_mode(0x10);
    store_planes(0x0010, {0x11, 0x22, 0x44, 0x88});
    graphics_register(8, 0x00);
    video_read(segment_a000, 0x0010);
    video_write(segment_a000, 0x0020, 0x00);   // a latch copy with bit mask 0
    graphics_register(8, 0xFF);
    EXPECT_EQ(read_planes(0x0020), (std::array<uint8_t, 4>{0x11, 0x22, 0x44, 0x88}));
}

TEST(MachineGraphicsController, ModeSetRestoresTheBiosDefaults)
{
    pc_start(card_kind::vga);
    set_mode(0x12);
    // If these values survived the second mode set, the write would XOR FF into the low four bits
    // alone: from latches of zero that gives 0F, not A5.
    graphics_register(0, 0x0F);
    graphics_register(1, 0x0F);
    graphics_register(3, 0x18);
    graphics_register(8, 0x0F);
    set_mode(0x12);
    video_write(segment_a000, 0, 0xA5);   // plain replace of the data on all planes
    EXPECT_EQ(read_planes(0), (std::array<uint8_t, 4>{0xA5, 0xA5, 0xA5, 0xA5}));
}

TEST(MachineMemory, ModeNineteenIsLinearMemory)
{
    pc_start(card_kind::vga);
    set_mode(0x13);
    // As 7 is odd, any 256 consecutive offsets get 256 different values, so a byte that lands in a
    // neighbouring cell or plane shows. All 320 x 200 bytes are written before the first is read,
    // to catch later writes that disturb earlier ones.
    for (uint32_t offset = 0; offset < 64000; ++offset)
        video_write(segment_a000, static_cast<uint16_t>(offset), static_cast<uint8_t>(offset * 7));
    for (uint32_t offset = 0; offset < 64000; ++offset)
        ASSERT_EQ(video_read(segment_a000, static_cast<uint16_t>(offset)), static_cast<uint8_t>(offset * 7))
            << offset;
}

TEST(MachineBios, CardsAnswerTheDetectionCallsAsTheirBiosDoes)
{
    // The video bits are bits 4 and 5 of the equipment word: 2 stands for 80-column colour, 3 for
    // monochrome.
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
        pc_start(e.card);
        EXPECT_EQ((bios_int11() >> 4) & 3, e.equipment_video_bits) << static_cast<int>(e.card);
        // Function 12h with BL = 10h asks for EGA information. A BIOS that has it answers in BX,
        // here 0003 for colour and 256 KB; one that lacks it leaves the FF10 passed in, which is
        // how a program tells them apart.
        EXPECT_EQ(int10(0x1200, 0xFF10).bx, e.ega_bx) << static_cast<int>(e.card);
    }
}

TEST(MachineBios, ModeSetStoresTheModeAndALackingModeChangesNothing)
{
    pc_start(card_kind::vga);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 3);
    set_mode(0x12);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 0x12);
    // A marker: an accepted mode set would clear it, so finding it later shows that the refused
    // ones left the memory alone as well as the stored mode.
    video_write(segment_a000, 0, 0x5A);
    set_mode(7);   // a colour VGA has no mode 7, nor 8 to 12
    set_mode(9);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 0x12);
    EXPECT_EQ(video_read(segment_a000, 0), 0x5A);

    pc_start(card_kind::cga);
    video_write(segment_b800, 10, 0x33);
    set_mode(13);   // no EGA modes on a CGA
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 3);
    EXPECT_EQ(video_read(segment_b800, 10), 0x33);
    // The counterpart: a mode the CGA does have is stored and wipes the marker.
    set_mode(6);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 6);
    EXPECT_EQ(video_read(segment_b800, 10), 0x00);
}

TEST(MachineBios, EachColourBiosSetsExactlyItsOwnModes)
{
    // Every number AL can carry (a VGA BIOS takes bit 7 as "keep the
    // memory", so 0x80 and up stand for 0 to 127 there; a CGA BIOS has none
    // of them). A number that is set is stored at 0040:0049; any other
    // leaves the mode stored before it.
    auto vga_sets = [](unsigned mode) { return (mode & 0x7F) <= 6 || ((mode & 0x7F) >= 13 && (mode & 0x7F) <= 19); };
    auto cga_sets = [](unsigned mode) { return mode <= 6; };
    // The lambdas capture nothing, so they convert to the plain function pointer held here.
    struct card_case {
        card_kind card;
        bool (*sets)(unsigned);
    };
    const card_case cards[] = {{card_kind::vga, vga_sets}, {card_kind::cga, cga_sets}};
    for (const card_case& c : cards) {
        pc_start(c.card);
        for (unsigned mode = 0; mode < 256; ++mode) {
            // Goes back to a known mode first, so that a refused number leaves 3 and not whatever
            // the previous round set.
            set_mode(3);
            set_mode(static_cast<uint8_t>(mode));
            // On the VGA, 0x92 is mode 0x12 with bit 7 set and is stored as 0x12, while 0x87 means
            // mode 7, is refused and leaves 3. On the CGA, 0x83 is refused too.
            uint8_t stored = c.sets(mode) ? static_cast<uint8_t>(mode & (c.card == card_kind::vga ? 0x7F : 0xFF)) : 3;
            EXPECT_EQ(bios_data_read(bios_video_mode_offset), stored) << "card " << int(c.card) << ", mode " << mode;
        }
    }
}

TEST(MachineBios, ModeSetClearsTheNewModesMemory)
{
    pc_start(card_kind::vga);
    EXPECT_EQ(video_read(segment_b800, 0), 0x20);   // blank text screen after boot
    // The last byte of the 32 KB is odd, hence an attribute: the blank fill of 0720 words covers
    // the whole window, not just the visible page.
    EXPECT_EQ(video_read(segment_b800, 0x7FFF), 0x07);
    video_write(segment_b800, 100, 0x41);
    // Graphics modes clear to 00, text modes to a space with attribute 07, so the same cell is
    // checked in both directions.
    set_mode(4);
    EXPECT_EQ(video_read(segment_b800, 100), 0x00);
    video_write(segment_b800, 100, 0x41);
    set_mode(3);
    EXPECT_EQ(video_read(segment_b800, 100), 0x20);
    EXPECT_EQ(video_read(segment_b800, 101), 0x07);

    set_mode(0x10);
    video_write(segment_a000, 0x1234, 0xFF);
    set_mode(0x90);   // bit 7: an EGA/VGA BIOS keeps the memory
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 0x10);
    EXPECT_EQ(video_read(segment_a000, 0x1234), 0xFF);
    // The same mode without bit 7 does clear, so the byte kept above was kept because of that bit.
    set_mode(0x10);
    EXPECT_EQ(video_read(segment_a000, 0x1234), 0x00);
}

TEST(MachineBios, AnyModeSetOnTheMonochromeMachineGivesMonochromeText)
{
    pc_start(card_kind::hercules);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 7);
    video_write(segment_b000, 0, 0x41);
    video_write(segment_b000, 1, 0x70);
    // Puts a false mode in the BIOS data, so that the 7 read below must have been stored by the
    // mode set and is not left from the start.
    bios_data_write(bios_video_mode_offset, 6);
    set_mode(0x13);
    EXPECT_EQ(bios_data_read(bios_video_mode_offset), 7);
    EXPECT_EQ(video_read(segment_b000, 0), 0x20);
    EXPECT_EQ(video_read(segment_b000, 1), 0x07);
}

TEST(MachineMemory, EachCardAnswersOnlyWhereItHasMemory)
{
    // One address on one card, and whether a byte written there can be read back.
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
        pc_start(p.card);
        if (p.card == card_kind::vga)
            set_mode(0x10);   // planes readable byte for byte through read map 0
        // Where nothing answers the write must be lost and the read must give something other than
        // 5A. The B800 probes on the VGA expect its colour text memory to answer even in this
        // graphics mode.
        video_write(p.segment, p.offset, 0x5A);
        EXPECT_EQ(video_read(p.segment, p.offset) == 0x5A, p.present)
            << static_cast<int>(p.card) << " " << std::hex << p.segment << ":" << p.offset;
    }
}

// A card that ignored the top offset bit would put B800:8000 on B800:0000. Mode 6 starts with
// zeros, so any stray EE in the lower half shows.
TEST(MachineMemory, WritesPastTheColourMemoryDoNotAlias)
{
    pc_start(card_kind::cga);
    set_mode(6);
    // The counter is wider than 16 bits because a uint16_t would wrap from FFFF to 0 and the loop
    // would not end.
    for (uint32_t offset = 0x8000; offset <= 0xFFFF; ++offset)
        video_write(segment_b800, static_cast<uint16_t>(offset), 0xEE);
    for (uint32_t offset = 0; offset < 0x8000; ++offset)
        ASSERT_EQ(video_read(segment_b800, static_cast<uint16_t>(offset)), 0x00) << offset;
}

TEST(MachineRecorder, KeepsEveryStepAsReceivedOnlyWhileRecording)
{
    recorder_start(true);
    pc_start(card_kind::hercules);
    EXPECT_TRUE(recorder_log().empty());   // the machine's own start is not logged
    bios_registers registers;
    registers.ax = 0x1200;
    registers.bx = 0xFF10;
    registers.cx = 0x1234;
    registers.dx = 0x5678;
    bios_int10(registers);
    bios_int11();
    bios_data_write(bios_video_mode_offset, 6);
    port_out(hercules_mode_control_port, 0x0A);
    // The low byte is the register index and the high byte its data: register 1 gets 0F. The
    // Hercules has no such controller, but the step is logged as sent.
    port_out16(graphics_controller_index_port, 0x0F01);
    video_fill16(segment_b000, 0, 0x0720, 8192);
    video_write(segment_b000, 0, 1);   // single accesses are not logged
    // Steps in the order they were made, with fields a step does not use left at their defaults.
    // int11 logs its answer: 0030 is the value 3 for monochrome in bits 4 and 5. The fill of 8192
    // words is a single entry.
    const std::vector<recorded_step> expected = {
        {.kind = recorded_kind::int10, .ax = 0x1200, .bx = 0xFF10, .cx = 0x1234, .dx = 0x5678},
        {.kind = recorded_kind::int11, .ax = 0x0030},
        {.kind = recorded_kind::bios_data, .offset = 0x49, .value = 6},
        {.kind = recorded_kind::port_out, .port = 0x3B8, .value = 0x0A},
        {.kind = recorded_kind::port_out16, .port = 0x3CE, .value = 0x0F01},
        {.kind = recorded_kind::fill16, .segment = 0xB000, .offset = 0, .value = 0x0720, .count = 8192},
    };
    EXPECT_EQ(recorder_log(), expected);

    // Starting with false both empties the log and stops recording, so the call after it leaves no
    // entry.
    recorder_start(false);
    bios_int11();
    EXPECT_TRUE(recorder_log().empty());
}

TEST(MachineGraphicsController, OtherWriteModesAndTheColourCompareRead)
{
    pc_start(card_kind::vga);
    set_mode(0x12);
    store_planes(0, {0xF0, 0xCC, 0xAA, 0x0F});
    // Write mode 2: bit n of the byte fills plane n, within the bit mask.
    graphics_register(5, 0x02);
    // Byte 09 gives FF to planes 0 and 3 and 00 to the others. Within mask 3C, plane 0 goes from
    // F0 to FC and plane 1 from CC to C0.
    graphics_register(8, 0x3C);
    video_read(segment_a000, 0);
    video_write(segment_a000, 0, 0x09);
    EXPECT_EQ(read_planes(0), (std::array<uint8_t, 4>{0xFC, 0xC0, 0x82, 0x3F}));
    // Write mode 3: set/reset through the bit mask ANDed with the byte.
    graphics_register(5, 0x03);
    // The effective mask is FF AND 81 = 81, and set/reset 06 gives ones to planes 1 and 2. Plane 0
    // loses those bits, FC to 7C; plane 1 gains them, C0 to C1.
    graphics_register(8, 0xFF);
    graphics_register(0, 0x06);
    video_read(segment_a000, 0);
    video_write(segment_a000, 0, 0x81);
    EXPECT_EQ(read_planes(0), (std::array<uint8_t, 4>{0x7C, 0xC1, 0x83, 0x3E}));
    // Write mode 1 copies the latches of another address.
    graphics_register(5, 0x01);
    video_read(segment_a000, 0);
    // The FF is ignored in this write mode; the latches just loaded from offset 0 go to offset 1.
    video_write(segment_a000, 1, 0xFF);
    graphics_register(5, 0x00);
    EXPECT_EQ(read_planes(1), (std::array<uint8_t, 4>{0x7C, 0xC1, 0x83, 0x3E}));
    // Read mode 1: bits where planes 0 and 2 hold 1 and 0 (planes 1, 3 ignored).
    graphics_register(5, 0x08);
    // Register 2 holds the colour to match and register 7 the planes that take part. Plane 0 is 7C
    // and plane 2 is 83, whose complement is also 7C, so the read gives 7C.
    graphics_register(2, 0x01);
    graphics_register(7, 0x05);
    EXPECT_EQ(video_read(segment_a000, 0), 0x7C & static_cast<uint8_t>(~0x83));
}

// Bit 1 of the configuration port maps the second 32 KB page at B800. While it is clear, writes
// there are lost and reads give FF.
TEST(MachineHercules, PageOneAnswersOnlyWhileTheSwitchMapsIt)
{
    pc_start(card_kind::hercules);
    video_write(segment_b800, 0, 0x11);
    EXPECT_EQ(video_read(segment_b000, 0x8000), 0xFF);
    port_out(hercules_config_port, 0x03);
    video_write(segment_b800, 0, 0x22);
    EXPECT_EQ(video_read(segment_b000, 0x8000), 0x22);
    // The last byte of page one, untouched so far: 00 shows memory answering, where an unmapped
    // address would give FF.
    EXPECT_EQ(video_read(segment_b000, 0xFFFF), 0x00);
    // Clears bit 1 and leaves bit 0 set, so the page goes away; the value 02 further down shows
    // that bit 1 alone brings it back.
    port_out(hercules_config_port, 0x01);
    EXPECT_EQ(video_read(segment_b800, 0), 0xFF);
    port_out(hercules_config_port, 0x02);
    EXPECT_EQ(video_read(segment_b800, 0), 0x22);   // kept meanwhile

    // A segment between the two: B400:4000 is B000:8000.
    EXPECT_EQ(video_read(0xB400, 0x4000), 0x22);
}

TEST(MachineHercules, ACgaAndAVgaTakeNoHerculesPortsAndTheHerculesNoVgaPorts)
{
    pc_start(card_kind::hercules);
    graphics_register(5, 0x02);   // no graphics controller: memory stays plain
    // Had the register write taken effect as write mode 2, the byte would be read as plane
    // numbers: bit 0 of 5A is 0, so plane 0 would read 00.
    video_write(segment_b000, 0, 0x5A);
    EXPECT_EQ(video_read(segment_b000, 0), 0x5A);

    pc_start(card_kind::vga);
    port_out(hercules_config_port, 0x03);
    // The same port value that maps a page on the Hercules must not make monochrome memory appear
    // on the VGA.
    video_write(segment_b000, 0, 0x5A);
    EXPECT_EQ(video_read(segment_b000, 0), 0xFF);
}

TEST(MachineMonitor, IsToldOfEveryChangeToWhatTheScreenShows)
{
    // Static, so that the lambda can count without a capture.
    static int changes = 0;
    pc_start(card_kind::vga);
    monitor_attach([] { ++changes; });
    // The steps run in order on one machine, so those after the first run in mode 12h. The 8-bit
    // port belongs to the Hercules, yet the monitor is expected to hear of output to it on a VGA
    // too.
    const std::pair<const char*, void (*)()> steps[] = {
        {"mode set", [] { set_mode(0x12); }},
        {"port output", [] { port_out(hercules_mode_control_port, 0x0A); }},
        {"16-bit port output", [] { graphics_register(8, 0xFF); }},
        {"memory write", [] { video_write(segment_a000, 0, 1); }},
        {"fill", [] { video_fill16(segment_b800, 0, 0x0720, 4); }},
    };
    for (const auto& [what, step] : steps) {
        // Compared with the count just before the step, not with an exact total, because a step
        // may notify more than once.
        int before = changes;
        step();
        EXPECT_GT(changes, before) << what;
    }
    // Detaches the callback, so that later tests do not go on counting here.
    monitor_attach(nullptr);
}
