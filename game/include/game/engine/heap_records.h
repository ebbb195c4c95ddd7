// The game heap's block header and its fixed words. Owned by the heap
// routines (heap.cpp); a block's payload belongs to whoever allocated it.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

// The game heap: 2 MB of 16-byte units, the pointer its searches start from
// (0 before first use), and a count of blocks handed out that nothing reads.
inline constexpr uint32_t kHeapArea = 0x80200000;
inline constexpr uint32_t kHeapAreaSize = 0x200000;
inline constexpr uint32_t kHeapFreeList = 0x8002D274;
inline constexpr uint32_t kHeapBlocksInUse = 0x8003ED08;
inline constexpr uint32_t kHeapUnit = 16;
inline constexpr uint32_t kHeapBlockInUseTag = 0xCAFE4ABE;

// Header of every block; sizes count 16-byte units, header included, and the
// payload follows the header.
struct HeapBlock {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x0> next{}; // next free block, while free
    static constexpr xlate::Field<uint32_t, 0x4> units{};
    static constexpr xlate::Field<uint32_t, 0x8> spare{}; // 0 on allocation and on free
    static constexpr xlate::Field<uint32_t, 0xC> tag{};   // kHeapBlockInUseTag while in use, else 0
};
static_assert(HeapBlock::size == kHeapUnit && HeapBlock::tag.end == HeapBlock::size);

} // namespace brx::engine
