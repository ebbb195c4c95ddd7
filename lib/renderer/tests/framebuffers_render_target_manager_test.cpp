// The render-target manager's keys, overrides and settings, and the
// framebuffer storage cache's entries, rebuilds and stale-hit messages on the
// test device.
#include <gtest/gtest.h>

#include <string>

#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target_manager.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

TEST(RenderTargetManager, KeysFindTheirOwnTargets) {
    RenderTargetManager manager;
    const RenderTargetKey key{0x100000, 320, 2, RenderTarget::kColor};
    RenderTarget* target = manager.get(key);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(manager.get(key), target);
    EXPECT_EQ(target->address, 0x100000u);
    EXPECT_EQ(target->kind, RenderTarget::kColor);
    // get only creates the record; a target stays empty until it is resized.
    EXPECT_TRUE(target->isEmpty());

    // Each field of the key tells targets apart.
    const RenderTargetKey others[] = {
        {0x100000, 640, 2, 1}, {0x100000, 320, 3, 1}, {0x100000, 320, 2, 2}, {0x200000, 320, 2, 1}};
    // Each key differs from the first in one field: width, siz, kind, then address. The bare 1 and
    // 2 are the colour and depth kinds.
    for (const RenderTargetKey& other : others) {
        EXPECT_NE(manager.get(other), target) << other.address << " " << other.width << " " << other.siz;
    }
    EXPECT_EQ(manager.get(others[2])->kind, RenderTarget::kDepth);
    // One target for the first key and four for the others; asking for a key again adds nothing.
    EXPECT_EQ(manager.targets.size(), 5u);
}

TEST(RenderTargetManager, OverridesLendATargetUntilRemoved) {
    RenderTargetManager manager;
    const RenderTargetKey key{0x100000, 320, 2, 1};
    // The manager only borrows this object, which lives on the test's stack, so a lent target has
    // to outlive its override or be removed from the manager first.
    RenderTarget lent(0x100000, RenderTarget::kColor, Multisampling{}, false);
    manager.setOverride(key, &lent);
    EXPECT_EQ(manager.get(key), &lent);
    // Passing true looks past the override and makes the manager's own target under the same key,
    // so both exist side by side.
    RenderTarget* own = manager.get(key, true);
    EXPECT_NE(own, &lent);
    EXPECT_EQ(manager.get(key, true), own);

    RenderTarget replacement(0x100000, RenderTarget::kColor, Multisampling{}, false);
    // Setting an override for a key that already has one replaces it, without a removal in
    // between.
    manager.setOverride(key, &replacement);
    EXPECT_EQ(manager.get(key), &replacement);

    // destroyAll keeps overrides; removing one finds the manager's own again.
    manager.destroyAll();
    // The pointer own is dangling from here on, as its target was destroyed with the rest.
    EXPECT_TRUE(manager.targets.empty());
    EXPECT_EQ(manager.get(key), &replacement);
    manager.removeOverride(key);
    // Removing an override that is already gone must do nothing.
    manager.removeOverride(key);
    EXPECT_NE(manager.get(key), &replacement);
    EXPECT_EQ(manager.targets.size(), 1u);
}

TEST(RenderTargetManager, SettingsReachOnlyTargetsMadeAfterwards) {
    RenderTargetManager manager;
    const RenderTargetKey key{0x100000, 320, 2, 1};
    RenderTarget* before = manager.get(key);
    Multisampling four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    manager.setUsesHDR(true);
    // The existing target keeps the settings it was made with, so a change of settings takes
    // effect for a key only once destroyAll has dropped its old target.
    EXPECT_FALSE(manager.get(key)->usesHDR);
    EXPECT_EQ(manager.get(key)->multisampling.sampleCount, 1u);
    EXPECT_EQ(manager.get(key), before);

    manager.destroyAll();
    RenderTarget* after = manager.get(key);
    EXPECT_TRUE(after->usesHDR);
    EXPECT_EQ(after->multisampling.sampleCount, 4u);
    // The HDR setting is handed to depth targets as well as colour ones.
    EXPECT_TRUE(manager.get({0x100000, 320, 2, 2})->usesHDR);
}

class FramebufferStorageCacheTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Storage Test", strata::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        // The worker was made from the device, so it goes before the base class tears the device
        // down.
        worker_.reset();
        VulkanTest::TearDown();
    }
    std::unique_ptr<RenderWorker> worker_;
};

// The colour and depth keys are fixed, so two pair keys differ in the discriminator alone.
FramebufferStorageKey pairKey(uint32_t discriminator) {
    return {{0x100000, 320, 2, 1}, {0x200000, 320, 2, 2}, discriminator};
}

TEST_F(FramebufferStorageCacheTest, EntriesAreKeptUntilATargetChanges) {
    RenderTarget color(0x100000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget depth(0x200000, RenderTarget::kDepth, Multisampling{}, false);
    color.resize(worker_.get(), 64, 32);
    depth.resize(worker_.get(), 64, 32);
    FramebufferStorageCache cache(device_.get());

    ::testing::internal::CaptureStderr();
    FramebufferStorage& first = cache.get(pairKey(0), &color, &depth);
    ASSERT_NE(first.framebuffer, nullptr);
    ASSERT_NE(first.readOnlyDepthFramebuffer, nullptr);
    // first and again are the same object, so comparing them could not reveal a rebuild. The raw
    // pointers saved here show whether the framebuffers inside were replaced.
    const strata::RenderFramebuffer* framebuffer = first.framebuffer.get();
    const strata::RenderFramebuffer* readOnly = first.readOnlyDepthFramebuffer.get();
    FramebufferStorage& again = cache.get(pairKey(0), &color, &depth);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(again.framebuffer.get(), framebuffer);
    EXPECT_EQ(again.readOnlyDepthFramebuffer.get(), readOnly);
    EXPECT_EQ(again.colorVersion, 1u);
    EXPECT_EQ(again.depthVersion, 1u);
    // Another discriminator is another entry.
    EXPECT_NE(&cache.get(pairKey(1), &color, &depth), &first);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The normal path: removeTarget after a resize, then a silent rebuild.
    for (RenderTarget* target : {&color, &depth}) {
        // A resize replaces the texture and raises the version from 1 to 2, leaving the entries
        // bound to the old one. removeTarget must follow before the next get, or that get takes
        // the stale path and prints its message. The references first and again are invalid once
        // the entries are dropped.
        target->resize(worker_.get(), 128, 32);
        cache.removeTarget(target);
    }
    EXPECT_TRUE(cache.storages.empty());
    ::testing::internal::CaptureStderr();
    FramebufferStorage& rebuilt = cache.get(pairKey(0), &color, &depth);
    EXPECT_EQ(rebuilt.colorVersion, 2u);
    EXPECT_EQ(rebuilt.depthVersion, 2u);
    EXPECT_EQ(rebuilt.framebuffer->getWidth(), 128u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    cache.clear();
    EXPECT_TRUE(cache.storages.empty());
}

TEST_F(FramebufferStorageCacheTest, StaleEntriesAreRebuiltAndTheFirstTwentyHitsSaySo) {
    RenderTarget color(0x100000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget other(0x100000, RenderTarget::kColor, Multisampling{}, false);
    color.resize(worker_.get(), 16, 16);
    other.resize(worker_.get(), 16, 16);
    FramebufferStorageCache cache(device_.get());
    const FramebufferStorageKey key{{0x100000, 16, 2, 1}, {}, 0};
    // Fills the entry with color at its first version, so the first pass of the loop already meets
    // a stale one.
    cache.get(key, &color, nullptr);

    // The counter belongs to the process: count from where it stands (0 when
    // the test runs alone, as under ctest).
    uint32_t hit = FramebufferStorageCache::staleHitCount();
    // The count must start below 20, or the loop would never see a printed message. Running on to
    // 25 then covers five silent hits, 21 to 25.
    ASSERT_LT(hit, 20u);
    bool otherTarget = false;
    while (hit < 25) {
        // Alternately another target under the key and a recreated one.
        ::testing::internal::CaptureStderr();
        if (otherTarget) {
            EXPECT_EQ(cache.get(key, &other, nullptr).colorTarget, &other);
        } else {
            // The width grows by one each time, 16 to 17 and so on, because the size has to change
            // for the texture to be recreated and the version to move on.
            color.resize(worker_.get(), color.width + 1, 16);
            FramebufferStorage& storage = cache.get(key, &color, nullptr);
            EXPECT_EQ(storage.colorTarget, &color);
            EXPECT_EQ(storage.colorVersion, color.version);
        }
        otherTarget = !otherTarget;
        const std::string printed = ::testing::internal::GetCapturedStderr();
        hit++;
        EXPECT_EQ(FramebufferStorageCache::staleHitCount(), hit);
        // The count goes on rising after the limit, and so do the rebuilds; only the message
        // stops, with hit 20 the last one printed.
        if (hit <= 20) {
            EXPECT_EQ(printed, "[brx][fbcache] STALE framebuffer storage detected - rebuilding (hit #" +
                                   std::to_string(hit) + ")\n");
        } else {
            EXPECT_EQ(printed, "") << "hit " << hit;
        }
    }
    EXPECT_NE(cache.get(key, &color, nullptr).framebuffer, nullptr);
}

TEST_F(FramebufferStorageCacheTest, ReadOnlyDepthOnlyWithADepthTexture) {
    RenderTarget color(0x100000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget depth(0x200000, RenderTarget::kDepth, Multisampling{}, false);
    // Never resized in this test, so it stays without a texture while still being passed as a
    // depth target.
    RenderTarget emptyDepth(0x300000, RenderTarget::kDepth, Multisampling{}, false);
    color.resize(worker_.get(), 32, 32);
    depth.resize(worker_.get(), 32, 32);
    FramebufferStorageCache cache(device_.get());

    FramebufferStorage& depthOnly = cache.get({{}, {0x200000, 32, 2, 2}, 0}, nullptr, &depth);
    EXPECT_NE(depthOnly.framebuffer, nullptr);
    EXPECT_NE(depthOnly.readOnlyDepthFramebuffer, nullptr);
    // Version 0 stands for an absent target; a target that has been resized once is at 1.
    EXPECT_EQ(depthOnly.colorVersion, 0u);
    FramebufferStorage& colorOnly = cache.get({{0x100000, 32, 2, 1}, {}, 0}, &color, nullptr);
    EXPECT_NE(colorOnly.framebuffer, nullptr);
    EXPECT_EQ(colorOnly.readOnlyDepthFramebuffer, nullptr);
    // A depth target not yet grown has no texture to attach.
    FramebufferStorage& notGrown = cache.get({{0x100000, 32, 2, 1}, {0x300000, 32, 2, 2}, 0}, &color, &emptyDepth);
    // The entry is still usable: it is built with the colour target alone, as if no depth target
    // had been given.
    EXPECT_NE(notGrown.framebuffer, nullptr);
    EXPECT_EQ(notGrown.readOnlyDepthFramebuffer, nullptr);

    // removeTarget drops exactly the entries that bind the target.
    cache.removeTarget(&depth);
    // Of the three entries only depthOnly binds depth. The other two remain, one without a depth
    // target and one with emptyDepth.
    EXPECT_EQ(cache.storages.size(), 2u);
    // colorOnly holds a null depth target, so a plain pointer comparison would match it here. Null
    // must drop nothing.
    cache.removeTarget(nullptr);
    EXPECT_EQ(cache.storages.size(), 2u);
    // Both remaining entries bind color, so this one call empties the cache, including the entry
    // that also names emptyDepth.
    cache.removeTarget(&color);
    EXPECT_TRUE(cache.storages.empty());
}

} // namespace
} // namespace Glint::test
