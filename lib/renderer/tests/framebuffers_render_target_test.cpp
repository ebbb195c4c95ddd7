// Render targets: growth, names and formats on a device that only records
// the textures it is asked for; copies, change draws, resolves and the box
// filter on the test device, read back pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/render_target.h"
#include "null_device.h"
#include "shaders/shader_library.h"
#include "shaders_fixture.h"
#include "vulkan/vulkan_resources.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;

// ---- A device that records the textures it makes ---------------------------

struct MadeTexture {
    // The copied description still carries its optimizedClearValue pointer, which may point at a
    // caller's local. Tests read clearValue below instead, after checking hasClearValue.
    RenderTextureDesc desc;
    bool hasClearValue = false;
    // Holds its own copy of the clear value, taken during the createTexture call. When no clear
    // value was passed it stays default-constructed and says nothing about the texture.
    RenderClearValue clearValue;
    std::string name;
};

struct NamedTexture : RenderTexture {
    // Keeps the list and a position in it rather than a pointer to the entry, because a later
    // push_back can move the entries in memory. The list has to outlive any call to setName, which
    // holds in these tests since the device is declared before the targets.
    NamedTexture(std::vector<MadeTexture>& made, size_t index) : made(made), index(index) {}
    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc&) override {
        return std::make_unique<RenderTextureView>();
    }
    // The name arrives after creation, so it is written back into the entry that createTexture has
    // already pushed.
    void setName(const char* name) override { made[index].name = name; }
    std::vector<MadeTexture>& made;
    size_t index;
};

// Hands out no command lists and executes nothing, so a worker built on it serves only for calls
// that create textures. Tests that draw or copy use the fixture further down instead.
struct NullQueue : RenderCommandQueue {
    std::unique_ptr<RenderCommandList> createCommandList() override { return nullptr; }
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc&) override { return nullptr; }
    void executeCommandLists(RenderCommandList* const*, uint32_t, RenderCommandSemaphore* const*, uint32_t,
                             RenderCommandSemaphore* const*, uint32_t, RenderCommandFence*) override {}
    bool waitForCommandFence(RenderCommandFence*) override { return false; }
};

class TextureRecordingDevice : public strata::test::NullDevice {
public:
    // Order matters here: the entry is completed and pushed first, and only then does size() - 1
    // give its index. The first texture made gets index 0, the second index 1, and so on in call
    // order.
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override {
        MadeTexture texture{desc, desc.optimizedClearValue != nullptr, {}, ""};
        if (texture.hasClearValue) {
            // Copies through the pointer while the caller's value is still alive; the test above
            // decides whether there is anything to copy.
            texture.clearValue = *desc.optimizedClearValue;
        }
        made.push_back(texture);
        return std::make_unique<NamedTexture>(made, made.size() - 1);
    }
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType) override {
        return std::make_unique<NullQueue>();
    }

    // One entry for each createTexture call, in call order. Entries stay when a target releases
    // its texture, so the size counts creations, not live textures, and the indices held by the
    // textures remain valid.
    std::vector<MadeTexture> made;
};

// Sets only the sample count and leaves the other multisampling fields at their defaults.
Multisampling samples(uint32_t count) {
    Multisampling multisampling;
    multisampling.sampleCount = count;
    return multisampling;
}

// The cases run in sequence on one target, so each starts from the size the one before it left.
// Reordering them changes the expected results.
TEST(RenderTargetTextures, GrowOnlyToTheLargestSizeAskedFor) {
    TextureRecordingDevice device;
    RenderWorker worker(&device, "Recording", RenderCommandListType::DIRECT);
    RenderTarget target(0x100000, RenderTarget::kColor, samples(1), false);
    EXPECT_TRUE(target.isEmpty());

    struct Case {
        uint32_t width, height;
        bool grows;
        uint32_t expectWidth, expectHeight;
        uint64_t version;
    };
    // Width and height grow separately and neither shrinks. After 640 x 480, asking for 800 x 200
    // gives 800 x 480, and asking for 100 x 481 then gives 800 x 481. The version goes up by one
    // on growth and stays put otherwise.
    const Case cases[] = {
        {640, 480, true, 640, 480, 1}, {320, 480, false, 640, 480, 1}, {640, 480, false, 640, 480, 1},
        {800, 200, true, 800, 480, 2}, {100, 481, true, 800, 481, 3},
    };
    for (const Case& c : cases) {
        // Taken before the resize, so the difference shows whether a texture was made: exactly one
        // on growth, none when the old one is large enough.
        const size_t before = device.made.size();
        EXPECT_EQ(target.resize(&worker, c.width, c.height), c.grows) << c.width << "x" << c.height;
        EXPECT_EQ(target.width, c.expectWidth);
        EXPECT_EQ(target.height, c.expectHeight);
        EXPECT_EQ(target.version, c.version);
        ASSERT_EQ(device.made.size(), before + (c.grows ? 1 : 0));
        // Valid in the first case too, since that case grows. When nothing grows, this is still
        // the earlier texture, whose size already matches the expected one.
        const MadeTexture& last = device.made.back();
        EXPECT_EQ(last.desc.width, c.expectWidth);
        EXPECT_EQ(last.desc.height, c.expectHeight);
    }
    const MadeTexture& color = device.made.back();
    // The address appears in decimal: 0x100000 is 1048576.
    EXPECT_EQ(color.name, "Render Target Color #1048576");
    EXPECT_EQ(color.desc.format, RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(color.desc.flags, RenderTextureFlags::RENDER_TARGET);
    EXPECT_EQ(color.desc.multisampling.sampleCount, 1u);
    EXPECT_TRUE(color.desc.committed);
    // Asserted rather than expected, because the clear value read next has no meaning without it.
    // The alpha checked there is 1, so a cleared colour target is opaque.
    ASSERT_TRUE(color.hasClearValue);
    EXPECT_EQ(color.clearValue.color[3], 1.0f);
    // With one sample the target's own texture can be read directly, so no separate resolved
    // texture is made.
    EXPECT_EQ(target.resolvedTexture, nullptr);
    EXPECT_FALSE(target.isEmpty());
}

TEST(RenderTargetTextures, NamesAndFormatsOfEveryKind) {
    TextureRecordingDevice device;
    RenderWorker worker(&device, "Recording", RenderCommandListType::DIRECT);

    // The last argument selects the wider 16-bit format for the colour texture, and the dummy
    // follows it. The address 0x200040 is 2097216 in decimal.
    RenderTarget hdr(0x200040, RenderTarget::kColor, samples(1), true);
    hdr.resize(&worker, 320, 240);
    hdr.setupDummy(&worker);
    hdr.setupDummy(&worker); // made once
    // One texture from resize and one from the first setupDummy. A third entry here would mean
    // that the second setupDummy call made the texture again, and would shift the indices used
    // below.
    ASSERT_EQ(device.made.size(), 2u);
    EXPECT_EQ(device.made[0].name, "Render Target Color #2097216");
    EXPECT_EQ(device.made[0].desc.format, RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(device.made[1].name, "Render Target Dummy");
    EXPECT_EQ(device.made[1].desc.format, RenderFormat::R16G16B16A16_UNORM);
    // Unlike the colour and depth textures, the dummy is created without an optimized clear value.
    EXPECT_FALSE(device.made[1].hasClearValue);

    RenderTarget depth(0x300000, RenderTarget::kDepth, samples(1), false);
    depth.resize(&worker, 320, 240);
    // Indices into the list continue from the colour target above, so entry 2 is the depth
    // texture. Adding a texture earlier in this test means renumbering everything after it.
    ASSERT_EQ(device.made.size(), 3u);
    EXPECT_EQ(device.made[2].name, "Render Target Depth #3145728");
    EXPECT_EQ(device.made[2].desc.format, RenderFormat::D32_FLOAT);
    EXPECT_EQ(device.made[2].desc.flags, RenderTextureFlags::DEPTH_TARGET);
    EXPECT_EQ(device.made[2].clearValue.depth, 1.0f);
    // The target itself reports the depth format too, not just the texture description.
    EXPECT_EQ(depth.format, RenderFormat::D32_FLOAT);

    RenderTarget multisampled(0x100000, RenderTarget::kColor, samples(4), false);
    multisampled.resize(&worker, 64, 32);
    // A multisampled colour target makes two textures in one resize: first the four-sample one at
    // index 3, then its single-sample resolved partner at index 4, which takes the count from 3 to
    // 5.
    ASSERT_EQ(device.made.size(), 5u);
    EXPECT_EQ(device.made[3].desc.multisampling.sampleCount, 4u);
    EXPECT_EQ(device.made[4].name, "Render Target Color Resolved #1048576");
    EXPECT_EQ(device.made[4].desc.multisampling.sampleCount, 1u);
    EXPECT_EQ(multisampled.getResolvedTexture(), multisampled.resolvedTexture.get());

    // Growth releases everything made on first use, the dummy included.
    EXPECT_TRUE(hdr.resize(&worker, 640, 240));
    // The dummy made earlier at 320 x 240 no longer fits the target, so it has to be gone after
    // growth and made again on next use.
    EXPECT_EQ(hdr.dummyTexture, nullptr);
}

// Both functions under test are static and compute sizes only, so no device or worker is needed.
TEST(RenderTargetGeometry, ChangeViewportsAndDownsampleSizes) {
    struct ViewportCase {
        ResolutionScale scale;
        uint32_t firstRow;
        RenderViewport expected;
    };
    // Changes are drawn with square pixels at the smaller scale and centred along the other axis.
    // For {3, 2} the 320 columns span 960 but are drawn 640 wide, leaving (960 - 640) / 2 = 160 on
    // the left. For {2, 3} the 240 rows span 720 but are drawn 480 high, leaving 120 above. A
    // first row of 100 at scale 2 moves the viewport down by 200.
    const ViewportCase viewports[] = {
        {{2, 2}, 0, {0, 0, 640, 480}},
        {{3, 2}, 0, {160, 0, 640, 480}},
        {{2, 2}, 100, {0, 200, 640, 480}},
        // Taller than wide: square at the horizontal scale, centred vertically.
        {{2, 3}, 0, {0, 120, 640, 480}},
    };
    for (const ViewportCase& c : viewports) {
        const RenderViewport v = RenderTarget::changesViewport(c.scale, 320, 240, c.firstRow);
        EXPECT_EQ(v.x, c.expected.x) << c.scale.x << "," << c.scale.y << " row " << c.firstRow;
        EXPECT_EQ(v.y, c.expected.y) << c.scale.x << "," << c.scale.y << " row " << c.firstRow;
        EXPECT_EQ(v.width, c.expected.width);
        EXPECT_EQ(v.height, c.expected.height);
    }

    struct DownsampleCase {
        uint32_t width, height, multiplier;
        RenderTarget::DownsampleSize expected;
    };
    // Sizes divide rounding down, while group counts divide by 8 rounding up: 640 / 3 is 213, and
    // 213 / 8 needs 27 groups. A width of 2 divided by 3 would be 0 and is held at 1, so one texel
    // and one group remain. A multiplier of 0 gives the same result as 1.
    const DownsampleCase downsamples[] = {
        {640, 480, 3, {213, 160, 27, 20}},
        {2, 480, 3, {1, 160, 1, 20}},
        {640, 480, 1, {640, 480, 80, 60}},
        {640, 480, 0, {640, 480, 80, 60}},
    };
    for (const DownsampleCase& c : downsamples) {
        const RenderTarget::DownsampleSize s = RenderTarget::downsampleSize(c.width, c.height, c.multiplier);
        EXPECT_EQ(s.width, c.expected.width) << c.width << " by " << c.multiplier;
        EXPECT_EQ(s.height, c.expected.height) << c.height << " by " << c.multiplier;
        EXPECT_EQ(s.groupsX, c.expected.groupsX) << c.width << " by " << c.multiplier;
        EXPECT_EQ(s.groupsY, c.expected.groupsY) << c.height << " by " << c.multiplier;
    }
}

// ---- On the test device -----------------------------------------------------

class RenderTargetTest : public strata::test::VulkanTest {
protected:
    // The base class goes first because the worker and the library are built from its device and
    // shader interface.
    void SetUp() override {
        VulkanTest::SetUp();
        worker_ = std::make_unique<RenderWorker>(device_.get(), "Render Target Test", RenderCommandListType::DIRECT);
        library_ = makeLibrary(1);
    }
    // Runs in the reverse order of SetUp: what was made from the device is released before the
    // base class tears down.
    void TearDown() override {
        library_.reset();
        worker_.reset();
        VulkanTest::TearDown();
    }

    // The multisampling shaders are set up for one sample count, so a test that draws to
    // four-sample targets builds its own library with this rather than using library_.
    std::unique_ptr<ShaderLibrary> makeLibrary(uint32_t sampleCount) {
        auto library = std::make_unique<ShaderLibrary>(false, false);
        library->setupCommonShaders(*interface_, *device_);
        library->setupMultisamplingShaders(*interface_, *device_, samples(sampleCount));
        return library;
    }

    // Records on the worker and runs the list to completion.
    void record(const std::function<void()>& body) {
        // The body has to run while this object is alive, since its scope frames the recording.
        // Anything the body captures by reference must last until record returns.
        RenderWorkerExecution run(worker_.get());
        body();
    }

    // Expects tightly packed texels, width * height of them, in the given format. It writes the
    // texture directly and so leaves the target's dirty flag alone, which the resolve test relies
    // on.
    void upload(RenderTexture* texture, RenderFormat format, uint32_t width, uint32_t height, const void* texels) {
        // Widened before multiplying, so that the product is computed in 64 bits.
        const uint64_t size = uint64_t(width) * height * RenderFormatSize(format);
        // Declared outside the recorded body, so that the buffer is still alive when the copy
        // executes; record returns only after that.
        auto buffer = device_->createBuffer({size, RenderHeapType::UPLOAD});
        std::memcpy(buffer->map(), texels, size);
        buffer->unmap();
        record([&] {
            RenderCommandList& list = *worker_->commandList;
            const RenderBufferBarrier source = {buffer.get(), RenderBufferAccess::READ};
            const RenderTextureBarrier destination = {texture, RenderTextureLayout::COPY_DEST};
            // The texture must be in the copy destination layout before the copy is recorded. It
            // is left in that layout afterwards, and later uses have to make their own transition.
            list.barriers(RenderBarrierStages::COPY, &source, 1, &destination, 1);
            list.copyTextureRegion(strata::test::subresourceOf(texture),
                                   strata::test::footprintOf(buffer.get(), format, width, height, width));
        });
    }

    template <typename T>
    std::vector<T> read(RenderTexture* texture, RenderFormat format, uint32_t width, uint32_t height) {
        // Counts elements of T, not texels: an 8 x 4 R8G8B8A8 texture read as bytes gives 128
        // elements, while an 8 x 4 D32_FLOAT texture read as floats gives 32. T should divide the
        // texel size evenly.
        const size_t count = size_t(width) * height * RenderFormatSize(format) / sizeof(T);
        auto readback = device_->createBuffer({count * sizeof(T), RenderHeapType::READBACK});
        record([&] {
            strata::test::recordReadback(*worker_->commandList, texture, readback.get(), format, width, height);
        });
        // Mapped only after record has returned, when the copy has finished on the device.
        return strata::test::readBack<T>(*readback, count);
    }

    // The cast is unchecked, so this is only for textures made by the fixture's device, not for
    // those of the recording device above.
    static const RenderTextureDesc& descOf(const RenderTexture* texture) {
        return static_cast<const VulkanTexture*>(texture)->desc();
    }

    // A colour change of width x height: texel (x, y) = (8x, 32y, 200, 255),
    // written everywhere except at `skipped` texels.
    FramebufferChange& colorChange(FramebufferChangePool& pool, uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& skipped) {
        // The returned reference belongs to the pool, so the caller's pool has to stay alive for
        // as long as the change is used.
        FramebufferChange& change = pool.use(worker_.get(), false, width, height, false);
        // Both arrays follow the change's own width and height, not the requested ones, because
        // whole textures are uploaded. Anything beyond the requested area stays zero and counts as
        // not written.
        std::vector<uint8_t> values(size_t(change.width) * change.height * 4, 0);
        std::vector<uint8_t> written(size_t(change.width) * change.height, 0);
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                // Rows start at multiples of change.width, the stride of the texture.
                const size_t i = size_t(y) * change.width + x;
                // Red tells the column and green the row, so a misplaced texel shows up as a wrong
                // colour. The values fit a byte up to 32 columns and 8 rows; beyond that they
                // would wrap and repeat.
                values[i * 4 + 0] = uint8_t(8 * x);
                values[i * 4 + 1] = uint8_t(32 * y);
                values[i * 4 + 2] = 200;
                values[i * 4 + 3] = 255;
                // Skipped indices count in the requested width, unlike i. With a width of 8, index
                // 13 is the texel at column 5, row 1.
                written[i] = std::find(skipped.begin(), skipped.end(), y * width + x) == skipped.end() ? 1 : 0;
            }
        }
        upload(change.valueTexture.get(), RenderFormat::R8G8B8A8_UNORM, change.width, change.height, values.data());
        upload(change.booleanTexture.get(), RenderFormat::R8_UINT, change.width, change.height, written.data());
        return change;
    }

    std::unique_ptr<RenderWorker> worker_;
    std::unique_ptr<ShaderLibrary> library_;
};

// Depth words of every exponent with the two low bits clear, so that their
// depth converts back to the same word.
std::vector<uint32_t> depthWords(size_t count) {
    std::vector<uint32_t> words(count);
    for (size_t i = 0; i < count; i++) {
        // The exponent goes to bits 13 to 15 and an 11-bit mantissa to bits 2 to 12. Index 1 gives
        // (1 << 13) | (402 << 2) = 9800. As 397 is odd, mantissas do not repeat within 2048
        // consecutive indices, and 32 words cover each of the eight exponents four times.
        words[i] = (uint32_t(i % 8) << 13) | (uint32_t((i * 397 + 5) % 2048) << 2);
    }
    return words;
}

TEST_F(RenderTargetTest, DepthToColourAndBackThroughTheN64Words) {
    const uint32_t w = 8, h = 4;
    RenderTarget depth(0x200000, RenderTarget::kDepth, samples(1), false);
    RenderTarget color(0x200000, RenderTarget::kColor, samples(1), false);
    RenderTarget depthAgain(0x200000, RenderTarget::kDepth, samples(1), false);
    for (RenderTarget* target : {&depth, &color, &depthAgain}) {
        ASSERT_TRUE(target->resize(worker_.get(), w, h));
    }
    // Starting from words rather than arbitrary floats makes the result predictable: the same word
    // gives both the uploaded depth and the colour expected after the copy.
    const std::vector<uint32_t> words = depthWords(w * h);
    std::vector<float> depths(w * h);
    for (size_t i = 0; i < depths.size(); i++) {
        depths[i] = depthOfWord(words[i]);
    }
    upload(depth.texture.get(), RenderFormat::D32_FLOAT, w, h, depths.data());

    // Only the rectangle (2, 1, 4 x 2) is copied; the rest keeps the clear.
    record([&] {
        // The clear gives the pixels outside the rectangle a known value, black with alpha 1,
        // without which they could not be checked.
        color.clearColorTarget(worker_.get());
        color.copyFromTarget(worker_.get(), &depth, 2, 1, 4, 2, library_.get());
    });
    EXPECT_TRUE(color.dirty);
    const std::vector<uint8_t> colors = read<uint8_t>(color.texture.get(), RenderFormat::R8G8B8A8_UNORM, w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const size_t i = y * w + x;
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            const Color expected = inside ? rgba5551(words[i]) : Color{0, 0, 0, 1};
            const float actual[4] = {colors[i * 4] / 255.0f, colors[i * 4 + 1] / 255.0f, colors[i * 4 + 2] / 255.0f,
                                     colors[i * 4 + 3] / 255.0f};
            // A tenth of an 8-bit step leaves room for float rounding only; a channel that is off
            // by one fails.
            expectColor(actual, expected, "pixel " + std::to_string(x) + "," + std::to_string(y), 0.1f / 255.0f);
        }
    }

    // Colour to depth over the whole target: each pixel's 5551 word as depth.
    record([&] {
        depthAgain.clearDepthTarget(worker_.get());
        depthAgain.copyFromTarget(worker_.get(), &color, 0, 0, w, h, library_.get());
    });
    // Copying into a depth target makes the dummy texture on first use.
    ASSERT_NE(depthAgain.dummyTexture, nullptr);
    const std::vector<float> copied = read<float>(depthAgain.texture.get(), RenderFormat::D32_FLOAT, w, h);
    for (size_t i = 0; i < copied.size(); i++) {
        // The expected word comes from the colours actually read back, so cleared pixels outside
        // the rectangle are checked as well as copied ones.
        const uint32_t word = float4ToRGBA16(unorm8(colors, i), 0, false);
        EXPECT_NEAR(copied[i], depthOfWord(word), 1e-6f) << "pixel " << i;
        if ((i % w) >= 2 && (i % w) < 6 && i / w >= 1 && i / w < 3) {
            // Inside the rectangle the depth must also equal the one uploaded at the start, which
            // shows that neither copy lost bits of the word.
            EXPECT_NEAR(copied[i], depths[i], 1e-6f) << "pixel " << i << " round trip";
        }
    }
}

TEST_F(RenderTargetTest, CopiesBetweenTargetsOfOneKindRecordNothing) {
    RenderTarget a(0x100000, RenderTarget::kColor, samples(1), false);
    RenderTarget b(0x100000, RenderTarget::kColor, samples(1), false);
    a.resize(worker_.get(), 4, 4);
    b.resize(worker_.get(), 4, 4);
    record([&] { a.copyFromTarget(worker_.get(), &b, 0, 0, 4, 4, library_.get()); });
    // An unset flag and a source without a copy descriptor set together show that the call
    // returned before preparing or drawing anything.
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(b.renderTargetCopySet, nullptr);
}

TEST_F(RenderTargetTest, ChangesLandAtTheirScaledPlace) {
    struct Case {
        ResolutionScale scale;
        uint32_t firstRow;
    };
    // Covers equal scales, a wider and a taller one, and first rows both at zero and above it, so
    // centring and row offset are tested apart and, in the last case, together.
    const Case cases[] = {{{2, 2}, 0}, {{3, 2}, 0}, {{2, 2}, 2}, {{2, 3}, 1}};
    const uint32_t w = 8, h = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale.x) + "," + std::to_string(c.scale.y) + " row " +
                     std::to_string(c.firstRow));
        FramebufferChangePool pool;
        // The two skipped texels, (0, 0) and (5, 1), must leave the clear colour showing through.
        FramebufferChange& change = colorChange(pool, w, h, {0, 13});
        RenderTarget target(0x100000, RenderTarget::kColor, samples(1), false);
        // Just large enough for the rows above the change and the change itself: scale {2, 3} from
        // row 1 gives 16 x 15.
        const uint32_t tw = uint32_t(w * c.scale.x), th = uint32_t((c.firstRow + h) * c.scale.y);
        target.resize(worker_.get(), tw, th);
        target.resolutionScale = c.scale;
        record([&] {
            target.clearColorTarget(worker_.get());
            target.copyFromChanges(worker_.get(), change, w, h, c.firstRow, library_.get());
        });
        const std::vector<uint8_t> pixels = read<uint8_t>(target.texture.get(), RenderFormat::R8G8B8A8_UNORM, tw, th);
        // Square pixels at the smaller scale, centred along the other axis.
        const float s = std::min(c.scale.x, c.scale.y);
        // For scale {3, 2}, s is 2 and left is (24 - 16) / 2 = 4. For {2, 3} from row 1, s is 2
        // and top is 3 + (12 - 8) / 2 = 5.
        const float left = (w * c.scale.x - w * s) / 2, top = c.firstRow * c.scale.y + (h * c.scale.y - h * s) / 2;
        for (uint32_t y = 0; y < th; y++) {
            for (uint32_t x = 0; x < tw; x++) {
                // Maps the centre of each target pixel back to a texel position. With left 4 and s
                // 2, pixel column 4 gives u = 0.25 and so texel 0, while column 3 gives -0.25 and
                // lies outside.
                const float u = (x + 0.5f - left) / s, v = (y + 0.5f - top) / s;
                const bool inside = u >= 0 && u < w && v >= 0 && v < h;
                // Converted only when inside, because turning a negative float into an unsigned
                // integer is undefined.
                const uint32_t tx = inside ? uint32_t(u) : 0, ty = inside ? uint32_t(v) : 0;
                const bool drawn = inside && ty * w + tx != 0 && ty * w + tx != 13;
                const uint8_t* p = &pixels[(size_t(y) * tw + x) * 4];
                const uint8_t expected[4] = {uint8_t(drawn ? 8 * tx : 0), uint8_t(drawn ? 32 * ty : 0),
                                             uint8_t(drawn ? 200 : 0), 255};
                ASSERT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(expected, expected + 4))
                    << "target pixel " << x << "," << y;
            }
        }
        EXPECT_TRUE(target.dirty);
    }
}

TEST_F(RenderTargetTest, ChangesOutsideTheTargetDrawNothing) {
    FramebufferChangePool pool;
    FramebufferChange& change = colorChange(pool, 8, 4, {});
    RenderTarget target(0x100000, RenderTarget::kColor, samples(1), false);
    // At scale 2 the 8 x 4 change would fill this 16 x 8 target exactly from row 0. From row 4 it
    // starts at y = 8, just past the bottom edge.
    target.resize(worker_.get(), 16, 8);
    target.resolutionScale = {2, 2};
    struct Case {
        uint32_t width, height, firstRow;
    };
    // No rows, no columns, rows below the target, rows past any viewport.
    const Case cases[] = {{8, 0, 0}, {0, 4, 0}, {8, 4, 4}, {8, 4, 100000}, {100000, 4, 0}};
    for (const Case& c : cases) {
        record([&] { target.copyFromChanges(worker_.get(), change, c.width, c.height, c.firstRow, library_.get()); });
        // The target is shared and nothing resets its flag, so a case that did draw would fail
        // here and in the cases after it.
        EXPECT_FALSE(target.dirty) << c.width << "x" << c.height << " from row " << c.firstRow;
    }
}

TEST_F(RenderTargetTest, DepthChangesWriteTheirDepth) {
    const uint32_t w = 4, h = 2;
    FramebufferChangePool pool;
    FramebufferChange& change = pool.use(worker_.get(), true, w, h, false);
    std::vector<float> values(size_t(change.width) * change.height, 0.0f);
    std::vector<uint8_t> written(values.size(), 0);
    for (uint32_t i = 0; i < w * h; i++) {
        const size_t at = (i / w) * change.width + i % w;
        // Multiples of 0.125 are exact in a float, which allows the exact comparison below. The
        // largest is 0.875, so no written depth can be mistaken for the cleared 1.0.
        values[at] = 0.125f * float(i);
        // Texel 5 is left unwritten and must keep the cleared depth although its value texture
        // holds 0.625.
        written[at] = i == 5 ? 0 : 1;
    }
    upload(change.valueTexture.get(), RenderFormat::R32_FLOAT, change.width, change.height, values.data());
    upload(change.booleanTexture.get(), RenderFormat::R8_UINT, change.width, change.height, written.data());
    RenderTarget target(0x100000, RenderTarget::kDepth, samples(1), false);
    target.resize(worker_.get(), w, h);
    record([&] {
        target.clearDepthTarget(worker_.get());
        target.copyFromChanges(worker_.get(), change, w, h, 0, library_.get());
    });
    const std::vector<float> depths = read<float>(target.texture.get(), RenderFormat::D32_FLOAT, w, h);
    for (uint32_t i = 0; i < w * h; i++) {
        EXPECT_EQ(depths[i], i == 5 ? 1.0f : 0.125f * float(i)) << "pixel " << i;
    }
}

TEST_F(RenderTargetTest, DownsampleAveragesBlocksIntoItsOwnTexture) {
    // 640 does not divide by 3: 213 blocks cover 639 columns and the last source column goes
    // unused. 480 gives 160 full rows of blocks.
    const uint32_t w = 640, h = 480, m = 3;
    RenderTarget target(0x100000, RenderTarget::kColor, samples(1), false);
    target.resize(worker_.get(), w, h);
    target.downsampleMultiplier = m;
    std::vector<uint8_t> texels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            uint8_t* t = &texels[(size_t(y) * w + x) * 4];
            // The channels follow different patterns, so a block taken from the wrong place or a
            // swapped axis changes the mean. Values wrap at 256, which is harmless because the
            // expected mean is taken from these same bytes.
            t[0] = uint8_t(x * 3 + y);
            t[1] = uint8_t(y);
            t[2] = uint8_t((x * y) >> 3);
            t[3] = 255;
        }
    }
    upload(target.texture.get(), RenderFormat::R8G8B8A8_UNORM, w, h, texels.data());
    record([&] { target.downsampleTarget(worker_.get(), library_.get()); });
    ASSERT_NE(target.downsampledTexture, nullptr);
    EXPECT_EQ(target.downsampledTextureMultiplier, m);
    const RenderTextureDesc& desc = descOf(target.downsampledTexture.get());
    ASSERT_EQ(desc.width, 213u);
    ASSERT_EQ(desc.height, 160u);
    EXPECT_EQ(desc.format, RenderFormat::R8G8B8A8_UNORM);
    const std::vector<uint8_t> out =
        read<uint8_t>(target.downsampledTexture.get(), RenderFormat::R8G8B8A8_UNORM, desc.width, desc.height);
    // Every output texel, the last column and row included (the 27 x 20
    // groups reach them), is the mean of its 3 x 3 block.
    for (uint32_t j = 0; j < desc.height; j++) {
        for (uint32_t i = 0; i < desc.width; i++) {
            for (int c = 0; c < 4; c++) {
                float sum = 0;
                for (uint32_t dy = 0; dy < m; dy++) {
                    for (uint32_t dx = 0; dx < m; dx++) {
                        sum += texels[(size_t(j * m + dy) * w + i * m + dx) * 4 + c];
                    }
                }
                // Rounding a mean to a byte can move it by up to half a step; the extra hundredth
                // absorbs float error.
                ASSERT_NEAR(out[(size_t(j) * desc.width + i) * 4 + c], sum / 9.0f, 0.51f)
                    << "texel " << i << "," << j << " channel " << c;
            }
        }
    }

    // Another multiplier makes a texture of its own size.
    target.downsampleMultiplier = 2;
    record([&] { target.downsampleTarget(worker_.get(), library_.get()); });
    // 640 / 2 is 320, so the 213-wide texture from the first call has been replaced rather than
    // reused.
    EXPECT_EQ(descOf(target.downsampledTexture.get()).width, 320u);
    EXPECT_EQ(target.downsampledTextureMultiplier, 2u);
}

TEST_F(RenderTargetTest, HDRTargetsDownsampleAtTheirFormat) {
    // Nothing is drawn to this target, so its contents are undefined and only the formats are
    // compared.
    RenderTarget target(0x100000, RenderTarget::kColor, samples(1), true);
    target.resize(worker_.get(), 16, 16);
    target.downsampleMultiplier = 2;
    record([&] { target.downsampleTarget(worker_.get(), library_.get()); });
    EXPECT_EQ(descOf(target.texture.get()).format, RenderFormat::R16G16B16A16_UNORM);
    EXPECT_EQ(descOf(target.downsampledTexture.get()).format, RenderFormat::R16G16B16A16_UNORM);
}

TEST_F(RenderTargetTest, FourSampleTargetsResolveWithTheDeviceAndWithTheShader) {
    const std::unique_ptr<ShaderLibrary> library4 = makeLibrary(4);
    const uint32_t w = 8, h = 4;
    for (const bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "device resolve" : "shader resolve");
        // One library serves both passes; the flag alone switches between the two ways of
        // resolving, and both must give the same pixels.
        library4->usesHardwareResolve = hardware;
        FramebufferChangePool pool;
        FramebufferChange& change = colorChange(pool, w, h, {});
        RenderTarget target(0x100000, RenderTarget::kColor, samples(4), false);
        target.resize(worker_.get(), w, h);
        ASSERT_NE(target.resolvedTexture, nullptr);
        EXPECT_EQ(descOf(target.texture.get()).multisampling.sampleCount, 4u);
        target.resolutionScale = {1, 1};
        // The order within the list counts: the clear defines the target, the change draws over it
        // and marks it dirty, and the resolve then has something to do.
        record([&] {
            target.clearColorTarget(worker_.get());
            target.copyFromChanges(worker_.get(), change, w, h, 0, library4.get());
            target.resolveTarget(worker_.get(), library4.get());
        });
        // Drawing sets the flag and resolving clears it, which is what lets the next resolve be
        // skipped.
        EXPECT_FALSE(target.dirty);
        std::vector<uint8_t> resolved = read<uint8_t>(target.getResolvedTexture(), RenderFormat::R8G8B8A8_UNORM, w, h);
        for (uint32_t i = 0; i < w * h; i++) {
            // At scale 1 a texel covers its whole pixel, so all four samples agree and their
            // average is the texel itself. That is why an exact comparison works.
            const uint8_t expected[4] = {uint8_t(8 * (i % w)), uint8_t(32 * (i / w)), 200, 255};
            ASSERT_EQ(std::vector<uint8_t>(&resolved[i * 4], &resolved[i * 4 + 4]),
                      std::vector<uint8_t>(expected, expected + 4))
                << "pixel " << i;
        }

        // Not drawn since: a second resolve leaves the resolved texture alone.
        const std::vector<uint8_t> zeros(resolved.size(), 0);
        // Zeros act as a marker, as the drawn pixels have alpha 255. The upload does not go
        // through the target and leaves it clean, so a resolve that still wrote would bring the
        // colours back.
        upload(target.resolvedTexture.get(), RenderFormat::R8G8B8A8_UNORM, w, h, zeros.data());
        record([&] { target.resolveTarget(worker_.get(), library4.get()); });
        EXPECT_EQ(read<uint8_t>(target.resolvedTexture.get(), RenderFormat::R8G8B8A8_UNORM, w, h), zeros);

        // Into a single-sample target of another size: the overlap and the
        // source's scale fields.
        RenderTarget single(0x100000, RenderTarget::kColor, samples(1), false);
        // 4 x 6 against the source's 8 x 4: narrower and taller, so the shared area is 4 x 4 and
        // the last two rows keep the clear.
        single.resize(worker_.get(), w / 2, h + 2);
        // The values differ from the ones used while drawing and are set only now, so they affect
        // nothing but what the copy carries over.
        target.resolutionScale = {2, 3};
        target.downsampleMultiplier = 2;
        target.misalignX = 1;
        target.boxFilterMisalignment = 2;
        record([&] {
            single.clearColorTarget(worker_.get());
            // The source's resolved texture still holds the zeros uploaded above, yet the drawn
            // colours are expected, so the copy must not rely on that stale texture.
            single.copyTextureFromTarget(worker_.get(), &target, library4.get());
        });
        const std::vector<uint8_t> copied =
            read<uint8_t>(single.texture.get(), RenderFormat::R8G8B8A8_UNORM, w / 2, h + 2);
        for (uint32_t y = 0; y < h + 2; y++) {
            for (uint32_t x = 0; x < w / 2; x++) {
                const uint8_t* p = &copied[(y * (w / 2) + x) * 4];
                // Only the row needs testing, since all four columns lie within the source's
                // eight.
                const bool inside = y < h;
                const uint8_t expected[4] = {uint8_t(inside ? 8 * x : 0), uint8_t(inside ? 32 * y : 0),
                                             uint8_t(inside ? 200 : 0), 255};
                ASSERT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(expected, expected + 4))
                    << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(single.resolutionScale.x, 2.0f);
        EXPECT_EQ(single.resolutionScale.y, 3.0f);
        EXPECT_EQ(single.downsampleMultiplier, 2u);
        EXPECT_EQ(single.misalignX, 1u);
        EXPECT_EQ(single.boxFilterMisalignment, 2u);
    }
}

TEST_F(RenderTargetTest, FourSampleCopiesGoThroughTheMultisampledPipelines) {
    const std::unique_ptr<ShaderLibrary> library4 = makeLibrary(4);
    const uint32_t w = 8, h = 4;
    const std::vector<uint32_t> words = depthWords(w * h);
    FramebufferChangePool pool;
    FramebufferChange& change = pool.use(worker_.get(), true, w, h, false);
    std::vector<float> values(size_t(change.width) * change.height, 0.0f);
    std::vector<uint8_t> written(values.size(), 0);
    for (uint32_t i = 0; i < w * h; i++) {
        // These depths come from words that survive the conversion both ways, so every step of the
        // chain below can be checked against the same list.
        values[(i / w) * change.width + i % w] = depthOfWord(words[i]);
        written[(i / w) * change.width + i % w] = 1;
    }
    upload(change.valueTexture.get(), RenderFormat::R32_FLOAT, change.width, change.height, values.data());
    upload(change.booleanTexture.get(), RenderFormat::R8_UINT, change.width, change.height, written.data());

    // Depth drawn from changes, to colour, back to depth and to colour again,
    // every target with four samples; the colours resolve for reading.
    RenderTarget depth(0x200000, RenderTarget::kDepth, samples(4), false);
    RenderTarget color(0x100000, RenderTarget::kColor, samples(4), false);
    RenderTarget depthAgain(0x200000, RenderTarget::kDepth, samples(4), false);
    RenderTarget colorAgain(0x100000, RenderTarget::kColor, samples(4), false);
    for (RenderTarget* target : {&depth, &color, &depthAgain, &colorAgain}) {
        target->resize(worker_.get(), w, h);
    }
    // Each copy reads what the one before it drew, so their order is fixed, and the resolves come
    // last. Only the first target is cleared; the full-size copies overwrite every pixel of the
    // others.
    record([&] {
        depth.clearDepthTarget(worker_.get());
        depth.copyFromChanges(worker_.get(), change, w, h, 0, library4.get());
        color.copyFromTarget(worker_.get(), &depth, 0, 0, w, h, library4.get());
        depthAgain.copyFromTarget(worker_.get(), &color, 0, 0, w, h, library4.get());
        colorAgain.copyFromTarget(worker_.get(), &depthAgain, 0, 0, w, h, library4.get());
        color.resolveTarget(worker_.get(), library4.get());
        colorAgain.resolveTarget(worker_.get(), library4.get());
    });
    for (RenderTarget* target : {&color, &colorAgain}) {
        const std::vector<uint8_t> pixels =
            read<uint8_t>(target->resolvedTexture.get(), RenderFormat::R8G8B8A8_UNORM, w, h);
        for (uint32_t i = 0; i < w * h; i++) {
            // Compared as words, exactly. Checking the first colour as well as the second tells
            // whether an error arose in the first copy or on the way back through depth.
            EXPECT_EQ(float4ToRGBA16(unorm8(pixels, i), 0, false), words[i])
                << (target == &color ? "first" : "second") << " colour, pixel " << i;
        }
    }
}

TEST_F(RenderTargetTest, SingleSampleTargetsNeedNoResolveAndCopyThroughTheTextureCopy) {
    FramebufferChangePool pool;
    FramebufferChange& change = colorChange(pool, 4, 4, {});
    RenderTarget source(0x100000, RenderTarget::kColor, samples(1), false);
    RenderTarget copy(0x100000, RenderTarget::kColor, samples(1), false);
    source.resize(worker_.get(), 4, 4);
    copy.resize(worker_.get(), 4, 4);
    record([&] {
        // No clear is needed, because the change writes all 4 x 4 texels of the target.
        source.copyFromChanges(worker_.get(), change, 4, 4, 0, library_.get());
        source.resolveTarget(worker_.get(), library_.get());
    });
    EXPECT_EQ(source.getResolvedTexture(), source.texture.get());
    EXPECT_EQ(source.resolveSet, nullptr) << "resolveTarget on a single-sample target records nothing";
    // The flag stays set because resolveTarget returns early for a single-sample target, before
    // the point where it would be cleared.
    EXPECT_TRUE(source.dirty);
    record([&] { copy.copyTextureFromTarget(worker_.get(), &source, library_.get()); });
    // Compares the two targets with each other only; whether the change itself was drawn correctly
    // is covered by the scaled placement test.
    EXPECT_EQ(read<uint8_t>(copy.texture.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4),
              read<uint8_t>(source.texture.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4));
}

} // namespace
} // namespace Glint::test
