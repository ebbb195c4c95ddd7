// The low-mip cache file: records written here word by word, read back as
// their copies (offsets rounded up to 512, block-row lengths), refused whole
// for any record that does not fit the file, and loaded on the driver as
// textures whose mips read back as the file holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "low_mip_writer.h"
#include "textures/low_mip_cache.h"
#include "textures/texture_cache.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

// Each mip starts at the next multiple of 512 after the one before it ends. Mip 0 fills 512 to
// 1536 with four block rows of 256 bytes; mip 2 ends at 2304, so mip 3 starts at 2560.
TEST(LowMipFile, ABC1RecordOfFiveMipsCopiesBlockRowsFrom512AlignedOffsets) {
    for (uint32_t version = 0; version <= 3; version++) {
        RecordSpec spec;
        spec.version = version;
        spec.path = "tex\\a.dds";
        std::vector<LowMipRecord> records;
        ASSERT_EQ(readLowMipCache(fileOf({spec}), records), LowMipRefusal::None) << version;
        ASSERT_EQ(records.size(), 1u);
        const LowMipRecord& record = records[0];
        EXPECT_EQ(record.path, "tex/a.dds");
        EXPECT_EQ(record.format, strata::RenderFormat::BC1_UNORM);
        // Block rows of 4, 2, 1, 1 and 1 make nine, at 256 bytes each; the gaps left by the 512
        // alignment are not counted.
        EXPECT_EQ(record.memory, 2304u);
        // Header and path end at 28 + 40 + 9 = 77.
        const uint64_t offsets[] = {512, 1536, 2048, 2560, 3072};
        const uint32_t sides[] = {16, 8, 4, 2, 1};
        ASSERT_EQ(record.mips.size(), 5u);
        for (size_t j = 0; j < 5; j++) {
            EXPECT_EQ(record.mips[j].offset, offsets[j]) << j;
            EXPECT_EQ(record.mips[j].width, sides[j]) << j;
            EXPECT_EQ(record.mips[j].height, sides[j]) << j;
            // Counted in texels: a pitch of 256 bytes holds 32 BC1 blocks of 8 bytes, each 4
            // texels wide.
            EXPECT_EQ(record.mips[j].rowLength, 128u) << j;
        }
    }
}

TEST(LowMipFile, AnyRecordThatDoesNotFitRefusesTheWholeFile) {
    const auto with = [](auto change) {
        RecordSpec spec;
        change(spec);
        return spec;
    };
    // Placed before the bad record in the first two cases, it shows that a refusal also discards
    // records already read.
    const RecordSpec good;
    const struct {
        const char* name;
        std::vector<RecordSpec> records;
        LowMipRefusal refusal;
    } cases[] = {
        {"bad second magic", {good, with([](RecordSpec& r) { r.magic = 0x434D4F4D; })}, LowMipRefusal::BadMagic},
        {"version 4", {good, with([](RecordSpec& r) { r.version = 4; })}, LowMipRefusal::NewerVersion},
        {"no render format", {with([](RecordSpec& r) { r.dxgi = 0; })}, LowMipRefusal::NoRenderFormat},
        {"depth-stencil format", {with([](RecordSpec& r) { r.dxgi = 20; })}, LowMipRefusal::NoRenderFormat},
        {"no width", {with([](RecordSpec& r) { r.width = 0; })}, LowMipRefusal::BadSize},
        {"side past the largest", {with([](RecordSpec& r) { r.width = 16385; })}, LowMipRefusal::BadSize},
        {"more mips than the sides allow",
         {with([](RecordSpec& r) {
             r.mips.push_back({256, 256});
         })},
         LowMipRefusal::BadSize},
        {"no mips", {with([](RecordSpec& r) { r.mips.clear(); })}, LowMipRefusal::BadSize},
        {"pitch not a multiple of 256",
         {with([](RecordSpec& r) {
             r.mips[0] = {1024, 200};
         })},
         LowMipRefusal::BadPitch},
        {"pitch shorter than a row",
         {with([](RecordSpec& r) {
             // A row of 128 RGBA8 texels takes 512 bytes, so a pitch of 256 is a valid multiple
             // but too short. The mip's size has room for full rows, which leaves the pitch as the
             // only reason to refuse.
             r.dxgi = kDXGIRGBA8;
             r.width = r.height = 128;
             r.mips = {{128 * 512, 256}};
         })},
         LowMipRefusal::BadPitch},
        // Four block rows need 3 x 256 + 32 bytes.
        {"mip shorter than its rows",
         {with([](RecordSpec& r) {
             r.mips[0] = {799, 256};
         })},
         LowMipRefusal::ShortMip},
    };
    for (const auto& c : cases) {
        // Starts with a stale record, so the list ends up empty only if a refusal clears it.
        std::vector<LowMipRecord> records = {LowMipRecord{}};
        EXPECT_EQ(readLowMipCache(fileOf(c.records), records), c.refusal) << c.name;
        EXPECT_TRUE(records.empty()) << c.name;
    }
    // Cut anywhere, the file is refused, never read past its end.
    const std::vector<uint8_t> file = fileOf({good, good});
    // Records follow one another directly, so a cut exactly here leaves a complete file of one
    // record, the only size in the loop that must be accepted.
    const size_t firstEnd = fileOf({good}).size();
    for (size_t size = 1; size < file.size(); size++) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(size));
        // With no spare capacity, a read past the cut would leave the allocation, where a memory
        // checker can catch it.
        cut.shrink_to_fit();
        std::vector<LowMipRecord> records;
        const bool atRecordEnd = size == firstEnd;
        EXPECT_EQ(readLowMipCache(cut, records) == LowMipRefusal::None, atRecordEnd) << size;
    }
    // A path length that runs past the end.
    std::vector<uint8_t> longPath = fileOf({good});
    // Bytes 24 to 27 end the 28-byte header and hold the path length. Added in 32 bits to the 68
    // bytes before the path, 0xFFFFFFFF would wrap to 67 and seem to fit.
    std::memset(longPath.data() + 24, 0xFF, 4);
    std::vector<LowMipRecord> records;
    EXPECT_EQ(readLowMipCache(longPath, records), LowMipRefusal::ShortRecord);
}

class LowMipLoad : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Loader", strata::RenderCommandListType::COPY);
    }
    void TearDown() override {
        // Textures, upload buffer and worker were all made from the base fixture's device, so they
        // go before its own teardown runs.
        lowMips_.clear();
        replaced_.clear();
        upload_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }
    // Runs one load to completion on the copy worker. The list is executed and waited for even
    // when the file is refused, so the next call can begin it again and replace upload_. Maps and
    // memory_ carry over between calls.
    bool load(const std::vector<uint8_t>& file) {
        worker_->commandList->begin();
        const bool loaded = TextureCache::loadLowMipCache(device_.get(), worker_->commandList.get(), file.data(),
                                                          file.size(), upload_, lowMips_, memory_, replaced_);
        worker_->commandList->end();
        worker_->execute();
        EXPECT_TRUE(worker_->wait());
        return loaded;
    }
    // Here `side` is the side of the mip itself, not of mip 0, and `bytes` is its size with rows
    // packed tightly.
    std::vector<uint8_t> readMip(strata::RenderTexture* texture, strata::RenderFormat format, uint32_t side,
                                 uint32_t mip, size_t bytes) {
        auto readback = device_->createBuffer({bytes, strata::RenderHeapType::READBACK});
        submitCommands([&](strata::RenderCommandList& list) {
            strata::test::recordReadback(list, texture, readback.get(), format, side, side, mip);
        });
        return strata::test::readBack<uint8_t>(*readback, bytes);
    }

    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<strata::RenderBuffer> upload_;
    LowMipMap lowMips_;
    // Takes the texture that a later record of the same path displaces, and keeps it alive past
    // the commands recorded for it.
    TextureList replaced_;
    uint64_t memory_ = 0;
};

TEST_F(LowMipLoad, EveryMipReadsBackAsTheFileHoldsItAndTheLaterRecordOfAPathWins) {
    RecordSpec rgba;
    rgba.dxgi = kDXGIRGBA8;
    rgba.width = rgba.height = 4;
    rgba.path = "same.png";
    rgba.mips = {{1024, 256}, {512, 256}};
    RecordSpec bc1;
    bc1.path = "same.png";
    bc1.seed = 7;
    RecordSpec other = rgba;
    other.path = "other.png";
    other.seed = 40;
    ASSERT_TRUE(load(fileOf({rgba, bc1, other})));
    EXPECT_EQ(memory_, 1536u + 2304u + 1536u) << "both records of one path are made";
    ASSERT_EQ(lowMips_.size(), 2u);
    const Texture& same = *lowMips_.at("same.png").texture;
    // Only the BC1 record is 16 wide with five mips; the RGBA8 one it displaced was 4 wide.
    EXPECT_EQ(same.width, 16u);
    EXPECT_EQ(same.mipmaps, 5u);
    EXPECT_FALSE(lowMips_.at("same.png").barrierRecorded);
    EXPECT_EQ(replaced_.size(), 1u);
    // Mip 0 of the BC1 image: four block rows of 32 bytes, 256 apart in the file.
    const std::vector<uint8_t> blocks = readMip(same.texture.get(), strata::RenderFormat::BC1_UNORM, 16, 0, 128);
    for (uint32_t i = 0; i < 128; i++) {
        // The sum wraps at 256: i = 32 opens the second row and expects 7 again, while a copy that
        // ignored the padding between rows would give 39.
        ASSERT_EQ(blocks[i], uint8_t(7 + (i / 32) * 256 + i % 32)) << i;
    }
    const Texture& small = *lowMips_.at("other.png").texture;
    for (uint32_t mip = 0; mip < 2; mip++) {
        const uint32_t side = 4 >> mip;
        const std::vector<uint8_t> texels =
            readMip(small.texture.get(), strata::RenderFormat::R8G8B8A8_UNORM, side, mip, side * side * 4);
        for (uint32_t i = 0; i < texels.size(); i++) {
            const uint32_t row = i / (side * 4), column = i % (side * 4);
            // For mip 1 a row is 8 bytes, so i = 9 is row 1, column 1: 40 + 16 + 256 + 1 = 313,
            // which wraps to 57.
            ASSERT_EQ(texels[i], uint8_t(40 + mip * 16 + row * 256 + column)) << mip << " " << i;
        }
    }
}

TEST_F(LowMipLoad, APathAlreadyKnownIsSkippedAndARefusedFileMakesNothing) {
    RecordSpec first;
    first.path = "known.dds";
    ASSERT_TRUE(load(fileOf({first})));
    const Texture* known = lowMips_.at("known.dds").texture.get();
    RecordSpec fresh;
    fresh.path = "fresh.dds";
    ASSERT_TRUE(load(fileOf({first, fresh})));
    EXPECT_EQ(lowMips_.at("known.dds").texture.get(), known);
    EXPECT_EQ(lowMips_.size(), 2u);
    // A path known from an earlier load keeps its texture, so nothing is displaced, unlike two
    // records of one path within a single file.
    EXPECT_TRUE(replaced_.empty());

    RecordSpec broken;
    broken.path = "third.dds";
    broken.magic = 0;
    RecordSpec third;
    third.path = "third.dds";
    const uint64_t before = memory_;
    // The valid record comes first, yet it is not made either: the whole file is checked before it
    // changes the map or the memory count.
    EXPECT_FALSE(load(fileOf({third, broken})));
    EXPECT_EQ(lowMips_.size(), 2u);
    EXPECT_EQ(memory_, before);
}

} // namespace
} // namespace Glint::test
