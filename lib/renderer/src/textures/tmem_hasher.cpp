/*
 * Names textures by 64-bit hashes of TMEM and hands each new one to the upload queue. Every
 * hashing method first computes its hash, then inserts it into queuedHashes, and queues an upload
 * only if the insert succeeded, so decoded tiles, raw ranges and ready-made hashes share one set.
 * forgetHashes reopens that gate. Dumping follows the queueing and does not depend on whether the
 * hash was new.
 */
#include "textures/tmem_hasher.h"

#include <algorithm>
// The streaming state on the stack, not allocated.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Glint {

uint64_t TMEMHasher::hashTexture(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                 uint32_t tlut) {
    return hashVersioned(tmem, tile, width, height, tlut, kTextureHashVersion);
}

uint64_t TMEMHasher::hashTMEM(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                              uint64_t frameId, uint16_t start, uint16_t length, uint16_t width, uint16_t height,
                              uint32_t tlut) {
    // A 4-bit palette 15 asks for 256 bytes from 3,968: the range stops at
    // TMEM's end, so the other palettes' hashes stay what packs name.
    const uint32_t first = std::min<uint32_t>(start, kTMEMSize);
    // A start at or past the end gives first 4096 and count 0, so the subtraction cannot go below
    // zero.
    const uint32_t count = std::min<uint32_t>(length, kTMEMSize - first);
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    XXH3_64bits_update(&state, contents.tmem + first, count);
    // The range goes in after the bytes, low byte first, so equal bytes at different places in
    // TMEM hash apart.
    const uint8_t range[] = {uint8_t(first), uint8_t(first >> 8), uint8_t(count), uint8_t(count >> 8)};
    XXH3_64bits_update(&state, range, sizeof(range));
    const uint64_t hash = XXH3_64bits_digest(&state);
    if (queuedHashes.insert(hash).second) {
        cache.queueGPUUpload(hash, frameId, contents.tmem, kTMEMSize, width, height, 0, TileDescriptor{}, false);
    }
    dumpIfOn(hash, contents, tile, width, height, tlut);
    return hash;
}

uint64_t TMEMHasher::hashAndQueue(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                                  uint64_t frameId, uint16_t width, uint16_t height, uint32_t tlut) {
    const uint64_t hash = hashTexture(contents.tmem, tile, width, height, tlut);
    if (queuedHashes.insert(hash).second) {
        cache.queueGPUUpload(hash, frameId, contents.tmem, kTMEMSize, width, height, tlut, tile, true);
    }
    dumpIfOn(hash, contents, tile, width, height, tlut);
    return hash;
}

uint64_t TMEMHasher::hashPalette(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                                 uint64_t frameId) {
    const bool fourBit = tile.siz == 0;
    // Palettes lie 128 bytes apart in the upper half: palette 3 starts at 2048 + 384 = 2432.
    const uint16_t start = fourBit ? uint16_t(2048 + uint32_t(tile.palette & 15) * 128) : 2048;
    const uint16_t length = fourBit ? 256 : 2048;
    // The zero size also keeps a palette from being dumped, as dumpIfOn takes sizes from 1 to
    // 4096.
    return hashTMEM(contents, tile, cache, frameId, start, length, 0, 0, 0);
}

void TMEMHasher::queueUploadForHash(TextureUploadQueue& cache, uint64_t frameId, uint16_t width, uint16_t height,
                                    uint64_t hash) {
    if (queuedHashes.insert(hash).second) {
        cache.queueGPUUpload(hash, frameId, nullptr, 0, width, height, 0, TileDescriptor{}, false);
    }
}

void TMEMHasher::forgetHashes(const std::vector<uint64_t>& hashes) {
    for (const uint64_t hash : hashes) {
        // dumpedHashes is left as it is, and an unknown hash is ignored.
        queuedHashes.erase(hash);
    }
}

void TMEMHasher::dumpIfOn(uint64_t hash, const TMEMContents& contents, const TileDescriptor& tile, uint16_t width,
                          uint16_t height, uint32_t tlut) {
    const auto inside = [](uint16_t v) { return v >= 1 && v <= 4096; };
    if (!dumpFolder.empty() && inside(width) && inside(height)) {
        dumpTexture(hash, contents, tile, width, height, tlut);
    }
}

} // namespace Glint
