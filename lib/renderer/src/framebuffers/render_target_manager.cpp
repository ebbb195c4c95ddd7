/*
 * Finds targets by the hash of their key, looking at overrides first, and makes a missing target
 * on the spot. Overrides live in a map of their own, so lending a target leaves the key's own one
 * in place underneath.
 */
#include "framebuffers/render_target_manager.h"

namespace Glint {

RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverrides) {
    const uint64_t hash = key.hash();
    if (!ignoreOverrides) {
        const auto found = overrides.find(hash);
        if (found != overrides.end()) {
            return found->second;
        }
    }
    std::unique_ptr<RenderTarget>& target = targets[hash];
    if (target == nullptr) {
        target = std::make_unique<RenderTarget>(key.address, key.kind, multisampling, usesHDR);
    }
    return target.get();
}

void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    overrides[key.hash()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) {
    overrides.erase(key.hash());
}

} // namespace Glint
