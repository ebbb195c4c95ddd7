// What the framebuffer renderer reads of the texture cache: the per-slot
// tables it copies once per workload under the texture-map mutex, and the
// answer of one lookup by texture hash.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "strata/render_interface.h"

namespace Glint {

// The texture cache's tables as the renderer copies them per workload.
struct TextureCacheTables {
    struct Entry {
        strata::RenderTexture* texture = nullptr;
        strata::RenderTexture* alternative = nullptr; // bound when texture is absent
        strata::RenderTexture* replacement = nullptr;
    };
    std::vector<uint32_t> versions; // per texture index
    std::vector<Entry> textures;
    std::vector<uint32_t> freeIndices;
    uint32_t setVersion = 0; // moves whenever an entry changes
    bool useReplacements = false;
};

// What the texture cache answers for a tile's hash.
struct TextureUse {
    uint32_t textureIndex = 0;
    float tcScale[2] = {1.0f, 1.0f};
    float dimensions[3] = {1.0f, 1.0f, 1.0f};
    bool hasMipmaps = false;
    bool flag4 = false; // GPUTile flags bit 4: the slot has a replacement
    bool flag5 = false; // GPUTile flags bit 5: the replacement shifts by half a texel
};
using TextureUseFunction = std::function<TextureUse(uint64_t hash, uint64_t workloadId)>;

} // namespace Glint
