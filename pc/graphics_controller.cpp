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

// The graphics controller's registers as after a reset, and the bits each
// one has; what is written to an index without a register is dropped.
static constexpr graphics_registers graphics_reset = {
    0x00,   // set/reset
    0x00,   // enable set/reset
    0x00,   // colour compare
    0x00,   // data rotate: rotate count, function (replace, AND, OR, XOR)
    0x00,   // read map select
    0x00,   // mode: write mode, read mode, odd/even, 256 colours
    0x05,   // miscellaneous: graphics, memory map 1 (A000, 64 KB)
    0x0F,   // colour don't care
    0xFF,   // bit mask: the bits a write takes from the function; the rest from the latches
};
static constexpr graphics_registers graphics_bits = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, gc_mode_bits, 0x0F, 0x0F, 0xFF};

// The two sequencer registers that decide what memory holds; reset,
// clocking and character map are dropped.
static constexpr sequencer_registers sequencer_reset = {0x00, 0x00, 0x0F, 0x00, 0x06};
static constexpr sequencer_registers sequencer_bits = {0x00, 0x00, gc_all_planes, 0x00, memory_mode_bits};

enum class alu_function : uint8_t { replace, and_latch, or_latch, xor_latch };

static uint8_t plane_byte(uint32_t word, unsigned plane)
{
    return static_cast<uint8_t>(word >> (8 * plane));
}

void graphics_controller_start(graphics_controller_state& card)
{
    planes_clear(card);
    card.latches = 0;
    card.graphics_index = card.sequencer_index = 0;
    graphics_controller_bios_setup(card, 0x10, false);
}

void graphics_controller_bios_setup(graphics_controller_state& card, uint8_t mode_register, bool chain4)
{
    card.graphics = graphics_reset;
    card.graphics[gc_mode] = mode_register;
    card.sequencer = sequencer_reset;
    if (chain4)
        card.sequencer[sequencer_memory_mode] |= memory_mode_chain4;
}

void planes_clear(graphics_controller_state& card)
{
    std::memset(card.planes, 0, sizeof card.planes);
}

static void write_graphics_register(graphics_controller_state& card, uint8_t index, uint8_t value)
{
    card.graphics[index] = value & graphics_bits[index];
}

static void write_sequencer_register(graphics_controller_state& card, uint8_t index, uint8_t value)
{
    card.sequencer[index] = value & sequencer_bits[index];
}

void graphics_controller_port16(graphics_controller_state& card, uint16_t port, uint16_t value)
{
    auto data = static_cast<uint8_t>(value >> 8);
    if (port == graphics_controller_index_port) {
        card.graphics_index = value & gc_index_bits;
        write_graphics_register(card, card.graphics_index, data);
    } else {
        card.sequencer_index = value & sequencer_index_bits;
        write_sequencer_register(card, card.sequencer_index, data);
    }
}

void graphics_controller_port(graphics_controller_state& card, uint16_t port, uint8_t value)
{
    switch (port) {
    case sequencer_index_port: card.sequencer_index = value & sequencer_index_bits; break;
    case sequencer_data_port: write_sequencer_register(card, card.sequencer_index, value); break;
    case graphics_controller_index_port: card.graphics_index = value & gc_index_bits; break;
    case graphics_controller_data_port: write_graphics_register(card, card.graphics_index, value); break;
    default: break;
    }
}

static bool chain4(const graphics_controller_state& card)
{
    return card.sequencer[sequencer_memory_mode] & memory_mode_chain4;
}

// In chain-4 (the 256-colour mode) the low two address bits choose the plane
// and the rest the byte within it: byte a of A000 lives in plane a % 4 at
// a / 4, so the 64,000 bytes of the screen take 16,000 bytes of each plane.
static uint16_t plane_address(const graphics_controller_state& card, uint16_t offset)
{
    return chain4(card) ? static_cast<uint16_t>(offset >> 2) : offset;
}

static uint8_t expand_bit(uint8_t bits, unsigned plane)
{
    return ((bits >> plane) & 1) ? 0xFF : 0x00;
}

uint8_t planar_read(graphics_controller_state& card, uint16_t offset)
{
    uint16_t address = plane_address(card, offset);
    card.latches = card.planes[address];
    if (chain4(card))
        return plane_byte(card.latches, offset & 3);
    if (card.graphics[gc_mode] & gc_mode_read_compare) {
        // Read mode 1: a bit is set where every compared plane matches the
        // colour-compare value.
        uint8_t result = 0xFF;
        for (unsigned plane = 0; plane < 4; ++plane)
            if ((card.graphics[gc_color_dont_care] >> plane) & 1)
                result &= static_cast<uint8_t>(
                    ~(plane_byte(card.latches, plane) ^ expand_bit(card.graphics[gc_color_compare], plane)));
        return result;
    }
    return plane_byte(card.latches, card.graphics[gc_read_map_select]);
}

static uint8_t rotate_right(uint8_t value, unsigned count)
{
    count &= 7;
    return count ? static_cast<uint8_t>((value >> count) | (value << (8 - count))) : value;
}

static uint8_t combine(const graphics_controller_state& card, uint8_t data, uint8_t latch)
{
    switch (static_cast<alu_function>((card.graphics[gc_data_rotate] >> gc_function_shift) & 3)) {
    case alu_function::replace: return data;
    case alu_function::and_latch: return data & latch;
    case alu_function::or_latch: return data | latch;
    case alu_function::xor_latch: return data ^ latch;
    }
    return data;
}

// The byte that reaches one plane in the current write mode.
static uint8_t plane_result(const graphics_controller_state& card, unsigned plane, uint8_t value)
{
    uint8_t latch = plane_byte(card.latches, plane);
    uint8_t mask = card.graphics[gc_bit_mask];
    uint8_t data = 0;
    switch (card.graphics[gc_mode] & gc_mode_write_bits) {
    case 0:   // the rotated byte, or set/reset on the enabled planes
        data = ((card.graphics[gc_enable_set_reset] >> plane) & 1)
                   ? expand_bit(card.graphics[gc_set_reset], plane)
                   : rotate_right(value, card.graphics[gc_data_rotate]);
        break;
    case 1:   // the latches as they are
        return latch;
    case 2:   // bit n of the byte fills plane n
        data = expand_bit(value, plane);
        break;
    case 3:   // set/reset, masked by the rotated byte and the bit mask (VGA)
        data = expand_bit(card.graphics[gc_set_reset], plane);
        mask &= rotate_right(value, card.graphics[gc_data_rotate]);
        break;
    }
    return static_cast<uint8_t>((combine(card, data, latch) & mask) | (latch & ~mask));
}

void planar_write(graphics_controller_state& card, uint16_t offset, uint8_t value)
{
    uint16_t address = plane_address(card, offset);
    uint8_t reached = card.sequencer[sequencer_map_mask];
    if (chain4(card))
        reached &= static_cast<uint8_t>(1u << (offset & 3));
    uint32_t word = card.planes[address];
    for (unsigned plane = 0; plane < 4; ++plane)
        if ((reached >> plane) & 1) {
            unsigned shift = 8 * plane;
            word = (word & ~(uint32_t{0xFF} << shift)) | uint32_t{plane_result(card, plane, value)} << shift;
        }
    card.planes[address] = word;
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

static plane_updates run_updates(const graphics_controller_state& card, uint8_t value)
{
    uint32_t mask = every_plane(card.graphics[gc_bit_mask]);
    uint32_t data = 0;
    switch (card.graphics[gc_mode] & gc_mode_write_bits) {
    case 0: {
        uint32_t from_set_reset = expand_planes(card.graphics[gc_enable_set_reset]);
        data = (from_set_reset & expand_planes(card.graphics[gc_set_reset])) |
               (~from_set_reset & every_plane(rotate_right(value, card.graphics[gc_data_rotate])));
        break;
    }
    case 1: return {};   // the latches as they are: every byte stays
    case 2: data = expand_planes(value); break;
    case 3:
        data = expand_planes(card.graphics[gc_set_reset]);
        mask &= every_plane(rotate_right(value, card.graphics[gc_data_rotate]));
        break;
    }
    uint32_t taken = data & mask;
    plane_updates updates;
    switch (static_cast<alu_function>((card.graphics[gc_data_rotate] >> gc_function_shift) & 3)) {
    case alu_function::replace: updates = {~mask, taken, 0}; break;
    case alu_function::and_latch: updates = {data | ~mask, 0, 0}; break;
    case alu_function::or_latch: updates = {0xFFFFFFFF, taken, 0}; break;
    case alu_function::xor_latch: updates = {0xFFFFFFFF, 0, taken}; break;
    }
    // A plane the map mask leaves out keeps every byte.
    uint32_t reached = expand_planes(card.sequencer[sequencer_map_mask]);
    return {updates.keep | ~reached, updates.set & reached, updates.flip & reached};
}

// In chain-4 consecutive offsets go to the four planes in turn: byte by
// byte, apart from the path of the planar modes' runs.
[[gnu::noinline]] static void chain4_run(graphics_controller_state& card, uint16_t offset, uint32_t count,
                                         uint8_t value)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t at = static_cast<uint16_t>(offset + i);
        planar_read(card, at);
        planar_write(card, at, value);
    }
}

void planar_run(graphics_controller_state& card, uint16_t offset, uint32_t count, uint8_t value)
{
    if (count == 0)
        return;
    if (chain4(card)) {
        chain4_run(card, offset, count, value);
        return;
    }
    uint32_t last = offset + count - 1;
    card.latches = card.planes[last];   // as the last read left them
    plane_updates updates = run_updates(card, value);
    uint32_t* words = &card.planes[offset];
    if (updates.keep == 0 && updates.flip == 0) {
        std::fill(words, words + count, updates.set);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        words[i] = ((words[i] & updates.keep) | updates.set) ^ updates.flip;
}

// As run_updates with the bit mask left out: the write mode's data and the
// function's masks, over the planes the map mask reaches.
masked_run_updates planar_masked_updates(const graphics_controller_state& card, uint8_t value)
{
    masked_run_updates updates;
    updates.chain4 = chain4(card);
    updates.value = value;
    uint32_t reached = expand_planes(card.sequencer[sequencer_map_mask]);
    uint32_t data = 0;
    switch (card.graphics[gc_mode] & gc_mode_write_bits) {
    case 0: {
        uint32_t from_set_reset = expand_planes(card.graphics[gc_enable_set_reset]);
        data = (from_set_reset & expand_planes(card.graphics[gc_set_reset])) |
               (~from_set_reset & every_plane(rotate_right(value, card.graphics[gc_data_rotate])));
        break;
    }
    case 1: return updates;   // the latches as they are: nothing is reached
    case 2: data = expand_planes(value); break;
    case 3:
        data = expand_planes(card.graphics[gc_set_reset]);
        reached &= every_plane(rotate_right(value, card.graphics[gc_data_rotate]));
        break;
    }
    updates.reached = reached;
    switch (static_cast<alu_function>((card.graphics[gc_data_rotate] >> gc_function_shift) & 3)) {
    case alu_function::replace:
        updates.clear = 0xFFFFFFFF;
        updates.set = data;
        break;
    case alu_function::and_latch: updates.clear = ~data; break;
    case alu_function::or_latch: updates.set = data; break;
    case alu_function::xor_latch: updates.flip = data; break;
    }
    return updates;
}

void planar_masked_run(graphics_controller_state& card, const masked_run_updates& updates, uint16_t offset,
                       uint32_t count, uint8_t bit_mask)
{
    if (updates.chain4) {
        uint8_t kept = card.graphics[gc_bit_mask];
        card.graphics[gc_bit_mask] = bit_mask;
        planar_run(card, offset, count, updates.value);
        card.graphics[gc_bit_mask] = kept;
        return;
    }
    uint32_t reached = every_plane(bit_mask) & updates.reached;
    uint32_t keep = ~(reached & updates.clear);
    uint32_t set = reached & updates.set;
    uint32_t flip = reached & updates.flip;
    if (count == 1) {   // the run of noise and dithering, which never wraps
        uint32_t& word = card.planes[offset];
        card.latches = word;
        word = ((word & keep) | set) ^ flip;
        return;
    }
    // As far as the end of the planes, then on from their start, as the
    // 16-bit offset wraps.
    while (count > 0) {
        uint32_t piece = std::min(count, plane_bytes - offset);
        uint32_t* words = &card.planes[offset];
        card.latches = words[piece - 1];   // as the piece's last read left them
        if (keep == 0 && flip == 0) {
            std::fill(words, words + piece, set);
        } else {
            for (uint32_t i = 0; i < piece; ++i)
                words[i] = ((words[i] & keep) | set) ^ flip;
        }
        offset = static_cast<uint16_t>(offset + piece);
        count -= piece;
    }
}
