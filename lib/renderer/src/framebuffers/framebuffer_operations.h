// The framebuffer work the display-list side decides on and the drawing side
// runs: tile copies (a framebuffer rectangle copied into a texture of its
// own, sampled later by the framebuffer renderer) and their
// reinterpretations under another pixel size or format. The passes that run
// the operations are members of FramebufferManager; this header holds the
// records they share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shaders/descriptor_sets.h"
#include "shaders/shader_records.h"
#include "strata/render_interface.h"
#include "workload/draw_records.h"

namespace Glint {

class RenderTarget;

FramebufferOperation makeTileCopyOperation(uint64_t tileCopyId, const FramebufferTile& tile);
FramebufferOperation makeReinterpretOperation(uint64_t sourceId, uint8_t sourceSiz, uint8_t sourceFmt,
                                              uint64_t destinationId, uint8_t destinationSiz, uint8_t destinationFmt,
                                              uint8_t scaleULS, uint8_t scaleULT, const uint32_t texelShift[2],
                                              const uint32_t texelMask[2], uint64_t tlutHash, uint32_t tlutFormat);

// Tile-copy sides in render-target pixels, and the texture steps they are
// rounded up to so that small size changes reuse the texture.
inline constexpr uint32_t kTileCopyMaxSide = 16384;
inline constexpr uint32_t kTileCopyTextureStep = 32;

struct TileCopy {
    uint64_t id = 0;
    // Declared before the texture, so it is released first.
    std::unique_ptr<strata::RenderFramebuffer> framebuffer;
    std::unique_ptr<strata::RenderTexture> texture;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    uint32_t address = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t generation = 0;
    uint8_t scaleULS = 1;
    uint8_t scaleULT = 1;
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t ditherOffset[2] = {0, 0};
    uint32_t ditherPattern = 0;
    float sampleScale = 1.0f;
    bool colourTargetGrown = false;
    bool depthTargetGrown = false;
    // Created by the pre-pass, not yet initialised on the GPU.
    bool newTexture = false;
    // The operation that makes this copy must not run.
    bool skip = false;
};

// One queued tile-copy draw of the GPU pass.
struct TileCopyDraw {
    strata::RenderTexture* source = nullptr;
    strata::RenderTexture* destination = nullptr;
    strata::RenderFramebuffer* framebuffer = nullptr;
    TextureCopyDescriptorSet* descriptorSet = nullptr;
    TextureCopyCB constants = {};
};

// One queued reinterpretation dispatch of the GPU pass.
struct ReinterpretDispatch {
    strata::RenderTexture* source = nullptr;
    strata::RenderTexture* destination = nullptr;
    FbReinterpretCB constants = {};
    FbReinterpretDescriptorSet* descriptorSet = nullptr;
};

// A reinterpretation's descriptor set, with the palette texture its TLUT
// slot was last given (null until bound).
struct ReinterpretSet {
    std::unique_ptr<FbReinterpretDescriptorSet> set;
    const strata::RenderTexture* tlut = nullptr;
};

// The GPU pass's lists, one set per thread: emptied at every pass, never
// shrunk, so that a pass allocates nothing once they have grown. They keep
// the last pass's records until the next one on the same thread.
struct FramebufferOperationScratch {
    std::vector<TileCopyDraw> tileCopyDraws;
    std::vector<RenderTarget*> tileCopySources;
    std::vector<ReinterpretDispatch> reinterpretations;
    std::vector<strata::RenderTexture*> newTextures;
    std::vector<strata::RenderTextureBarrier> barriers;

    void clear();
};

FramebufferOperationScratch& framebufferOperationScratch();

} // namespace Glint
