// The mod heap: a constant-time segregated-fit allocator inside RDRAM, after
// the loaded mods' code up to the end of the 512 MiB read-write part, so
// every block has a guest address mod code can use. Game threads run one at
// a time, so it takes no lock.
//
// Header at the base (16-aligned): 32 bin heads, the non-empty mask, the
// capacity and the statistics. Fragments of 32 x 2^n bytes tile the space
// after it; each starts with a 16-byte header and a free one links into the
// bin floor(log2(size / 32)). Positions are offsets from the base, 0 for none.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace xlate::mods {

inline constexpr uint32_t kHeapBinCount = 32;
inline constexpr uint32_t kHeapBinHeads = 0;
inline constexpr uint32_t kHeapMask = 128;
inline constexpr uint32_t kHeapCapacity = 136;
inline constexpr uint32_t kHeapAllocated = 140;
inline constexpr uint32_t kHeapPeak = 144;
inline constexpr uint32_t kHeapLargestRequest = 148;
inline constexpr uint32_t kHeapFailures = 152; // u64
inline constexpr uint32_t kHeapHeaderSize = 160;

inline constexpr uint32_t kFragmentNext = 0;
inline constexpr uint32_t kFragmentPrev = 4;
inline constexpr uint32_t kFragmentSize = 8;
inline constexpr uint32_t kFragmentUsed = 12;
inline constexpr uint32_t kFragmentNextFree = 16;
inline constexpr uint32_t kFragmentPrevFree = 20;
inline constexpr uint32_t kFragmentHeaderSize = 16;
inline constexpr uint32_t kFragmentMinSize = 32;

// The header plus one smallest fragment.
inline constexpr uint32_t kHeapMinSize = kHeapHeaderSize + kFragmentMinSize;
// Where the heap ends: the end of the read-write part of RDRAM.
inline constexpr uint32_t kHeapRdramEnd = 0x20000000;

struct ModHeapStats {
    uint32_t capacity;
    uint32_t allocated;
    uint32_t peak;
    uint32_t largest_request;
    uint64_t failures;
};

struct ModHeap {
    // The heap (the base), or null for a null or unaligned base or a size
    // below kHeapMinSize.
    static uint8_t* init(uint8_t* base, uint32_t size);
    // A 16-aligned payload, or null.
    static void* allocate(uint8_t* heap, uint32_t amount);
    // Null does nothing; a pointer that is no payload in use of this heap
    // (a double free, a stray pointer) is logged and ignored.
    static void free(uint8_t* heap, void* payload);
    static ModHeapStats stats(const uint8_t* heap);
};

// Places the heap at the first 16-aligned KSEG0 address from `end_address`
// (what follows the loaded mods' code) up to the end of the read-write part.
// With less than kHeapMinSize left it logs the refusal and every allocation
// then fails.
void init_mod_heap(uint8_t* rdram, uint32_t end_address);
// Host pointers into the placed heap; null when it cannot serve.
void* heap_alloc(uint8_t* rdram, uint32_t amount);
void heap_free(uint8_t* rdram, void* payload);

// The mod exports: "xlate_alloc" (a0 bytes; v0 the guest address,
// sign-extended, or 0) and "xlate_free" (a0 a guest address, 0 does nothing).
void xlate_alloc(uint8_t* rdram, xlate_context* ctx);
void xlate_free(uint8_t* rdram, xlate_context* ctx);
void register_heap_exports();

} // namespace xlate::mods
