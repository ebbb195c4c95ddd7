#include "textures/tmem_hasher.h"

#include <algorithm>
#include <bitset>
// The streaming state on the stack, not allocated.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Glint {

namespace {

// One streaming hash over TMEM in place; the bytes of a paletted texture's
// texels mark the palette indices they use.
class TextureHashStream {
public:
    TextureHashStream(const uint8_t* tmem, uint32_t limit, bool marksIndices, bool fourBit)
        : tmem(tmem), limit(limit), marksIndices(marksIndices), fourBit(fourBit) {
        XXH3_64bits_reset(&state);
    }

    void feed(uint32_t offset, uint32_t length, bool texels) {
        XXH3_64bits_update(&state, tmem + offset, length);
        if (texels && marksIndices) {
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
    }

    // A range wraps to the start of its half and never reads past where it
    // began; on odd rows the halves of the last partial word are swapped.
    void range(uint32_t start, uint32_t base, uint32_t length, bool oddRow) {
        if (start + length > limit) {
            feed(base | start, limit - start, true);
            length = std::min(start, length - (limit - start));
            start = 0;
        }
        if (!oddRow) {
            feed(base | start, length, true);
            return;
        }
        const uint32_t whole = length & ~7u;
        feed(base | start, whole, true);
        const uint32_t rest = length & 7;
        const uint32_t word = base | (start + whole);
        if (rest > 4) {
            feed(word, rest - 4, true);
            feed(word + 4, 4, true);
        } else if (rest >= 1) {
            feed(word + 4, rest, true);
        }
    }

    void bytes(const void* data, size_t size) { XXH3_64bits_update(&state, data, size); }
    uint64_t digest() { return XXH3_64bits_digest(&state); }

    std::bitset<256> used;

private:
    XXH3_state_t state;
    const uint8_t* tmem;
    uint32_t limit;
    bool marksIndices;
    bool fourBit;
};

void feedTexels(TextureHashStream& stream, const TileDescriptor& tile, uint16_t width, uint16_t height, bool rgba32,
                uint32_t mask) {
    const uint32_t shift = rgba32 ? 2 : tile.siz;
    const uint32_t rowBytes = std::max<uint32_t>(1, (uint32_t(width) << shift) >> 1);
    const uint32_t stride = uint32_t(tile.line) * 8;
    const uint32_t start = (uint32_t(tile.tmem) * 8) & mask;
    for (const uint32_t base : {0u, 2048u}) {
        if (base != 0 && !rgba32) {
            break;
        }
        if (rowBytes >= stride) {
            const int64_t length = int64_t(stride) * (int64_t(height) - 1) + rowBytes;
            stream.range(start, base, uint32_t(std::clamp<int64_t>(length, 0, UINT32_MAX)), false);
            continue;
        }
        for (uint32_t i = 0; i < height; i++) {
            stream.range((start + i * stride) & mask, base, rowBytes, (i & 1) != 0);
        }
    }
}

// Only the entries the texels use, whole blocks when all of a block is.
void feedPalette(TextureHashStream& stream, const TileDescriptor& tile) {
    if (tile.siz == 0) {
        const uint32_t base = 2048 + uint32_t(tile.palette & 15) * 128;
        if ((stream.used & std::bitset<256>(0xFFFF)) == std::bitset<256>(0xFFFF)) {
            stream.feed(base, 128, false);
            return;
        }
        for (uint32_t k = 0; k < 16; k++) {
            if (stream.used.test(k)) {
                stream.feed(base + 8 * k, 8, false);
            }
        }
        return;
    }
    for (uint32_t block = 0; block < 4; block++) {
        bool all = true;
        for (uint32_t k = 0; k < 64; k++) {
            all = all && stream.used.test(block * 64 + k);
        }
        const uint32_t base = 2048 + 512 * block;
        if (all) {
            stream.feed(base, 512, false);
            continue;
        }
        for (uint32_t k = 0; k < 64; k++) {
            if (stream.used.test(block * 64 + k)) {
                stream.feed(base + 8 * k, 8, false);
            }
        }
    }
}

} // namespace

uint64_t TMEMHasher::hashTexture(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                 uint32_t tlut) {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const uint32_t limit = (rgba32 || tlut != 0) ? 2048 : 4096;
    TextureHashStream stream(tmem, limit, tlut != 0, tile.siz == 0);
    feedTexels(stream, tile, width, height, rgba32, limit - 1);
    if (tlut != 0) {
        feedPalette(stream, tile);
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
    stream.bytes(parameters, sizeof(parameters));
    return stream.digest();
}

uint64_t TMEMHasher::hashTMEM(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                              uint64_t frameId, uint16_t start, uint16_t length, uint16_t width, uint16_t height,
                              uint32_t tlut) {
    // A 4-bit palette 15 asks for 256 bytes from 3,968: the range stops at
    // TMEM's end, so the other palettes' hashes stay what packs name.
    const uint32_t first = std::min<uint32_t>(start, kTMEMSize);
    const uint32_t count = std::min<uint32_t>(length, kTMEMSize - first);
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    XXH3_64bits_update(&state, contents.tmem + first, count);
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
    const uint16_t start = fourBit ? uint16_t(2048 + uint32_t(tile.palette & 15) * 128) : 2048;
    const uint16_t length = fourBit ? 256 : 2048;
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
