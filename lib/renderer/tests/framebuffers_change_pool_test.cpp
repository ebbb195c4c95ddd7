// The change-texture pool on the test device: sizes rounded to 32 texels,
// entries kept per kind and size, handed out again after a reset or release.
#include <gtest/gtest.h>

#include "framebuffers/framebuffer_change_pool.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

TEST(FramebufferChangePoolSizes, RoundUpToMultiplesOf32) {
    const uint32_t cases[][2] = {{0, 0}, {1, 32}, {32, 32}, {33, 64}, {240, 256}, {320, 320}};
    for (const auto& c : cases) {
        EXPECT_EQ(FramebufferChangePool::roundedSize(c[0]), c[1]) << c[0];
    }
}

class FramebufferChangePoolTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Pool Test", strata::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        worker_.reset();
        VulkanTest::TearDown();
    }
    std::unique_ptr<RenderWorker> worker_;
};

TEST_F(FramebufferChangePoolTest, UseReleaseAndResetReuseEntriesOfTheirKindAndSize) {
    FramebufferChangePool pool;
    EXPECT_EQ(pool.find(1), nullptr);
    FramebufferChange& first = pool.use(worker_.get(), false, 320, 240, false);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(first.kind, 0u);
    EXPECT_EQ(first.width, 320u);
    EXPECT_EQ(first.height, 256u);
    EXPECT_TRUE(first.inUse);
    ASSERT_NE(first.valueTexture, nullptr);
    ASSERT_NE(first.booleanTexture, nullptr);
    ASSERT_NE(first.drawSet, nullptr);
    ASSERT_NE(first.computeSet, nullptr);

    // In use: a second request of the same class makes a second entry; a
    // depth request never takes a colour entry.
    EXPECT_EQ(pool.use(worker_.get(), false, 300, 250, false).id, 2u);
    FramebufferChange& depth = pool.use(worker_.get(), true, 320, 240, false);
    EXPECT_EQ(depth.id, 3u);
    EXPECT_EQ(depth.kind, 1u);
    EXPECT_EQ(pool.size(), 3u);

    pool.release(99);
    EXPECT_TRUE(first.inUse);
    pool.release(2);
    EXPECT_EQ(pool.use(worker_.get(), false, 320, 240, false).id, 2u);

    pool.reset();
    EXPECT_FALSE(first.inUse);
    EXPECT_FALSE(depth.inUse);
    EXPECT_EQ(&pool.use(worker_.get(), false, 320, 240, false), &first);
    EXPECT_EQ(&pool.use(worker_.get(), true, 319, 225, false), &depth);
    EXPECT_EQ(pool.find(3), &depth);
    // A size class not seen before adds an entry; nothing is ever removed.
    EXPECT_EQ(pool.use(worker_.get(), false, 13, 8, false).id, 4u);
    EXPECT_EQ(pool.size(), 4u);
}

} // namespace
} // namespace Glint::test
