// Sizes of render targets at a resolution scale, their formats and the key a
// render target is found by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "strata/render_records.h"
#include "utilities/key_hash_bucket.h"

namespace Glint {

struct ScaledSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t misalignX = 0;
};

struct ResolutionScale {
    float x = 1.0f;
    float y = 1.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Target size of a w x h framebuffer at scale, each side in [1, 16384], and
// the horizontal misalignment against square pixels at the vertical scale.
ScaledSize computeScaledSize(uint32_t width, uint32_t height, const ResolutionScale& scale);

// The scale with x adjusted so that the scaled width is even.
ResolutionScale fixResolutionScale(uint32_t width, const ResolutionScale& scale);

inline strata::RenderFormat colorBufferFormat(bool usesHDR) {
    return usesHDR ? strata::RenderFormat::R16G16B16A16_UNORM : strata::RenderFormat::R8G8B8A8_UNORM;
}
inline strata::RenderFormat depthBufferFormat() {
    return strata::RenderFormat::D32_FLOAT;
}

// 16 bytes, hashed whole; the hash alone stands for the key.
struct RenderTargetKey {
    uint32_t address = 0;
    uint32_t width = 0;
    uint32_t siz = 0;
    uint32_t kind = 0; // 1 colour, 2 depth

    bool isNull() const { return width == 0 || kind == 0; }
    uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

} // namespace Glint
