// Framebuffer operations run by a manager on the test device: change draws
// into targets, tile copies read back against their source, the sizes of
// tile-copy textures, reinterpretation sizes and descriptor sets, and the
// palette slot with a texture cache that finds or misses.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_operations.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target_manager.h"
#include "framebuffers_framebuffer_fixture.h"
#include "textures/texture_cache.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using strata::RenderFormat;

constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 16;

FramebufferTile tileOf(uint32_t address, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    FramebufferTile tile;
    tile.address = address;
    tile.left = left;
    tile.top = top;
    tile.right = right;
    tile.bottom = bottom;
    return tile;
}

FramebufferOperation reinterpretOf(uint64_t source, uint8_t sourceSiz, uint64_t destination, uint8_t destinationSiz,
                                   uint64_t tlutHash = 0, uint32_t tlutFormat = 0) {
    const uint32_t shift[2] = {0, 0};
    const uint32_t mask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    return makeReinterpretOperation(source, sourceSiz, 0, destination, destinationSiz, 0, 1, 1, shift, mask, tlutHash,
                                    tlutFormat);
}

class FramebufferOperationsTest : public FramebufferTest {
protected:
    void SetUp() override {
        FramebufferTest::SetUp();
        manager_ = std::make_unique<FramebufferManager>();
        targets_ = std::make_unique<RenderTargetManager>();
    }
    void TearDown() override {
        if (worker_ != nullptr) {
            flush();
        }
        manager_.reset();
        targets_.reset();
        FramebufferTest::TearDown();
    }

    // A 32 x 16 RGBA32 framebuffer last drawn as colour, its cleared target
    // at scale 1, and RDRAM holding its pixels.
    Framebuffer& drawnFramebuffer(uint32_t address) {
        Framebuffer& fb = manager_->get(address, 3, kWidth, kHeight);
        fb.lastWriteKind = Framebuffer::kWriteColor;
        fb.lastWriteFormat = 0;
        Image image{3, 0, kWidth, kHeight, address};
        writeImage(rdram_, image, image.pixels(5));
        RenderTarget* target = colour(fb);
        target->resize(worker_.get(), kWidth, kHeight);
        target->clearColorTarget(worker_.get());
        // A pre-pass that grows the target must not destroy it under the
        // open clear.
        flush();
        return fb;
    }
    RenderTarget* colour(const Framebuffer& fb) {
        return targets_->get(RenderTargetKey{fb.addressStart, fb.width, fb.siz, RenderTarget::kColor});
    }
    // The framebuffer's RDRAM as a change operation.
    std::vector<FramebufferOperation> changesOf(Framebuffer& fb) {
        std::vector<FramebufferOperation> operations;
        std::vector<uint32_t> discards;
        Framebuffer* list[] = {&fb};
        FramebufferManager::uploadRAM(worker_.get(), list, 1, pool(), rdram_.data(), false, operations, discards,
                                      library_.get());
        EXPECT_EQ(operations.size(), 1u);
        return operations;
    }
    void run(const std::vector<FramebufferOperation>& operations, ResolutionScale scale = {},
             TextureCache* cache = nullptr) {
        std::vector<RenderTarget*> resized;
        manager_->runOperations(worker_.get(), pool(), snapshot_, library_.get(), cache, operations, *targets_, scale,
                                0, 1, resized);
    }
    std::vector<uint8_t> pixels(strata::RenderTexture* texture, uint32_t width, uint32_t height) {
        return readTexture<uint8_t>(*texture, RenderFormat::R8G8B8A8_UNORM, width, height);
    }

    std::unique_ptr<FramebufferManager> manager_;
    std::unique_ptr<RenderTargetManager> targets_;
    RAMSnapshot snapshot_;
};

// RGBA32 RDRAM bytes land unchanged in an 8-bit target; a framebuffer
// never drawn (no last write) keeps its target as it was.
TEST_F(FramebufferOperationsTest, WriteChangesDrawsRDRAMIntoTheTargetOfTheLastWrite) {
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "never drawn");
        Framebuffer& fb = drawnFramebuffer(drawn ? 0x1000 : 0x8000);
        const std::vector<FramebufferOperation> operations = changesOf(fb);
        if (!drawn) {
            fb.lastWriteKind = Framebuffer::kWriteNone;
        }
        run(operations);
        const std::vector<uint8_t> actual = pixels(colour(fb)->texture.get(), kWidth, kHeight);
        const std::vector<uint8_t> source = Image{3, 0, kWidth, kHeight, fb.addressStart}.pixels(5);
        for (uint32_t i = 0; i < kWidth * kHeight; i++) {
            const uint8_t cleared[4] = {0, 0, 0, 255};
            const uint8_t* expected = drawn ? &source[i * 4] : cleared;
            ASSERT_EQ(std::memcmp(&actual[i * 4], expected, 4), 0) << "pixel " << i;
        }
    }
}

// The copy runs after the change draw of the same list, so it holds the
// RDRAM pixels of its area.
TEST_F(FramebufferOperationsTest, TileCopyHoldsTheSourcePixelsOfItsArea) {
    Framebuffer& fb = drawnFramebuffer(0x1000);
    std::vector<FramebufferOperation> operations = changesOf(fb);
    operations.push_back(makeTileCopyOperation(7, tileOf(0x1000, 5, 3, 18, 12)));
    run(operations);
    const TileCopy& tc = manager_->tileCopies.at(7);
    ASSERT_EQ(tc.width, 13u);
    ASSERT_EQ(tc.height, 9u);
    const std::vector<uint8_t> copy = pixels(tc.texture.get(), tc.textureWidth, tc.textureHeight);
    const std::vector<uint8_t> source = pixels(colour(fb)->texture.get(), kWidth, kHeight);
    for (uint32_t y = 0; y < tc.height; y++) {
        for (uint32_t x = 0; x < tc.width; x++) {
            const uint8_t* c = &copy[(y * tc.textureWidth + x) * 4];
            const uint8_t* s = &source[((y + 3) * kWidth + x + 5) * 4];
            ASSERT_EQ(std::memcmp(c, s, 4), 0) << "copy pixel " << x << "," << y;
        }
    }
    // The source area holds RDRAM, not the cleared target.
    const std::vector<uint8_t> ram = Image{3, 0, kWidth, kHeight, 0x1000}.pixels(5);
    EXPECT_EQ(std::memcmp(&source[(3 * kWidth + 5) * 4], &ram[(3 * kWidth + 5) * 4], 4), 0);
}

// Textures grow in steps of 32 and are reused while large enough; a new one
// is initialised in the pass that made it. (A freed texture's address may be
// handed out again, so newness is read from the pass's initialisations.)
TEST_F(FramebufferOperationsTest, TileCopyTexturesGrowInStepsOf32) {
    drawnFramebuffer(0x1000);
    struct Case {
        uint32_t width, height, textureWidth, textureHeight;
        bool newTexture;
    };
    const Case cases[] = {{33, 20, 64, 32, true}, {40, 30, 64, 32, false}, {70, 20, 96, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        run({makeTileCopyOperation(3, tileOf(0x1000, 0, 0, c.width, c.height))});
        const TileCopy& tc = manager_->tileCopies.at(3);
        EXPECT_EQ(tc.textureWidth, c.textureWidth);
        EXPECT_EQ(tc.textureHeight, c.textureHeight);
        EXPECT_NE(tc.framebuffer, nullptr);
        const std::vector<strata::RenderTexture*>& initialised = framebufferOperationScratch().newTextures;
        EXPECT_EQ(initialised.size(), c.newTexture ? 1u : 0u);
        if (c.newTexture && !initialised.empty()) {
            EXPECT_EQ(initialised[0], tc.texture.get());
        }
        EXPECT_FALSE(tc.newTexture);
        flush();
    }
}

// Areas in target pixels at the resolution scale, clamped; an area starting
// beyond the right edge draws nothing across.
TEST_F(FramebufferOperationsTest, TileCopyAreasFollowTheScaleAndTheTargetEdge) {
    struct Case {
        const char* name;
        float scale;
        FramebufferTile tile;
        uint32_t left, width, height;
        float uvScaleX;
    };
    const Case cases[] = {
        {"scale 1.5", 1.5f, tileOf(0x1000, 11, 0, 22, 4), 17, 17, 6, 17.0f},
        {"past the right edge", 1.0f, tileOf(0x1000, 50, 0, 60, 4), 50, 10, 4, 0.0f},
        {"inverted", 1.0f, tileOf(0x1000, 9, 5, 3, 2), 9, 1, 1, 1.0f},
        // The scale-1.5 case grew the target to 48 pixels.
        {"huge", 1.0f, tileOf(0x1000, 0, 0, 0xFFFFFFFFu, 2), 0, 16384, 2, 48.0f},
    };
    drawnFramebuffer(0x1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({makeTileCopyOperation(9, c.tile)}, {c.scale, c.scale});
        const TileCopy& tc = manager_->tileCopies.at(9);
        EXPECT_EQ(tc.left, c.left);
        EXPECT_EQ(tc.width, c.width);
        EXPECT_EQ(tc.height, c.height);
        const std::vector<TileCopyDraw>& draws = framebufferOperationScratch().tileCopyDraws;
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].constants.uvScale[0], c.uvScaleX);
        EXPECT_EQ(draws[0].constants.uvScroll[0], float(c.left));
        flush();
    }
}

// A copy of a framebuffer the manager does not hold is skipped, and so is
// every reinterpretation of it.
TEST_F(FramebufferOperationsTest, CopiesOfUnknownFramebuffersAreSkipped) {
    run({makeTileCopyOperation(1, tileOf(0x4000, 0, 0, 8, 8)), reinterpretOf(1, 2, 2, 1)});
    EXPECT_TRUE(manager_->tileCopies.at(1).skip);
    EXPECT_EQ(manager_->tileCopies.count(2), 0u);
    EXPECT_TRUE(framebufferOperationScratch().tileCopyDraws.empty());
    EXPECT_TRUE(framebufferOperationScratch().reinterpretations.empty());
}

TEST_F(FramebufferOperationsTest, ReinterpretationsScaleTheWidthBySizeAndReuseSetsByIndex) {
    drawnFramebuffer(0x1000);
    const FramebufferOperation copy = makeTileCopyOperation(1, tileOf(0x1000, 0, 0, 64, 8));
    run({copy, reinterpretOf(1, 2, 2, 1), reinterpretOf(1, 2, 3, 3)});
    const TileCopy& eight = manager_->tileCopies.at(2);
    const TileCopy& thirtyTwo = manager_->tileCopies.at(3);
    EXPECT_EQ(eight.width, 128u);
    EXPECT_EQ(eight.sampleScale, 0.5f);
    EXPECT_EQ(thirtyTwo.width, 32u);
    EXPECT_EQ(thirtyTwo.sampleScale, 2.0f);
    EXPECT_EQ(thirtyTwo.height, 8u);
    EXPECT_EQ(thirtyTwo.framebuffer, nullptr);
    const std::vector<ReinterpretDispatch>& dispatches = framebufferOperationScratch().reinterpretations;
    ASSERT_EQ(dispatches.size(), 2u);
    ASSERT_EQ(manager_->reinterpretDescriptorSets.size(), 2u);
    EXPECT_EQ(dispatches[0].descriptorSet, manager_->reinterpretDescriptorSets[0].set.get());
    EXPECT_EQ(dispatches[1].descriptorSet, manager_->reinterpretDescriptorSets[1].set.get());
    EXPECT_EQ(dispatches[0].constants.resolution[0], 128u);
    EXPECT_EQ(dispatches[1].source, manager_->tileCopies.at(1).texture.get());
    flush();

    // The next workload starts again at set 0.
    run({copy, reinterpretOf(1, 2, 2, 1)});
    ASSERT_EQ(framebufferOperationScratch().reinterpretations.size(), 1u);
    EXPECT_EQ(framebufferOperationScratch().reinterpretations[0].descriptorSet,
              manager_->reinterpretDescriptorSets[0].set.get());
    EXPECT_EQ(manager_->reinterpretDescriptorSets.size(), 2u);
}

// A present entry's copy at a larger scale grows the target; the storage
// that bound it goes, and the copy reads the grown target.
TEST_F(FramebufferOperationsTest, PresentOperationsForgetTheStorageOfGrownTargets) {
    Framebuffer& fb = drawnFramebuffer(0x1000);
    RenderTarget* target = colour(fb);
    FramebufferStorageCache storage(device_.get());
    FramebufferStorageKey key;
    key.colorKey = RenderTargetKey{fb.addressStart, fb.width, fb.siz, RenderTarget::kColor};
    storage.get(key, target, nullptr);
    ASSERT_EQ(storage.storages.size(), 1u);
    for (const ResolutionScale scale : {ResolutionScale{1, 1}, ResolutionScale{2, 2}}) {
        SCOPED_TRACE(scale.x);
        manager_->processOperationsAndUpload(worker_.get(), pool(), nullptr, library_.get(), &storage,
                                             {makeTileCopyOperation(1, tileOf(0x1000, 0, 0, 8, 8))}, *targets_, scale,
                                             0, 0, nullptr);
        EXPECT_EQ(storage.storages.size(), scale.x == 1 ? 1u : 0u);
        EXPECT_EQ(target->width, uint32_t(kWidth * scale.x));
        ASSERT_EQ(framebufferOperationScratch().tileCopyDraws.size(), 1u);
        EXPECT_EQ(framebufferOperationScratch().tileCopyDraws[0].constants.uvScale[0], 8 * scale.x);
        flush();
    }
}

// A palette the cache finds is bound; one it misses binds the dummy, not the
// palette an earlier workload left in the set.
TEST_F(FramebufferOperationsTest, PalettesTheCacheMissesBindTheDummy) {
    RenderWorker direct(device_.get(), "Texture Direct", strata::RenderCommandListType::DIRECT);
    RenderWorker copyWorker(device_.get(), "Texture Copy", strata::RenderCommandListType::COPY);
    TextureCache cache(&direct, &copyWorker, 1, nullptr);
    const std::vector<uint8_t> tmem(4096, 0x5A);
    cache.queueGPUUpload(0xAB, 1, tmem.data(), int32_t(tmem.size()), 0, 0, 0, TileDescriptor{}, false);
    cache.waitForGPUUploads();
    uint32_t slot = 0;
    ASSERT_TRUE(cache.useTextureForTile(0xAB, 1, slot));
    strata::RenderTexture* palette = cache.getTextureByIndex(slot)->tmem.get();
    drawnFramebuffer(0x1000);
    const FramebufferOperation copy = makeTileCopyOperation(1, tileOf(0x1000, 0, 0, 16, 8));
    struct Case {
        const char* name;
        uint64_t hash;
        bool found;
        uint32_t tlutFormat;
    };
    const Case cases[] = {{"found", 0xAB, true, 3}, {"missed", 0xCD, false, 3}, {"none", 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({copy, reinterpretOf(1, 2, 2, 1, c.hash, 2)}, {}, &cache);
        ASSERT_EQ(framebufferOperationScratch().reinterpretations.size(), 1u);
        EXPECT_EQ(framebufferOperationScratch().reinterpretations[0].constants.tlutFormat, c.tlutFormat);
        const strata::RenderTexture* expected = c.found ? palette : manager_->dummyTLUTTexture.get();
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(manager_->reinterpretDescriptorSets[0].tlut, expected);
        flush();
    }
}

} // namespace
} // namespace Glint::test
