// The EGA/VGA graphics controller and the two sequencer registers that
// decide which planes a write reaches, in front of the four 64 KB planes
// behind A000.
//
// A processor read at an address loads all four latches from the planes at
// that address; a write combines the processor's byte (or the set/reset
// value) with the latches through the function of register 3, then takes the
// result only in the bits the bit mask allows and keeps the latched bits
// elsewhere. So a read followed by a write with a partial bit mask changes
// only the masked pixels.
#include "pc/graphics_controller.h"

#include <algorithm>
#include <array>
#include <cstring>

struct graphics_registers {
    uint8_t set_reset = 0;          // 0: bits 0-3, one bit per plane: the value a set/reset plane gets
    uint8_t enable_set_reset = 0;   // 1: bits 0-3, the planes that take set/reset instead of the data
    uint8_t color_compare = 0;      // 2: bits 0-3, the colour read mode 1 looks for
    uint8_t data_rotate = 0;        // 3: bits 0-2 rotate count, bits 3-4 function (replace, AND, OR, XOR)
    uint8_t read_map_select = 0;    // 4: bits 0-1, the plane read mode 0 returns
    uint8_t mode = 0;   // 5: bits 0-1 write mode, bit 3 read mode, bit 4 odd/even, bit 6 256 colours
    uint8_t miscellaneous = 0x05;     // 6: bit 0 graphics, bits 2-3 memory map (1: A000, 64 KB)
    uint8_t color_dont_care = 0x0F;   // 7: bits 0-3, the planes read mode 1 compares
    uint8_t bit_mask = 0xFF;   // 8: the bits a write takes from the function; the rest from the latches
};

struct sequencer_registers {
    uint8_t map_mask = 0x0F;      // 2: bits 0-3, the planes a write reaches
    uint8_t memory_mode = 0x06;   // 4: bit 1 extended memory, bit 2 planes not odd/even, bit 3 chain-4
};

enum class alu_function : uint8_t { replace, and_latch, or_latch, xor_latch };

static graphics_registers graphics;
static sequencer_registers sequencer;
static uint8_t graphics_index = 0;
static uint8_t sequencer_index = 0;
static uint8_t latches[4] = {};
// The four planes side by side: the word at an address holds plane n's byte
// in bits 8n to 8n + 7, so that one operation reaches all four.
static uint32_t planes[plane_bytes];

static uint8_t plane_byte(uint32_t word, unsigned plane)
{
    return static_cast<uint8_t>(word >> (8 * plane));
}

void graphics_controller_start()
{
    planes_clear();
    std::memset(latches, 0, sizeof latches);
    graphics_index = sequencer_index = 0;
    graphics_controller_bios_setup(0x10, false);
}

void graphics_controller_bios_setup(uint8_t mode_register, bool chain4)
{
    graphics = graphics_registers{};
    graphics.mode = mode_register;
    sequencer = sequencer_registers{};
    if (chain4)
        sequencer.memory_mode |= memory_mode_chain4;
}

void planes_clear()
{
    std::memset(planes, 0, sizeof planes);
}

const uint32_t* plane_words()
{
    return planes;
}

static void write_graphics_register(uint8_t index, uint8_t value)
{
    switch (index) {
    case gc_set_reset: graphics.set_reset = value & 0x0F; break;
    case gc_enable_set_reset: graphics.enable_set_reset = value & 0x0F; break;
    case gc_color_compare: graphics.color_compare = value & 0x0F; break;
    case gc_data_rotate: graphics.data_rotate = value & 0x1F; break;
    case gc_read_map_select: graphics.read_map_select = value & 0x03; break;
    case gc_mode: graphics.mode = value & gc_mode_bits; break;
    case gc_miscellaneous: graphics.miscellaneous = value & 0x0F; break;
    case gc_color_dont_care: graphics.color_dont_care = value & 0x0F; break;
    case gc_bit_mask: graphics.bit_mask = value; break;
    default: break;   // no register behind the other indices
    }
}

static void write_sequencer_register(uint8_t index, uint8_t value)
{
    switch (index) {
    case sequencer_map_mask: sequencer.map_mask = value & gc_all_planes; break;
    case sequencer_memory_mode: sequencer.memory_mode = value & memory_mode_bits; break;
    default: break;   // reset, clocking and character map do not change what memory holds
    }
}

void graphics_controller_port16(uint16_t port, uint16_t value)
{
    auto data = static_cast<uint8_t>(value >> 8);
    if (port == graphics_controller_index_port) {
        graphics_index = value & gc_index_bits;
        write_graphics_register(graphics_index, data);
    } else {
        sequencer_index = value & sequencer_index_bits;
        write_sequencer_register(sequencer_index, data);
    }
}

void graphics_controller_port(uint16_t port, uint8_t value)
{
    switch (port) {
    case sequencer_index_port: sequencer_index = value & sequencer_index_bits; break;
    case sequencer_data_port: write_sequencer_register(sequencer_index, value); break;
    case graphics_controller_index_port: graphics_index = value & gc_index_bits; break;
    case graphics_controller_data_port: write_graphics_register(graphics_index, value); break;
    default: break;
    }
}

static bool chain4()
{
    return sequencer.memory_mode & memory_mode_chain4;
}

// In chain-4 (the 256-colour mode) the low two address bits choose the plane
// and the rest the byte within it: byte a of A000 lives in plane a % 4 at
// a / 4, so the 64,000 bytes of the screen take 16,000 bytes of each plane.
static uint16_t plane_address(uint16_t offset)
{
    return chain4() ? static_cast<uint16_t>(offset >> 2) : offset;
}

static uint8_t expand_bit(uint8_t bits, unsigned plane)
{
    return ((bits >> plane) & 1) ? 0xFF : 0x00;
}

uint8_t planar_read(uint16_t offset)
{
    uint16_t address = plane_address(offset);
    for (unsigned plane = 0; plane < 4; ++plane)
        latches[plane] = plane_byte(planes[address], plane);
    if (chain4())
        return latches[offset & 3];
    if (graphics.mode & gc_mode_read_compare) {
        // Read mode 1: a bit is set where every compared plane matches the
        // colour-compare value.
        uint8_t result = 0xFF;
        for (unsigned plane = 0; plane < 4; ++plane)
            if ((graphics.color_dont_care >> plane) & 1)
                result &= static_cast<uint8_t>(~(latches[plane] ^ expand_bit(graphics.color_compare, plane)));
        return result;
    }
    return latches[graphics.read_map_select];
}

static uint8_t rotate_right(uint8_t value, unsigned count)
{
    count &= 7;
    return count ? static_cast<uint8_t>((value >> count) | (value << (8 - count))) : value;
}

static uint8_t combine(uint8_t data, uint8_t latch)
{
    switch (static_cast<alu_function>((graphics.data_rotate >> gc_function_shift) & 3)) {
    case alu_function::replace: return data;
    case alu_function::and_latch: return data & latch;
    case alu_function::or_latch: return data | latch;
    case alu_function::xor_latch: return data ^ latch;
    }
    return data;
}

// The byte that reaches one plane in the current write mode.
static uint8_t plane_result(unsigned plane, uint8_t value)
{
    uint8_t latch = latches[plane];
    uint8_t mask = graphics.bit_mask;
    uint8_t data = 0;
    switch (graphics.mode & gc_mode_write_bits) {
    case 0:   // the rotated byte, or set/reset on the enabled planes
        data = ((graphics.enable_set_reset >> plane) & 1) ? expand_bit(graphics.set_reset, plane)
                                                          : rotate_right(value, graphics.data_rotate);
        break;
    case 1:   // the latches as they are
        return latch;
    case 2:   // bit n of the byte fills plane n
        data = expand_bit(value, plane);
        break;
    case 3:   // set/reset, masked by the rotated byte and the bit mask (VGA)
        data = expand_bit(graphics.set_reset, plane);
        mask &= rotate_right(value, graphics.data_rotate);
        break;
    }
    return static_cast<uint8_t>((combine(data, latch) & mask) | (latch & ~mask));
}

void planar_write(uint16_t offset, uint8_t value)
{
    uint16_t address = plane_address(offset);
    uint8_t reached = sequencer.map_mask;
    if (chain4())
        reached &= static_cast<uint8_t>(1u << (offset & 3));
    uint32_t word = planes[address];
    for (unsigned plane = 0; plane < 4; ++plane)
        if ((reached >> plane) & 1) {
            unsigned shift = 8 * plane;
            word = (word & ~(uint32_t{0xFF} << shift)) | uint32_t{plane_result(plane, value)} << shift;
        }
    planes[address] = word;
}

// A read and a write at each address of the run: the read loads the latches
// from that address, so what the write combines with is each plane's own
// byte there. For one plane and one run the write is then the same function
// of the old byte everywhere: new = ((old & keep) | set) ^ flip, with the
// three masks from the write mode, the function and the bit mask. The four
// planes' masks are worked out together, plane n in byte n of a 32-bit word.
struct plane_updates {
    uint32_t keep = 0xFFFFFFFF;
    uint32_t set = 0;
    uint32_t flip = 0;
};

// Bit n of four bits as 0xFF or 0x00 in byte n, for the four planes.
static constexpr auto plane_expansions = [] {
    std::array<uint32_t, 16> words{};
    for (unsigned bits = 0; bits < 16; ++bits)
        for (unsigned plane = 0; plane < 4; ++plane)
            if ((bits >> plane) & 1)
                words[bits] |= uint32_t{0xFF} << (8 * plane);
    return words;
}();

static uint32_t expand_planes(uint8_t bits)
{
    return plane_expansions[bits & 0x0F];
}

static uint32_t every_plane(uint8_t byte)
{
    return uint32_t{byte} * 0x01010101u;
}

static plane_updates run_updates(uint8_t value)
{
    uint32_t mask = every_plane(graphics.bit_mask);
    uint32_t data = 0;
    switch (graphics.mode & gc_mode_write_bits) {
    case 0: {
        uint32_t from_set_reset = expand_planes(graphics.enable_set_reset);
        data = (from_set_reset & expand_planes(graphics.set_reset)) |
               (~from_set_reset & every_plane(rotate_right(value, graphics.data_rotate)));
        break;
    }
    case 1: return {};   // the latches as they are: every byte stays
    case 2: data = expand_planes(value); break;
    case 3:
        data = expand_planes(graphics.set_reset);
        mask &= every_plane(rotate_right(value, graphics.data_rotate));
        break;
    }
    uint32_t taken = data & mask;
    plane_updates updates;
    switch (static_cast<alu_function>((graphics.data_rotate >> gc_function_shift) & 3)) {
    case alu_function::replace: updates = {~mask, taken, 0}; break;
    case alu_function::and_latch: updates = {data | ~mask, 0, 0}; break;
    case alu_function::or_latch: updates = {0xFFFFFFFF, taken, 0}; break;
    case alu_function::xor_latch: updates = {0xFFFFFFFF, 0, taken}; break;
    }
    // A plane the map mask leaves out keeps every byte.
    uint32_t reached = expand_planes(sequencer.map_mask);
    return {updates.keep | ~reached, updates.set & reached, updates.flip & reached};
}

void planar_run(uint16_t offset, uint32_t count, uint8_t value)
{
    if (count == 0)
        return;
    if (chain4()) {
        // Consecutive offsets go to the four planes in turn: byte by byte.
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t at = static_cast<uint16_t>(offset + i);
            planar_read(at);
            planar_write(at, value);
        }
        return;
    }
    uint32_t last = offset + count - 1;
    for (unsigned plane = 0; plane < 4; ++plane)
        latches[plane] = plane_byte(planes[last], plane);   // as the last read left them
    plane_updates updates = run_updates(value);
    uint32_t* words = &planes[offset];
    if (updates.keep == 0 && updates.flip == 0) {
        std::fill(words, words + count, updates.set);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        words[i] = ((words[i] & updates.keep) | updates.set) ^ updates.flip;
}
