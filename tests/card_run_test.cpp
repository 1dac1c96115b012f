// Runs written through the memory maps a run at a time against the same
// accesses made one read and one write per byte: on random plane contents,
// registers and runs, every write mode, read mode and combine function, with
// and without chain-4, across the end of the segment and past the edges of
// the card's windows, the memory and the latches must end alike.
#include "pc/colour_memory.h"
#include "pc/graphics_controller.h"
#include "pc/hercules.h"
#include "pc/pc.h"
#include "pc/video_memory.h"
#include "tests/support/pc_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct run_case {
    card_kind card = card_kind::vga;
    uint16_t segment = segment_a000;
    uint16_t offset = 0;
    uint32_t count = 0;
    uint8_t value = 0;
    uint8_t set_reset = 0, enable_set_reset = 0, color_compare = 0, data_rotate = 0;
    uint8_t read_map_select = 0, mode = 0, color_dont_care = 0, bit_mask = 0;
    uint8_t map_mask = 0, memory_mode = 0;
    uint32_t seed = 0;   // of the memory's contents

    std::string described() const
    {
        std::ostringstream out;
        out << "card " << int(card) << std::hex << " run " << segment << ":" << offset << " count " << std::dec
            << count << std::hex << " value " << int(value) << " set/reset " << int(set_reset) << "/"
            << int(enable_set_reset) << " compare " << int(color_compare) << "/" << int(color_dont_care)
            << " rotate " << int(data_rotate) << " read map " << int(read_map_select) << " mode " << int(mode)
            << " bit mask " << int(bit_mask) << " map mask " << int(map_mask) << " memory mode "
            << int(memory_mode);
        return out.str();
    }
};

// Where runs start: the planes' first and last bytes (so that a run wraps
// at the end of the segment), and windows that begin or end inside a run.
struct run_place {
    uint16_t segment;
    uint16_t first, last;   // the range the start is drawn from
};
constexpr run_place places[] = {
    {segment_a000, 0x0000, 0x0200},
    {segment_a000, 0xFE00, 0xFFFF},
    {0x9FF0, 0x0000, 0x0180},   // 9FF00: nothing, then the planes from offset 0x100
    {0xA800, 0x7E00, 0x7FFF},   // past AFFFF: nothing on any card
    {segment_b000, 0x7F00, 0x7FFF},   // the colour memory from B000:8000 on
    {segment_b800, 0x7F00, 0x7FFF},
};

// Random bytes in the planes (and the other memories) around every place a
// run can reach, written through the program's own path with the planes
// taken one at a time.
void fill_memory(pc_machine& pc, uint32_t seed)
{
    std::mt19937 random(seed);
    sequencer_register(pc, 4, 0x06);   // no chain-4 while the planes are filled
    graphics_register(pc, 5, 0x00);
    graphics_register(pc, 1, 0x00);
    graphics_register(pc, 3, 0x00);
    graphics_register(pc, 8, 0xFF);
    auto fill = [&](uint16_t segment, uint32_t first, uint32_t end) {
        for (uint32_t offset = first; offset < end; ++offset)
            video_write(pc, segment, static_cast<uint16_t>(offset), static_cast<uint8_t>(random()));
    };
    for (unsigned plane = 0; plane < 4; ++plane) {
        sequencer_register(pc, 2, static_cast<uint8_t>(1 << plane));
        fill(segment_a000, 0x0000, 0x0800);
        fill(segment_a000, 0xF800, 0x10000);
    }
    sequencer_register(pc, 2, 0x0F);
    fill(segment_b800, 0x0000, 0x8000);
    fill(segment_b000, 0x0000, 0x8000);
}

void program_registers(pc_machine& pc, const run_case& c)
{
    graphics_register(pc, 0, c.set_reset);
    graphics_register(pc, 1, c.enable_set_reset);
    graphics_register(pc, 2, c.color_compare);
    graphics_register(pc, 3, c.data_rotate);
    graphics_register(pc, 4, c.read_map_select);
    graphics_register(pc, 5, c.mode);
    graphics_register(pc, 7, c.color_dont_care);
    graphics_register(pc, 8, c.bit_mask);
    sequencer_register(pc, 2, c.map_mask);
    sequencer_register(pc, 4, c.memory_mode);
}

struct machine_state {
    std::vector<uint32_t> planes;
    uint32_t latches = 0;
    std::vector<uint8_t> colour;
    std::vector<uint8_t> hercules_memory;
};

// The latches show through write mode 1, which stores them unchanged into
// every plane the map mask lets through.
uint32_t latches_shown(pc_machine& pc)
{
    constexpr uint16_t probe = 0x4000;
    sequencer_register(pc, 4, 0x06);
    sequencer_register(pc, 2, 0x0F);
    graphics_register(pc, 5, 0x01);
    video_write(pc, segment_a000, probe, 0x00);
    return pc.graphics.planes[probe];
}

machine_state captured(pc_machine& pc)
{
    machine_state state;
    state.planes.assign(pc.graphics.planes, pc.graphics.planes + plane_bytes);
    state.colour.assign(pc.colour.bytes, pc.colour.bytes + colour_memory_bytes);
    state.hercules_memory.assign(pc.hercules.memory, pc.hercules.memory + hercules_memory_bytes);
    state.latches = latches_shown(pc);
    return state;
}

void start(pc_machine& pc, const run_case& c)
{
    pc_start(pc, c.card);
    if (c.card == card_kind::hercules)
        port_out(pc, hercules_config_port, 0x03);   // page 1 mapped at B800 too
    fill_memory(pc, c.seed);
    program_registers(pc, c);
}

machine_state byte_by_byte(pc_machine& pc, const run_case& c)
{
    start(pc, c);
    uint16_t offset = c.offset;
    for (uint32_t i = 0; i < c.count; ++i, offset = static_cast<uint16_t>(offset + 1)) {
        video_read(pc, c.segment, offset);
        video_write(pc, c.segment, offset, c.value);
    }
    return captured(pc);
}

// The same run as a masked run: the bit mask register holds another value
// (`held`), which the run leaves there, and the run is given c.bit_mask.
machine_state as_masked_run(pc_machine& pc, const run_case& c, uint8_t held)
{
    start(pc, c);
    graphics_register(pc, 8, held);
    masked_run_updates updates = planar_masked_updates(pc.graphics, c.value);
    planar_masked_run(pc.graphics, updates, c.offset, c.count, c.bit_mask);
    EXPECT_EQ(pc.graphics.graphics[8], held) << "the bit mask register";
    return captured(pc);
}

machine_state as_one_run(pc_machine& pc, const run_case& c)
{
    start(pc, c);
    video_run(pc, c.segment, c.offset, c.value, c.count);
    return captured(pc);
}

// The first address where two memories differ, for the failure message.
template <typename T>
std::string first_difference(const std::vector<T>& a, const std::vector<T>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            std::ostringstream out;
            out << "at " << std::hex << i << ": " << uint64_t{a[i]} << " byte by byte, " << uint64_t{b[i]}
                << " as a run";
            return out.str();
        }
    return "none";
}

void expect_alike(const machine_state& expected, const machine_state& got)
{
    EXPECT_TRUE(expected.planes == got.planes) << first_difference(expected.planes, got.planes);
    EXPECT_EQ(expected.latches, got.latches);
    EXPECT_TRUE(expected.colour == got.colour) << first_difference(expected.colour, got.colour);
    EXPECT_TRUE(expected.hercules_memory == got.hercules_memory)
        << first_difference(expected.hercules_memory, got.hercules_memory);
}

void expect_same(pc_machine& pc, const run_case& c)
{
    SCOPED_TRACE(c.described());
    expect_alike(byte_by_byte(pc, c), as_one_run(pc, c));
}

}   // namespace

TEST(CardRun, RandomRunsEndAsTheirBytesOneByOne)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    std::mt19937 random(1988);
    auto byte = [&] { return static_cast<uint8_t>(random()); };
    constexpr unsigned trials = 1024;
    for (unsigned trial = 0; trial < trials; ++trial) {
        run_case c;
        // Every combination of write mode, read mode, function and chain-4
        // comes up in each block of 32 trials; the rest is drawn at random.
        unsigned write_mode = trial % 4;
        unsigned read_mode = (trial / 4) % 2;
        unsigned function = (trial / 8) % 4;
        bool chain4 = (trial / 32) % 2 == 1;
        c.mode = static_cast<uint8_t>(write_mode | read_mode << 3 | (byte() & 0x70));
        c.data_rotate = static_cast<uint8_t>(function << 3 | (byte() & 0x07));
        c.memory_mode = static_cast<uint8_t>((chain4 ? 0x08 : 0x00) | (byte() & 0x06));
        c.set_reset = byte();
        c.enable_set_reset = byte();
        c.color_compare = byte();
        c.color_dont_care = byte();
        c.read_map_select = byte();
        // Now and then the registers a PCX picture leaves: a full bit mask
        // or all four planes.
        c.bit_mask = random() % 4 == 0 ? 0xFF : byte();
        c.map_mask = random() % 4 == 0 ? 0x0F : byte();
        c.value = byte();
        c.seed = static_cast<uint32_t>(random());
        const run_place& place = places[random() % std::size(places)];
        c.segment = place.segment;
        c.offset = static_cast<uint16_t>(place.first + random() % (place.last - place.first + 1u));
        switch (random() % 8) {
        case 0: c.count = 0; break;
        case 1: c.count = 1; break;
        case 2: c.count = 2 + random() % 7; break;
        default: c.count = random() % 700; break;
        }
        c.card = trial % 16 == 15 ? card_kind::cga : trial % 16 == 14 ? card_kind::hercules : card_kind::vga;
        expect_same(pc, c);
        if (HasFailure())
            return;   // one case says enough
    }
}

TEST(CardRun, RunOverTheWholeSegmentWrapsOntoItsOwnStart)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    // 65,536 bytes and more: the offset comes round, and the bytes it meets
    // again are read as the run left them.
    const uint32_t counts[] = {65536, 65537, 70000};
    for (uint32_t count : counts)
        for (uint8_t function : {uint8_t{0x00}, uint8_t{0x18}}) {
            run_case c;
            c.offset = 0x1234;
            c.count = count;
            c.value = 0x5A;
            c.data_rotate = function;
            c.mode = 0x00;
            c.bit_mask = 0x3C;
            c.map_mask = 0x0F;
            c.memory_mode = 0x06;
            c.color_dont_care = 0x0F;
            c.seed = count;
            expect_same(pc, c);
        }
}

// The masked runs that a planar picture's passes make, against the byte
// path with the bit mask written before the run: every write mode, read
// mode, function and chain-4 again, runs of one byte as often as longer
// ones, and runs that wrap at the end of the planes.
TEST(CardRun, MaskedRunsEndAsTheirBytesOneByOne)
{
    auto machine = std::make_unique<pc_machine>();
    pc_machine& pc = *machine;
    std::mt19937 random(1990);
    auto byte = [&] { return static_cast<uint8_t>(random()); };
    constexpr unsigned trials = 512;
    for (unsigned trial = 0; trial < trials; ++trial) {
        run_case c;
        unsigned write_mode = trial % 4;
        unsigned read_mode = (trial / 4) % 2;
        unsigned function = (trial / 8) % 4;
        bool chain4 = (trial / 32) % 2 == 1;
        c.mode = static_cast<uint8_t>(write_mode | read_mode << 3 | (byte() & 0x70));
        c.data_rotate = static_cast<uint8_t>(function << 3 | (byte() & 0x07));
        c.memory_mode = static_cast<uint8_t>((chain4 ? 0x08 : 0x00) | (byte() & 0x06));
        c.set_reset = byte();
        c.enable_set_reset = random() % 2 ? 0x0F : byte();
        c.color_compare = byte();
        c.color_dont_care = byte();
        c.read_map_select = byte();
        c.bit_mask = byte();
        c.map_mask = random() % 2 ? 0x0F : byte();
        c.value = random() % 2 ? 0x00 : byte();
        c.seed = static_cast<uint32_t>(random());
        c.segment = segment_a000;
        c.offset = static_cast<uint16_t>(random() % 2 ? random() % 0x200 : 0xFE00 + random() % 0x200);
        switch (random() % 4) {
        case 0: c.count = 0; break;
        case 1: c.count = 1; break;
        default: c.count = 1 + random() % 700; break;
        }
        SCOPED_TRACE(c.described());
        expect_alike(byte_by_byte(pc, c), as_masked_run(pc, c, byte()));
        if (HasFailure())
            return;
    }
}
