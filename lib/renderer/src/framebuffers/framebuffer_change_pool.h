// The textures RDRAM framebuffer contents are decoded into before they are
// drawn into render targets. Pooled by kind and by size rounded up to 32
// texels, reused across frames and marked free once per frame by the owner.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "shaders/descriptor_sets.h"
#include "strata/render_interface.h"

namespace Glint {

struct RenderWorker;

struct FramebufferChange {
    uint64_t id = 0;
    uint32_t kind = 0; // 0 colour data, 1 depth data
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<strata::RenderTexture> valueTexture;
    // Per texel whether the change wrote it.
    std::unique_ptr<strata::RenderTexture> booleanTexture;
    // Both read by the change draw in the shader-read layout, and written by
    // the decode passes in the general layout. Declared after the textures,
    // so they are released first.
    std::unique_ptr<FbChangesDrawDescriptorSet> drawSet;
    std::unique_ptr<FbChangesOutputDescriptorSet> computeSet;
    bool inUse = false;
};

class FramebufferChangePool {
public:
    // Each side raised to a multiple of 32 (0 stays 0).
    static uint32_t roundedSize(uint32_t size) { return size == 0 ? 0 : ((size - 1) & ~31u) + 32; }

    // A free entry of the kind at the rounded size, marked in use, or a new
    // one with the next id.
    FramebufferChange& use(RenderWorker* worker, bool depth, uint32_t width, uint32_t height, bool usesHDR);
    FramebufferChange* find(uint64_t id);
    // An id not handed out changes nothing.
    void release(uint64_t id);
    void reset();

    size_t size() const { return changes.size(); }

private:
    uint64_t nextId = 1;
    std::map<uint64_t, FramebufferChange> changes;
};

} // namespace Glint
