// Texture hashes of what TMEM held when a draw call was drawn, and the upload
// queued the first time a hash is met. While a dump folder is set, each
// texture's TMEM, its RDRAM sources and JSON descriptions of its tile and
// loads are written there once. Used only on the thread of the full sync.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "textures/texture_upload.h"
#include "workload/draw_records.h"

namespace Glint {

inline constexpr uint32_t kTMEMSize = 4096;
inline constexpr uint32_t kTMEMWords = 512;
inline constexpr uint32_t kTextureHashVersion = 5;

// What the hasher reads of the RDP model and RDRAM.
struct TMEMContents {
    const uint8_t* tmem = nullptr;                      // kTMEMSize bytes
    const LoadOperation* loadOperationByTmem = nullptr; // the last load of each 64-bit word
    const uint8_t* rdram = nullptr;
    uint64_t rdramSize = 0;
};

// The dump's name for a TLUT mode.
enum class TLUTType : uint32_t { None = 0, RGBA16 = 1, IA16 = 2 };

nlohmann::json tileToJson(const TileDescriptor& tile);
nlohmann::json textureImageToJson(const ImageRecord& image);
nlohmann::json loadTypeToJson(LoadType type);
nlohmann::json tlutTypeToJson(TLUTType type);

class TMEMHasher {
public:
    // The version-5 texture hash of the tile's texels and the palette
    // entries they use.
    static uint64_t hashTexture(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                uint32_t tlut);
    // The texture hash in any version packs name, 0 to 5 (hash_versions.cpp).
    static uint64_t hashVersioned(const uint8_t* tmem, const TileDescriptor& tile, uint16_t width, uint16_t height,
                                  uint32_t tlut, uint32_t version);

    // A raw range of TMEM with its start and length; a new hash queues all of
    // TMEM undecoded. A range past TMEM's end is cut at it.
    uint64_t hashTMEM(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                      uint64_t frameId, uint16_t start, uint16_t length, uint16_t width, uint16_t height,
                      uint32_t tlut);
    // The tile's texture hash; a new hash queues all of TMEM for decoding.
    uint64_t hashAndQueue(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                          uint64_t frameId, uint16_t width, uint16_t height, uint32_t tlut);
    // The palette alone of a framebuffer tile read through a TLUT.
    uint64_t hashPalette(const TMEMContents& contents, const TileDescriptor& tile, TextureUploadQueue& cache,
                         uint64_t frameId);
    // A hash the tile already carries: an upload without bytes, once.
    void queueUploadForHash(TextureUploadQueue& cache, uint64_t frameId, uint16_t width, uint16_t height,
                            uint64_t hash);
    // Evicted textures are uploaded again the next time they are met.
    void forgetHashes(const std::vector<uint64_t>& hashes);
    // Writes the texture's dump files once per hash. A file that cannot be
    // written takes back those already written; each folder that cannot be
    // written to is named once.
    void dumpTexture(uint64_t hash, const TMEMContents& contents, const TileDescriptor& tile, uint16_t width,
                     uint16_t height, uint32_t tlut);

    std::set<uint64_t> queuedHashes;
    std::set<uint64_t> dumpedHashes;
    std::filesystem::path dumpFolder; // dumping is on while it is not empty

private:
    struct HashFeed;
    // Feeds one range of TMEM, wrapping inside the feed's limit.
    static void hashRange(HashFeed& feed, uint32_t start, uint32_t base, uint32_t length, bool oddRow);
    static void hashTexels(HashFeed& feed, const TileDescriptor& tile, uint16_t width, uint16_t height);
    static void hashPaletteEntries(HashFeed& feed, const TileDescriptor& tile);

    void dumpIfOn(uint64_t hash, const TMEMContents& contents, const TileDescriptor& tile, uint16_t width,
                  uint16_t height, uint32_t tlut);

    std::filesystem::path unwritableFolder;
};

} // namespace Glint
