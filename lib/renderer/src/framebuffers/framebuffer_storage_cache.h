// The framebuffer objects that bind a colour target and a depth target
// together for drawing, one per combination. An entry whose targets were
// replaced or recreated since it was built is rebuilt on its next use (with a
// message for the first 20 such hits of the process); the normal path is the
// caller's removeTarget after every resize. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "framebuffers/render_target.h"
#include "framebuffers/render_target_sizing.h"
#include "strata/render_interface.h"

namespace Glint {

// 36 bytes, hashed whole; an absent target's key is all zero.
struct FramebufferStorageKey {
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    uint32_t discriminator = 0; // chosen by the caller

    uint64_t hash() const;
};
static_assert(sizeof(FramebufferStorageKey) == 36);

struct FramebufferStorage {
    FramebufferStorageKey key;
    // Not owned; either may be null.
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    std::unique_ptr<strata::RenderFramebuffer> framebuffer;
    // The same attachments with the depth read-only; only with a depth texture.
    std::unique_ptr<strata::RenderFramebuffer> readOnlyDepthFramebuffer;
    // The targets' versions when the entry was built, 0 for an absent target.
    uint64_t colorVersion = 0;
    uint64_t depthVersion = 0;
};

class FramebufferStorageCache {
public:
    explicit FramebufferStorageCache(strata::RenderDevice* device) : device(device) {}

    // The key's storage, built when new and rebuilt when stale.
    FramebufferStorage& get(const FramebufferStorageKey& key, RenderTarget* colorTarget, RenderTarget* depthTarget);
    void clear() { storages.clear(); }
    // Every storage that binds target.
    void removeTarget(const RenderTarget* target);

    // Stale hits of every cache so far; the message names the new count.
    static uint32_t staleHitCount();

    strata::RenderDevice* device;
    std::unordered_map<uint64_t, FramebufferStorage, KeyHashBucket> storages;

private:
    void build(FramebufferStorage& storage, const FramebufferStorageKey& key, RenderTarget* colorTarget,
               RenderTarget* depthTarget);
};

} // namespace Glint
