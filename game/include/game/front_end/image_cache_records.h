// The front end's image cache: 128 entries of the overlay's BSS, each a
// picture file of the ROM file table loaded on the heap or a rendered text
// box, kept while drawers ask for it and released after five frames without.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

enum class ImageCacheFlags : uint32_t {
    load_pending = 0x1,
    text = 0x2,
};

// The key: -1 free; 1..5498 a picture file id; any other negative value the
// KSEG0 address of the text box that holds a rendered text.
inline constexpr int32_t kFreeKey = -1;
inline constexpr uint32_t kLastFileId = 5498;

struct ImageCacheEntry {
    static constexpr uint32_t size = 16;
    static constexpr Field<int32_t, 0x0> key{};
    static constexpr Field<uint32_t, 0x4> data{}; // the file's heap block or the text box; 0 while pending
    static constexpr Field<int32_t, 0x8> frames_left{};
    static constexpr Field<uint32_t, 0xC> flags{}; // ImageCacheFlags
};
inline constexpr uint32_t kImageCacheEntries = 128;
inline constexpr Block<ImageCacheEntry, 0x800E1020, kImageCacheEntries> kImageCache{};
static_assert(kImageCache.end == 0x800E1820);

// Counter rules: a claim starts at 4, an acquire adds 1, an aging pass takes
// 1 and caps at 4, and below 0 the entry goes.
inline constexpr int32_t kFreshFrames = 4;

} // namespace brx::front_end
