/*
 * Finds or builds the framebuffer objects for a pair of targets, in a map indexed by the hash of
 * the key's bytes. A lookup compares the targets' pointers and version numbers with those stored
 * in the entry, and only a full match returns it unchanged. Otherwise build records the new pair
 * and creates the objects anew. The check relies on RenderTarget raising its version whenever it
 * creates its texture again. Dropping a target's entries beforehand avoids the stale path and its
 * message.
 */
#include "framebuffers/framebuffer_storage_cache.h"

#include <atomic>
#include <cstdio>

#include <xxhash.h>

namespace Glint {

namespace {

// Shared by both caches and never reset; it only numbers the messages.
std::atomic<uint32_t> staleHits{0};
constexpr uint32_t kReportedStaleHits = 20;

// An absent target counts as version 0, so an entry built without a depth target still matches a
// later call without one.
uint64_t versionOf(const RenderTarget* target) {
    return target != nullptr ? target->version : 0;
}

std::unique_ptr<strata::RenderFramebuffer> createFramebuffer(strata::RenderDevice* device,
                                                             const strata::RenderTexture* color,
                                                             const strata::RenderTexture* depth, bool readOnlyDepth) {
    const strata::RenderTexture* colors[] = {color};
    strata::RenderFramebufferDesc desc;
    desc.colorAttachments = color != nullptr ? colors : nullptr;
    desc.colorAttachmentsCount = color != nullptr ? 1 : 0;
    desc.depthAttachment = depth;
    desc.depthAttachmentReadOnly = readOnlyDepth;
    return device->createFramebuffer(desc);
}

} // namespace

uint64_t FramebufferStorageKey::hash() const {
    // Hashes the raw bytes, so the key must hold no padding; the size assertion in the header
    // guards that when a field is added.
    return XXH3_64bits(this, sizeof(*this));
}

uint32_t FramebufferStorageCache::staleHitCount() {
    return staleHits.load();
}

FramebufferStorage& FramebufferStorageCache::get(const FramebufferStorageKey& key, RenderTarget* colorTarget,
                                                 RenderTarget* depthTarget) {
    FramebufferStorage& storage = storages[key.hash()];
    // Two null targets mean an entry just inserted by the lookup, or one built with no targets.
    // Both go straight to build and do not count as stale.
    if (storage.colorTarget != nullptr || storage.depthTarget != nullptr) {
        const bool sameTargets = colorTarget == storage.colorTarget && depthTarget == storage.depthTarget;
        if (sameTargets && versionOf(colorTarget) == storage.colorVersion &&
            versionOf(depthTarget) == storage.depthVersion) {
            return storage;
        }
        const uint32_t hit = ++staleHits;
        if (hit <= kReportedStaleHits) {
            std::fprintf(stderr, "[brx][fbcache] STALE framebuffer storage detected - rebuilding (hit #%d)\n",
                         static_cast<int>(hit));
        }
    }
    build(storage, key, colorTarget, depthTarget);
    return storage;
}

void FramebufferStorageCache::build(FramebufferStorage& storage, const FramebufferStorageKey& key,
                                    RenderTarget* colorTarget, RenderTarget* depthTarget) {
    // Both objects go first: if the new pair has no depth texture, no read-only object of the old
    // pair may stay behind.
    storage.readOnlyDepthFramebuffer.reset();
    storage.framebuffer.reset();
    storage.key = key;
    storage.colorTarget = colorTarget;
    storage.depthTarget = depthTarget;
    storage.colorVersion = versionOf(colorTarget);
    storage.depthVersion = versionOf(depthTarget);
    const strata::RenderTexture* color = colorTarget != nullptr ? colorTarget->texture.get() : nullptr;
    const strata::RenderTexture* depth = depthTarget != nullptr ? depthTarget->texture.get() : nullptr;
    // A framebuffer object needs at least one attachment.
    if (color != nullptr || depth != nullptr) {
        storage.framebuffer = createFramebuffer(device, color, depth, false);
    }
    if (depth != nullptr) {
        storage.readOnlyDepthFramebuffer = createFramebuffer(device, color, depth, true);
    }
}

void FramebufferStorageCache::removeTarget(const RenderTarget* target) {
    if (target == nullptr) {
        return;
    }
    // The hash does not reveal which targets it was made from, so the whole map is walked.
    // References that get returned for the erased entries end here; those to other entries stay
    // valid.
    std::erase_if(storages, [target](const auto& entry) {
        return entry.second.colorTarget == target || entry.second.depthTarget == target;
    });
}

} // namespace Glint
