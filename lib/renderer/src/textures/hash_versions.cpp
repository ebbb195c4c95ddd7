// The texture hash in every version packs were made with. Each version
// changes one feeding rule of the version before (see hashVersioned); version
// 5 is the one the cache keys its textures by.
#include <algorithm>
#include <bitset>

#include "textures/tmem_hasher.h"
// The streaming state on the stack, not allocated.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Glint {

// One streaming hash over TMEM in place; in version 5 the bytes of a
// paletted texture's texels mark the palette indices they use.
struct TMEMHasher::HashFeed {
    HashFeed(const uint8_t* tmem, uint32_t version, uint32_t limit, bool marksIndices, bool fourBit)
        : tmem(tmem), version(version), limit(limit), marksIndices(marksIndices), fourBit(fourBit) {
        XXH3_64bits_reset(&state);
    }

    void feed(uint32_t offset, uint32_t length, bool texels) {
        XXH3_64bits_update(&state, tmem + offset, length);
        if (!texels || !marksIndices) {
            return;
        }
        for (uint32_t i = 0; i < length; i++) {
            const uint8_t b = tmem[offset + i];
            if (fourBit) {
                used.set(b & 15);
                used.set(b >> 4);
            } else {
                used.set(b);
            }
        }
    }

    XXH3_state_t state;
    std::bitset<256> used;
    const uint8_t* tmem;
    uint32_t version;
    uint32_t limit;
    bool marksIndices;
    bool fourBit;
};

// A range wraps to the start of its half and never reads past where it
// began; from version 4 the halves of an odd row's last partial word are
// read swapped, as the load stored them.
void TMEMHasher::hashRange(HashFeed& feed, uint32_t start, uint32_t base, uint32_t length, bool oddRow) {
    if (start + length > feed.limit) {
        feed.feed(base | start, feed.limit - start, true);
        length = std::min(start, length - (feed.limit - start));
        start = 0;
    }
    if (!oddRow || feed.version < 4) {
        feed.feed(base | start, length, true);
        return;
    }
    const uint32_t whole = length & ~7u;
    feed.feed(base | start, whole, true);
    const uint32_t rest = length & 7;
    const uint32_t word = base | (start + whole);
    if (rest > 4) {
        feed.feed(word, rest - 4, true);
        feed.feed(word + 4, 4, true);
    } else if (rest >= 1) {
        feed.feed(word + 4, rest, true);
    }
}

// Versions 0 and 1 read the whole stride of every row; RGBA32 reads its
// blue-alpha half after all of the red-green ranges.
void TMEMHasher::hashTexels(HashFeed& feed, const TileDescriptor& tile, uint16_t width, uint16_t height) {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const uint32_t shift = rgba32 ? 2 : tile.siz;
    const uint32_t rowBytes = std::max<uint32_t>(1, (uint32_t(width) << shift) >> 1);
    const uint32_t stride = uint32_t(tile.line) * 8;
    const uint32_t mask = feed.limit - 1;
    const uint32_t start = (uint32_t(tile.tmem) * 8) & mask;
    for (const uint32_t base : {0u, 2048u}) {
        if (base != 0 && !rgba32) {
            break;
        }
        if (feed.version < 2 || rowBytes >= stride) {
            const int64_t length = int64_t(stride) * (int64_t(height) - 1) + rowBytes;
            hashRange(feed, start, base, uint32_t(std::clamp<int64_t>(length, 0, UINT32_MAX)), false);
            continue;
        }
        for (uint32_t i = 0; i < height; i++) {
            hashRange(feed, (start + i * stride) & mask, base, rowBytes, (i & 1) != 0);
        }
    }
}

// Before version 5 the whole palette; from it only the entries the texels
// use, whole blocks when all of a block is.
void TMEMHasher::hashPaletteEntries(HashFeed& feed, const TileDescriptor& tile) {
    if (tile.siz == 0) {
        const uint32_t base = 2048 + uint32_t(tile.palette & 15) * 128;
        if (feed.version < 5 || (feed.used & std::bitset<256>(0xFFFF)) == std::bitset<256>(0xFFFF)) {
            feed.feed(base, 128, false);
            return;
        }
        for (uint32_t k = 0; k < 16; k++) {
            if (feed.used.test(k)) {
                feed.feed(base + 8 * k, 8, false);
            }
        }
        return;
    }
    if (feed.version < 5) {
        feed.feed(2048, 2048, false);
        return;
    }
    for (uint32_t block = 0; block < 4; block++) {
        const std::bitset<256> blockBits = (feed.used >> (block * 64)) & std::bitset<256>(~0ull);
        const uint32_t base = 2048 + 512 * block;
        if (blockBits.count() == 64) {
            feed.feed(base, 512, false);
            continue;
        }
        for (uint32_t k = 0; k < 64; k++) {
            if (blockBits.test(k)) {
                feed.feed(base + 8 * k, 8, false);
            }
        }
    }
}

// Version 2 hashes only each row's texels, 3 wraps a paletted texture inside
// the lower half, 4 follows the swapped words of odd rows and 5 hashes only
// the palette entries in use; 0 and 1 are the same.
uint64_t TMEMHasher::hashVersioned(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                   uint32_t tlut, uint32_t version) {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const uint32_t limit = (rgba32 || (tlut != 0 && version >= 3)) ? 2048 : 4096;
    HashFeed feed(tmem, version, limit, tlut != 0 && version >= 5, tile.siz == 0);
    hashTexels(feed, tile, width, height);
    if (tlut != 0) {
        hashPaletteEntries(feed, tile);
    }
    const uint8_t parameters[] = {uint8_t(width),
                                  uint8_t(width >> 8),
                                  uint8_t(height),
                                  uint8_t(height >> 8),
                                  uint8_t(tlut),
                                  uint8_t(tlut >> 8),
                                  uint8_t(tlut >> 16),
                                  uint8_t(tlut >> 24),
                                  uint8_t(tile.line),
                                  uint8_t(tile.line >> 8),
                                  tile.siz,
                                  tile.fmt};
    XXH3_64bits_update(&feed.state, parameters, sizeof(parameters));
    return XXH3_64bits_digest(&feed.state);
}

} // namespace Glint
