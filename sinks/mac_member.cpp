/*
 * Filters one member's decoded blocks through a mac_unwrap: start, then each block in order, then
 * finish. Blocks first fill `held`; once it is full, mac_binary_of judges it, and later bytes are
 * split by their offset in the stream into data, put at once, and resource bytes, gathered in
 * memory. A refused header clears `active`, after which blocks pass straight through.
 */
#include "sinks/mac_member.h"

#include <algorithm>
#include <cstring>

void mac_unwrap_start(mac_unwrap& unwrap, const member_header& header, uint64_t original_size,
                      bool keep_resource)
{
    unwrap.active = header.os_given && header.os_id == 'm' && original_size >= mac_binary_header_size;
    unwrap.keep_resource = keep_resource;
    unwrap.original_size = original_size;
    unwrap.position = 0;
    unwrap.held_size = 0;
    unwrap.judged = false;
    unwrap.header.reset();
    unwrap.resource_fork.clear();
}

// The part of the block at `position` that falls in [start, start + length).
static std::pair<const uint8_t*, std::size_t> overlap(const uint8_t* block, std::size_t size, uint64_t position,
                                                      uint64_t start, uint64_t length)
{
    // A block of 100 bytes at position 128 against a fork at 200 of length 500 gives from 200 and
    // to 228: 28 bytes, starting at block + 72.
    uint64_t from = std::max(position, start);
    uint64_t to = std::min(position + size, start + length);
    if (from >= to)
        return {nullptr, 0};
    return {block + (from - position), static_cast<std::size_t>(to - from)};
}

// A judged header: the forks' bytes of the block go their ways.
static bool route_forks(mac_unwrap& unwrap, const uint8_t* block, std::size_t size, byte_put put, void* context)
{
    const mac_binary& m = *unwrap.header;
    auto [data, data_size] = overlap(block, size, unwrap.position, m.data_offset, m.data_length);
    if (data_size != 0 && !put(context, data, data_size))
        return false;
    auto [fork, fork_size] = overlap(block, size, unwrap.position, m.resource_offset, m.resource_length);
    if (unwrap.keep_resource && fork_size != 0)
        unwrap.resource_fork.insert(unwrap.resource_fork.end(), fork, fork + fork_size);
    // Moved only after both cuts, which measure from the block's first byte.
    unwrap.position += size;
    return true;
}

bool mac_unwrap_block(mac_unwrap& unwrap, const uint8_t* block, std::size_t size, byte_put put, void* context)
{
    if (!unwrap.active)
        return put(context, block, size);
    if (!unwrap.judged) {
        // The header may arrive over several blocks; what this one holds beyond it stays in
        // `block` and `size` for the forks.
        std::size_t take = std::min(size, unwrap.held.size() - unwrap.held_size);
        std::memcpy(unwrap.held.data() + unwrap.held_size, block, take);
        unwrap.held_size += take;
        unwrap.position += take;
        block += take;
        size -= take;
        if (unwrap.held_size < unwrap.held.size())
            return true;
        unwrap.judged = true;
        unwrap.header = mac_binary_of(unwrap.held, unwrap.original_size);
        if (!unwrap.header) {
            unwrap.active = false;   // as stored, from its first byte
            return put(context, unwrap.held.data(), unwrap.held.size()) && (size == 0 || put(context, block, size));
        }
    }
    return size == 0 || route_forks(unwrap, block, size, put, context);
}

bool mac_unwrap_finish(mac_unwrap& unwrap, byte_put put, void* context)
{
    // Start leaves shorter members inactive, so unjudged bytes remain here only when fewer arrived
    // than original_size promised.
    if (!unwrap.active || unwrap.judged || unwrap.held_size == 0)
        return true;
    unwrap.active = false;
    return put(context, unwrap.held.data(), unwrap.held_size);
}
