// The render targets of one side of the renderer (the display-list side or
// the workload and present threads), found by framebuffer address, width,
// pixel size and kind, so that a framebuffer drawn at another width or pixel
// size gets a target of its own. New targets take the current multisampling
// and HDR settings; existing ones keep theirs until destroyAll. An override
// lends a caller's target to a key for a while. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "framebuffers/render_target.h"
#include "framebuffers/render_target_sizing.h"
#include "shaders/multisampling.h"

namespace Glint {

class RenderTargetManager {
public:
    // The override for the key unless ignoreOverrides, else the key's own
    // target, made empty when missing. Never null.
    RenderTarget* get(const RenderTargetKey& key, bool ignoreOverrides = false);
    // Not owned: the caller removes the override before destroying target.
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    // For targets made afterwards.
    void setMultisampling(const Multisampling& value) { multisampling = value; }
    void setUsesHDR(bool value) { usesHDR = value; }
    // Every owned target; overrides stay.
    void destroyAll() { targets.clear(); }

    // The key's hash alone stands for the key.
    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>, KeyHashBucket> targets;
    std::unordered_map<uint64_t, RenderTarget*, KeyHashBucket> overrides;
    Multisampling multisampling;
    bool usesHDR = false;
};

} // namespace Glint
