// The texture cache's upload thread on the driver: decoded textures read
// back as the CPU reading of TMEM, names in queue order, and uploads queued
// while a batch runs.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shaders/shader_library.h"
#include "texture_decode_reference.h"
#include "textures/texture_cache.h"
#include "vulkan_commands_support.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using strata::RenderCommandListType;

// Tests here hand TMEM images to the cache under chosen hashes, wait for the upload thread to
// finish, then find the textures again by those hashes. Results are judged against values worked
// out on the CPU from the same bytes, so the pattern must depend on nothing but the index and the
// seed. The fixture owns the two workers, the shader library and the cache built on them. Each
// test queues first, waits second and looks up last, since a lookup before the wait may find
// nothing yet.
std::vector<uint8_t> tmemPattern(uint32_t seed) {
    std::vector<uint8_t> tmem(4096);
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(initRand(uint32_t(i), seed));
    }
    return tmem;
}

class TextureUploadTest : public strata::test::VulkanTest {
protected:
    // The base fixture goes first because the library and the workers are built from its interface
    // and device. The cache comes last, as it takes raw pointers to the other three.
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        direct_ = std::make_unique<RenderWorker>(device_.get(), "Texture Direct", RenderCommandListType::DIRECT);
        copy_ = std::make_unique<RenderWorker>(device_.get(), "Texture Copy", RenderCommandListType::COPY);
        cache_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
    }
    void TearDown() override {
        // The cache is destroyed while the workers and the library it points to still exist, and
        // all four go before the base fixture's own teardown.
        cache_.reset();
        copy_.reset();
        direct_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    // The texture of a hash the cache holds, or null.
    Texture* held(uint64_t hash) {
        // The slot has a meaning only when the lookup succeeds, so a miss returns null without
        // touching the index table.
        uint32_t slot = 0;
        return cache_->useTextureForTile(hash, 1, slot) ? cache_->getTextureByIndex(slot) : nullptr;
    }

    std::vector<uint8_t> readRGBA(strata::RenderTexture& texture, uint32_t width, uint32_t height) {
        // Four bytes per texel, widened before multiplying: 32 x 33 texels give 4,224 bytes.
        const size_t count = size_t(width) * height * 4;
        auto readback = device_->createBuffer({count, strata::RenderHeapType::READBACK});
        submitCommands([&](strata::RenderCommandList& list) {
            strata::test::recordReadback(list, &texture, readback.get(), strata::RenderFormat::R8G8B8A8_UNORM, width,
                                         height);
        });
        return strata::test::readBack<uint8_t>(*readback, count);
    }

    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RenderWorker> direct_;
    std::unique_ptr<RenderWorker> copy_;
    std::unique_ptr<TextureCache> cache_;
};

TEST_F(TextureUploadTest, EveryFormatAndSizeDecodesAsTheRDPReadsTMEM) {
    struct Case {
        TileDescriptor tile;
        uint32_t width, height, tlut;
    };
    // Five formats, four sizes and three palette modes make 60 cases. The wide tile is the 61st,
    // so the hashes run from 0x100 to 0x13C.
    std::vector<Case> cases;
    for (uint8_t fmt = 0; fmt < 5; fmt++) {
        for (uint8_t siz = 0; siz < 4; siz++) {
            for (uint32_t tlut : {0u, 0x8000u, 0xC000u}) {
                TileDescriptor tile;
                tile.fmt = fmt;
                tile.siz = siz;
                // Lines are longer than the texels of a row, so a decoder that took the stride
                // from the width would fail: 8 texels of 16 bits fill 16 bytes, while 3 words are
                // 24.
                tile.line = siz == 3 ? 5 : 3;
                // Word 0xFB is byte 2,008. With 24-byte lines row 2 starts at 2,056, beyond the
                // 2,048-byte half. The parity of the sum gives each format and each size both
                // addresses.
                tile.tmem = (fmt + siz) % 2 == 0 ? 0xFB : 0x14; // the first wraps at the half
                tile.palette = 11;
                cases.push_back({tile, 8, 4, tlut});
            }
        }
    }
    // 32 x 33 takes 4 x 5 groups: the last row of groups covers one row.
    TileDescriptor wide;
    wide.siz = 2;
    wide.line = 8;
    cases.push_back({wide, 32, 33, 0});
    const std::vector<uint8_t> tmem = tmemPattern(0x51);
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        cache_->queueGPUUpload(0x100 + i, 1, tmem.data(), int32_t(tmem.size()), c.width, c.height, c.tlut, c.tile,
                               true);
    }
    cache_->waitForGPUUploads();
    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "fmt " << int(c.tile.fmt) << " siz " << int(c.tile.siz) << " tlut " << c.tlut
                                        << " " << c.width << "x" << c.height);
        const Texture* texture = held(0x100 + i);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, kRGBA32TextureFormat);
        ASSERT_NE(texture->texture, nullptr);
        const std::vector<uint8_t> texels = readRGBA(*texture->texture, c.width, c.height);
        // The tile counts in 64-bit words and the decoder in bytes, hence the factors of 8: word
        // 0x14 becomes byte 160.
        const TextureDecodeCB cb = {{c.width, c.height}, c.tile.fmt, c.tile.siz,    c.tile.tmem * 8u,
                                    c.tile.line * 8u,    c.tlut,     c.tile.palette};
        // Mismatches are counted, so a wrong format reports one number instead of up to 128
        // failures for an 8 x 4 tile.
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < c.height; y++) {
            for (uint32_t x = 0; x < c.width; x++) {
                const Color expected = decodeTexel(tmem, cb, x, y);
                for (int k = 0; k < 4; k++) {
                    // The reference yields floats, which are rounded to the nearest 8-bit step to
                    // match what the UNORM texture stores.
                    const uint32_t value = uint32_t(std::lround(expected[k] * 255.0f));
                    wrong += texels[(size_t(y) * c.width + x) * 4 + k] != value ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(TextureUploadTest, UploadsQueuedDuringABatchAreTheNextBatchInQueueOrder) {
    std::promise<void> inBatch, released;
    std::shared_future<void> release = released.get_future().share();
    std::atomic<int> batches{0};
    cache_->setBatchHook([&] {
        // Only the first batch signals and blocks. A second set_value on the same promise would
        // throw, and later batches have to run freely.
        if (batches++ == 0) {
            inBatch.set_value();
            release.wait();
        }
    });
    const std::vector<uint8_t> tmem = tmemPattern(3);
    TileDescriptor tile;
    tile.siz = 2;
    tile.line = 2;
    cache_->queueGPUUpload(0x1, 1, tmem.data(), 4096, 8, 8, 0, tile, true);
    // Once this returns, the first batch has started with 0x1 alone and is stuck in the hook.
    // Without the wait the next two uploads could join that batch and the count of two would not
    // hold.
    inBatch.get_future().wait();
    cache_->queueGPUUpload(0xA, 1, tmem.data(), 4096, 8, 8, 0, tile, true);
    cache_->queueGPUUpload(0xB, 1, nullptr, 0, 4, 4, 0, TileDescriptor{}, false);
    bool bothHeld = false;
    // The wait runs on its own thread because this one still has to release the batch. The plain
    // bool is read only after the join, which orders the write before the read.
    std::thread waiter([&] {
        cache_->waitForGPUUploads();
        bothHeld = held(0xA) != nullptr && held(0xB) != nullptr;
    });
    released.set_value();
    waiter.join();
    EXPECT_TRUE(bothHeld);
    // One batch for 0x1, one shared by 0xA and 0xB.
    EXPECT_EQ(batches.load(), 2);

    const Texture* first = held(0x1);
    const Texture* a = held(0xA);
    const Texture* b = held(0xB);
    ASSERT_TRUE(first != nullptr && a != nullptr && b != nullptr);
    // Requires the prefix at the very start of the name and returns the number behind it, so
    // "Texture Cache TMEM #7" gives 7.
    const auto number = [](const std::string& name, const std::string& prefix) {
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        return std::stoull(name.substr(prefix.size()));
    };
    // Only differences are compared, so the test does not depend on where the counter starts. In
    // queue order the numbers are n - 1, n and n + 1.
    const uint64_t tmemA = number(a->tmemName, "Texture Cache TMEM #");
    EXPECT_EQ(number(b->tmemName, "Texture Cache TMEM #"), tmemA + 1);
    EXPECT_EQ(number(first->tmemName, "Texture Cache TMEM #"), tmemA - 1);
    // The decoded textures are numbered apart from the TMEM ones. 0xB has no decode and takes no
    // number, so 0xA follows 0x1 directly.
    EXPECT_EQ(number(a->textureName, "Texture Cache RGBA32 #"),
              number(first->textureName, "Texture Cache RGBA32 #") + 1);
    // Without bytes: a one-byte TMEM texture and no decode.
    EXPECT_EQ(b->format, kTMEMTextureFormat);
    EXPECT_EQ(b->texture, nullptr);
    EXPECT_TRUE(b->bytes.empty());
    EXPECT_EQ(a->bytes, tmem);
}

// The threads that meet in the cache: a producer queueing, the workload side
// bracketing its lookups and copying the tables, and the upload thread.
TEST_F(TextureUploadTest, AProducerAndTheWorkloadSideMeetTheUploadThread) {
    constexpr uint64_t kUploads = 48;
    const std::vector<uint8_t> tmem = tmemPattern(9);
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        TileDescriptor tile;
        tile.siz = 1;
        tile.line = 1;
        for (uint64_t i = 0; i < kUploads; i++) {
            cache_->queueGPUUpload(0x1000 + i, i, tmem.data(), 4096, 8, 8, 0, tile, i % 2 == 0);
        }
        produced = true;
    });
    TextureCacheTables copy;
    uint64_t frame = 0;
    // This loop may not run at all if the producer finishes first, so the checks below hold for a
    // frame of 0 too.
    while (!produced.load()) {
        cache_->incrementLock();
        TextureLookup lookup;
        // The result is ignored: the hash is one of the 48, but its upload may not have happened
        // yet.
        cache_->useTexture(0x1000 + frame % kUploads, frame, lookup);
        {
            // The tables are copied under the map mutex because the upload thread may be changing
            // them. The scope frees the mutex before the lock count drops.
            std::lock_guard lock(cache_->textureMapMutex());
            copy = cache_->tables();
        }
        cache_->decrementLock();
        frame++;
    }
    producer.join();
    cache_->waitForGPUUploads();
    for (uint64_t i = 0; i < kUploads; i++) {
        EXPECT_NE(held(0x1000 + i), nullptr) << i;
    }
    EXPECT_EQ(cache_->statistics().uploads, kUploads);
    std::vector<uint64_t> evicted;
    // The highest number passed with any hash is 47 or frame - 1, whichever is larger. The number
    // asked about is more than 200 above both, so all 48 textures must be offered for eviction.
    EXPECT_TRUE(cache_->getEvictionCandidates(frame + kUploads + 200, evicted));
    EXPECT_EQ(evicted.size(), kUploads);
    cache_->incrementLock();
    cache_->decrementLock();
}

} // namespace
} // namespace Glint::test
