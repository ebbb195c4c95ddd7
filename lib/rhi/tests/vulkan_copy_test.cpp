// Clears, buffer and texture copies, resolves and timestamps recorded
// through the Vulkan command list, on the machine's driver under the
// validation layers with synchronisation validation; the copy regions also
// as plain values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vulkan/vulkan_command_list.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"

namespace strata::test {
namespace {

// Exercises the Vulkan copy, clear, resolve and timestamp paths at two levels. The region tests
// call the functions that turn engine arguments into Vulkan structs and compare fields, passing
// null resources because no device takes part. The fixture tests record real commands through
// submitCommands, which waits on a fence, and then compare memory on the CPU. Inside a recording,
// a barrier names the access or layout that the next command needs. Messages from the validation
// layer are collected by the fixture and fail the test in TearDown, so a wrong barrier is caught
// even when the texels come out right.
RenderTextureDesc desc2D(uint32_t width, uint32_t height, uint32_t mipLevels = 1) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mipLevels;
    return desc;
}

TEST(VulkanCopyRegionTest, BlockCompressedFootprintsRoundRowsAndHeightToWholeBlocks) {
    struct Case {
        RenderFormat format;
        uint32_t rowWidth;
        uint32_t height;
        uint32_t rowLength;
        uint32_t imageHeight;
    };
    // Both BC formats use blocks of 4 x 4 texels, so a row of 10 rounds up to 12 and a height of 6
    // to 8, while 4 x 4 is already whole. R8G8B8A8 has blocks of one texel and keeps 10 and 6.
    const Case cases[] = {
        {RenderFormat::BC1_UNORM, 10, 6, 12, 8},
        {RenderFormat::BC7_UNORM_SRGB, 4, 4, 4, 4},
        {RenderFormat::R8G8B8A8_UNORM, 10, 6, 10, 6},
    };
    for (const Case& c : cases) {
        // The width stays 8 while the row width changes from case to case, which keeps the size of
        // the copied area apart from the layout of the buffer.
        const RenderTextureCopyLocation footprint = footprintOf(nullptr, c.format, 8, c.height, c.rowWidth, 512);
        const RenderTextureCopyLocation subresource = subresourceOf(nullptr, 2, 1);
        const VkBufferImageCopy region =
            vulkanBufferImageCopyOf(footprint, subresource, c.format, VK_IMAGE_ASPECT_COLOR_BIT, {1, 2, 0});
        EXPECT_EQ(region.bufferOffset, 512u);
        EXPECT_EQ(region.bufferRowLength, c.rowLength) << "format " << uint32_t(c.format);
        EXPECT_EQ(region.bufferImageHeight, c.imageHeight) << "format " << uint32_t(c.format);
        EXPECT_EQ(region.imageSubresource.mipLevel, 2u);
        EXPECT_EQ(region.imageSubresource.baseArrayLayer, 1u);
        // Rounding applies to the buffer layout only: the image extent remains the footprint's
        // width in texels, whatever the row length.
        EXPECT_EQ(region.imageExtent.width, 8u);
        EXPECT_EQ(region.imageOffset.y, 2);
    }
    // A buffer holds one aspect of a depth-stencil image.
    const VkBufferImageCopy depth = vulkanBufferImageCopyOf(
        footprintOf(nullptr, RenderFormat::D32_FLOAT_S8_UINT, 4, 4, 4), subresourceOf(nullptr),
        RenderFormat::D32_FLOAT_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, {0, 0, 0});
    // With both aspect bits passed in, depth wins. Vulkan accepts a single aspect bit in a
    // buffer-image region, so handing the combined mask through would be invalid.
    EXPECT_EQ(depth.imageSubresource.aspectMask, VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
}

TEST(VulkanCopyRegionTest, WholeLevelCopiesUseThatLevelsSize) {
    // The four levels are 16 x 8, 8 x 4, 4 x 2 and 2 x 1.
    const RenderTextureDesc source = desc2D(16, 8, 4);
    struct Case {
        uint32_t mipLevel;
        VkExtent3D extent;
    };
    for (const Case& c : {Case{0, {16, 8, 1}}, Case{1, {8, 4, 1}}, Case{3, {2, 1, 1}}}) {
        // A null box asks for the whole level. The size must then come from the description
        // shifted by the mip level: level 3 gives 16 >> 3 = 2 by 8 >> 3 = 1. Using level 0's size
        // would reach outside the smaller level.
        const VkImageCopy region = vulkanImageCopyOf(subresourceOf(nullptr, c.mipLevel), VK_IMAGE_ASPECT_COLOR_BIT,
                                                     subresourceOf(nullptr, c.mipLevel), VK_IMAGE_ASPECT_COLOR_BIT,
                                                     source, {0, 0, 0}, nullptr);
        EXPECT_EQ(region.extent.width, c.extent.width) << "level " << c.mipLevel;
        EXPECT_EQ(region.extent.height, c.extent.height) << "level " << c.mipLevel;
        EXPECT_EQ(region.extent.depth, c.extent.depth) << "level " << c.mipLevel;
    }
    // Box edges are left, top, front, right, bottom, back, with the far edges exclusive: the width
    // is 6 - 2 = 4 and the height 3 - 1 = 2. A box takes the place of the level's size.
    const RenderBox box = {2, 1, 0, 6, 3, 1};
    const VkImageCopy boxed =
        vulkanImageCopyOf(subresourceOf(nullptr, 1), VK_IMAGE_ASPECT_COLOR_BIT, subresourceOf(nullptr, 0),
                          VK_IMAGE_ASPECT_COLOR_BIT, source, {3, 4, 0}, &box);
    EXPECT_EQ(boxed.srcOffset.x, 2);
    EXPECT_EQ(boxed.srcOffset.y, 1);
    EXPECT_EQ(boxed.dstOffset.x, 3);
    // The destination comes first in the arguments, while VkImageCopy lists the source first.
    // Using level 1 for one and level 0 for the other exposes a swap.
    EXPECT_EQ(boxed.dstSubresource.mipLevel, 1u);
    EXPECT_EQ(boxed.extent.width, 4u);
    EXPECT_EQ(boxed.extent.height, 2u);

    // Each level halves and stops at 1.
    const RenderTextureDesc odd = desc2D(5, 3, 3);
    // Halving rounds down: 5 becomes 2 and then 1, and 3 becomes 1. At level 2 the height would
    // shift to 0, which Vulkan does not allow as an extent, so it is held at 1.
    EXPECT_EQ(vulkanMipExtentOf(odd, 1).width, 2u);
    EXPECT_EQ(vulkanMipExtentOf(odd, 1).height, 1u);
    EXPECT_EQ(vulkanMipExtentOf(odd, 2).width, 1u);
    EXPECT_EQ(vulkanMipExtentOf(odd, 2).height, 1u);
}

TEST(VulkanCopyRegionTest, ClearsAndResolvesCoverTheTargetWithoutRectangles) {
    std::vector<VkClearRect> rects;
    // No rectangles means one rectangle over the full 32 x 24 target.
    vulkanClearRectsOf(nullptr, 0, 32, 24, rects);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect.extent.width, 32u);
    EXPECT_EQ(rects[0].rect.extent.height, 24u);
    EXPECT_EQ(rects[0].layerCount, 1u);
    // Rectangles are left, top, right, bottom, so the second one is 6 - 4 = 2 wide and 10 - 2 = 8
    // high, starting at (4, 2).
    const RenderRect given[] = {{0, 0, 16, 8}, {4, 2, 6, 10}};
    vulkanClearRectsOf(given, 2, 32, 24, rects);
    // The vector still held one entry from the previous call. A size of 2 and not 3 shows that the
    // function replaces the contents instead of appending to them.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect.extent.width, 16u);
    EXPECT_EQ(rects[0].rect.extent.height, 8u);
    EXPECT_EQ(rects[1].rect.offset.x, 4);
    EXPECT_EQ(rects[1].rect.extent.height, 8u);

    const RenderTextureDesc destination = desc2D(8, 6);
    // Without a rectangle the extent comes from the destination's description.
    const VkImageResolve whole =
        vulkanImageResolveOf(VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_ASPECT_COLOR_BIT, destination, 0, 0, nullptr);
    EXPECT_EQ(whole.extent.width, 8u);
    EXPECT_EQ(whole.extent.height, 6u);
    // The rectangle selects the source area, 2 x 3 texels from (1, 2), and the two numbers before
    // it in the call place that area in the destination at (4, 1).
    const RenderRect part = {1, 2, 3, 5};
    const VkImageResolve region =
        vulkanImageResolveOf(VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_ASPECT_COLOR_BIT, destination, 4, 1, &part);
    EXPECT_EQ(region.srcOffset.x, 1);
    EXPECT_EQ(region.srcOffset.y, 2);
    EXPECT_EQ(region.dstOffset.x, 4);
    EXPECT_EQ(region.extent.width, 2u);
    EXPECT_EQ(region.extent.height, 3u);
}

// Adds framebuffer creation to the device fixture, for the tests that clear render targets. Either
// attachment may be null.
class VulkanCopyTest : public VulkanTest {
  protected:
    std::unique_ptr<RenderFramebuffer> framebufferOf(const RenderTexture* color, const RenderTexture* depth) {
        RenderFramebufferDesc desc;
        // This is the address of the parameter itself, used as an array of one, so the description
        // is valid only until this function returns. With a null color the count of 0 keeps the
        // null entry from being read as an attachment.
        desc.colorAttachments = &color;
        desc.colorAttachmentsCount = color != nullptr ? 1 : 0;
        desc.depthAttachment = depth;
        return device_->createFramebuffer(desc);
    }
};

TEST_F(VulkanCopyTest, ClearsFillTheWholeTargetOrTheirRectangles) {
    constexpr uint32_t kSize = 8;
    auto color = makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, kSize, kSize);
    auto depth = makeTexture(*device_, RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET, kSize, kSize);
    auto framebuffer = framebufferOf(color.get(), depth.get());
    auto colorBack = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});
    auto depthBack = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});
    submitCommands([&](RenderCommandList& list) {
        const RenderTextureBarrier targets[] = {{color.get(), RenderTextureLayout::COLOR_WRITE},
                                                {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, targets, 2);
        // The clears name no texture, only an attachment of the current framebuffer, so the
        // framebuffer has to be set before them.
        list.setFramebuffer(framebuffer.get());
        const float red[4] = {1, 0, 0, 1};
        const float blue[4] = {0, 0, 1, 1};
        list.clearColor(0, red);
        // Right and bottom are exclusive: this covers x 2 to 5 and y 2 to 3. It has to follow the
        // full clear, which would otherwise paint over it.
        const RenderRect inner = {2, 2, 6, 4};
        list.clearColor(0, blue, &inner, 1);
        list.clearDepth(true, false, 1.0f, 0);
        // The depth rectangle differs from the color one, so a mix-up between the two clears shows
        // in the result. The depth 0.25 is exact in a float, which allows the comparison below to
        // be exact too.
        const RenderRect corner = {0, 0, 2, 2};
        list.clearDepth(true, false, 0.25f, 0, &corner, 1);
        recordReadback(list, color.get(), colorBack.get(), RenderFormat::R8G8B8A8_UNORM, kSize, kSize);
        recordReadback(list, depth.get(), depthBack.get(), RenderFormat::D32_FLOAT, kSize, kSize);
    });
    // Both formats take 4 bytes per texel and the rows are read without padding, so texel (x, y)
    // is element y * 8 + x.
    const std::vector<uint32_t> colors = readBack<uint32_t>(*colorBack, kSize * kSize);
    const std::vector<float> depths = readBack<float>(*depthBack, kSize * kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            const bool inner = x >= 2 && x < 6 && y >= 2 && y < 4;
            // The bytes lie in memory as R, G, B, A. Read as a little-endian word, alpha is the
            // top byte, so opaque blue is 0xFFFF0000 and opaque red is 0xFF0000FF.
            EXPECT_EQ(colors[y * kSize + x], inner ? 0xFFFF0000u : 0xFF0000FFu) << "pixel " << x << ", " << y;
            EXPECT_EQ(depths[y * kSize + x], x < 2 && y < 2 ? 0.25f : 1.0f) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(VulkanCopyTest, BufferCopiesMoveTheirRangesOrTheWholeBuffer) {
    auto source = device_->createBuffer({64, RenderHeapType::UPLOAD});
    auto middle = device_->createBuffer({64, RenderHeapType::DEFAULT});
    auto readback = device_->createBuffer({64, RenderHeapType::READBACK});
    std::vector<uint32_t> words(16);
    for (uint32_t i = 0; i < 16; i++) {
        // Each word has its own value, so the result tells which source word landed where.
        words[i] = 0x100 + i;
    }
    upload(*source, words);
    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier toMiddle[] = {{source.get(), RenderBufferAccess::READ},
                                                {middle.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, toMiddle, 2, nullptr, 0);
        // Words 1 to 4 of the source land at words 2 to 5.
        list.copyBufferRegion({middle.get(), 8}, {source.get(), 4}, 16);
        // The middle buffer turns from copy destination into copy source. Without a barrier
        // between the two copies the second could read the buffer before the first has written it.
        const RenderBufferBarrier toReadback[] = {{middle.get(), RenderBufferAccess::READ},
                                                  {readback.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, toReadback, 2, nullptr, 0);
        list.copyBuffer(readback.get(), middle.get());
        // Waiting on a fence does not by itself make device writes visible to the CPU; Vulkan also
        // wants a barrier towards the host. This last transition to READ comes before the mapped
        // memory is read.
        const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    });
    const std::vector<uint32_t> result = readBack<uint32_t>(*readback, 16);
    // Only these four words are compared. The rest of the middle buffer was never written, so what
    // the whole-buffer copy brings over for them is undefined.
    EXPECT_EQ(result[2], 0x101u);
    EXPECT_EQ(result[3], 0x102u);
    EXPECT_EQ(result[4], 0x103u);
    EXPECT_EQ(result[5], 0x104u);
}

// Level 1 of a 16 x 8 texture is uploaded from a padded buffer row, copied
// whole to level 1 of another texture, and a box of it read back.
TEST_F(VulkanCopyTest, UploadsLevelCopiesAndBoxedReadbacksPlaceTexelsExactly) {
    constexpr uint32_t kWidth = 8;
    constexpr uint32_t kHeight = 4;
    constexpr uint32_t kRowWidth = 16;
    // An offset other than zero shows that both the upload and the copy honour it.
    constexpr uint64_t kOffset = 256;
    auto first = makeTexture(*device_, RenderFormat::R32_UINT, RenderTextureFlags::NONE, 16, 8, 2);
    auto second = makeTexture(*device_, RenderFormat::R32_UINT, RenderTextureFlags::NONE, 16, 8, 2);
    // The size is 256 + 16 * 4 * 4 = 512 bytes: the offset and four rows of 16 words, of which
    // only the first 8 hold texels.
    auto staging = device_->createBuffer({kOffset + kRowWidth * kHeight * 4, RenderHeapType::UPLOAD});
    auto readback = device_->createBuffer({4 * 2 * 4, RenderHeapType::READBACK});
    // The filler stays in the padding of each row. If the copy ignored the row width and read rows
    // of 8, these values would turn up in the texture.
    std::vector<uint32_t> texels(kRowWidth * kHeight, 0xDEAD);
    for (uint32_t y = 0; y < kHeight; y++) {
        for (uint32_t x = 0; x < kWidth; x++) {
            // The value encodes the position: row 1, column 3 holds 103.
            texels[y * kRowWidth + x] = y * 100 + x;
        }
    }
    upload(*staging, texels, kOffset);
    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier read = {staging.get(), RenderBufferAccess::READ};
        const RenderTextureBarrier upload = {first.get(), RenderTextureLayout::COPY_DEST};
        list.barriers(RenderBarrierStages::COPY, &read, 1, &upload, 1);
        list.copyTextureRegion(subresourceOf(first.get(), 1),
                               footprintOf(staging.get(), RenderFormat::R32_UINT, kWidth, kHeight, kRowWidth, kOffset));
        // The first texture goes from copy destination to copy source, so that the level copy
        // waits for the upload and finds the layout it needs.
        const RenderTextureBarrier copy[] = {{first.get(), RenderTextureLayout::COPY_SOURCE},
                                             {second.get(), RenderTextureLayout::COPY_DEST}};
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, copy, 2);
        // No box: all of level 1, which is 8 x 4, not the 16 x 8 of level 0.
        list.copyTextureRegion(subresourceOf(second.get(), 1), subresourceOf(first.get(), 1));
        const RenderTextureBarrier source = {second.get(), RenderTextureLayout::COPY_SOURCE};
        const RenderBufferBarrier destination = {readback.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStages::COPY, &destination, 1, &source, 1);
        // The box covers x 3 to 6 and y 1 to 2 of level 1, which are 4 x 2 texels.
        const RenderBox box = {3, 1, 0, 7, 3, 1};
        // The buffer's row width equals the box width, so the two rows lie next to each other and
        // can be compared as one list: 103 to 106, then 203 to 206.
        list.copyTextureRegion(footprintOf(readback.get(), RenderFormat::R32_UINT, 4, 2, 4),
                               subresourceOf(second.get(), 1), 0, 0, 0, &box);
        const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    });
    EXPECT_EQ(readBack<uint32_t>(*readback, 8), (std::vector<uint32_t>{103, 104, 105, 106, 203, 204, 205, 206}));
}

TEST_F(VulkanCopyTest, TextureCopiesEveryMipLevel) {
    constexpr uint32_t kLevels = 3;
    auto source = makeTexture(*device_, RenderFormat::R32_UINT, RenderTextureFlags::NONE, 8, 4, kLevels);
    auto copy = makeTexture(*device_, RenderFormat::R32_UINT, RenderTextureFlags::NONE, 8, 4, kLevels);
    // Level l is (8 >> l) x (4 >> l), at least 1: 32 + 8 + 2 texels.
    const uint32_t widths[] = {8, 4, 2};
    const uint32_t heights[] = {4, 2, 1};
    // Every level gets a slot of 256 bytes. The largest needs 8 * 4 * 4 = 128, so the slots do not
    // overlap.
    const uint64_t offsets[] = {0, 256, 512};
    auto staging = device_->createBuffer({768, RenderHeapType::UPLOAD});
    auto readback = device_->createBuffer({768, RenderHeapType::READBACK});
    for (uint32_t level = 0; level < kLevels; level++) {
        // Each level is filled with its own value, so a level copied to the wrong place or left
        // out cannot pass.
        upload(*staging, std::vector<uint32_t>(widths[level] * heights[level], 0xA0 + level), offsets[level]);
    }
    submitCommands([&](RenderCommandList& list) {
        const RenderBufferBarrier read = {staging.get(), RenderBufferAccess::READ};
        const RenderTextureBarrier fill = {source.get(), RenderTextureLayout::COPY_DEST};
        list.barriers(RenderBarrierStages::COPY, &read, 1, &fill, 1);
        for (uint32_t level = 0; level < kLevels; level++) {
            list.copyTextureRegion(subresourceOf(source.get(), level),
                                   footprintOf(staging.get(), RenderFormat::R32_UINT, widths[level], heights[level],
                                               widths[level], offsets[level]));
        }
        // The barriers name whole textures, not levels, so one transition each prepares all three
        // levels for copyTexture.
        const RenderTextureBarrier whole[] = {{source.get(), RenderTextureLayout::COPY_SOURCE},
                                              {copy.get(), RenderTextureLayout::COPY_DEST}};
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, whole, 2);
        list.copyTexture(copy.get(), source.get());
        const RenderTextureBarrier back = {copy.get(), RenderTextureLayout::COPY_SOURCE};
        const RenderBufferBarrier destination = {readback.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStages::COPY, &destination, 1, &back, 1);
        for (uint32_t level = 0; level < kLevels; level++) {
            list.copyTextureRegion(footprintOf(readback.get(), RenderFormat::R32_UINT, widths[level], heights[level],
                                               widths[level], offsets[level]),
                                   subresourceOf(copy.get(), level));
        }
        const RenderBufferBarrier host = {readback.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
    });
    for (uint32_t level = 0; level < kLevels; level++) {
        EXPECT_EQ(readBack<uint32_t>(*readback, widths[level] * heights[level], offsets[level]),
                  std::vector<uint32_t>(widths[level] * heights[level], 0xA0 + level))
            << "level " << level;
    }
}

TEST_F(VulkanCopyTest, FourSampleTargetsResolveWholeOrByRegion) {
    constexpr uint32_t kSize = 8;
    // Vulkan's sample count bits equal the count they stand for, so 0x4 is four samples. Without
    // it the multisampled texture below could not be created.
    ASSERT_NE(device_->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & 0x4, 0u);
    auto samples =
        makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, kSize, kSize, 1, 4);
    auto resolved = makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE, kSize, kSize);
    auto framebuffer = framebufferOf(samples.get(), nullptr);
    auto readback = device_->createBuffer({kSize * kSize * 4, RenderHeapType::READBACK});
    const float first[4] = {1, 0, 0, 1};
    const float second[4] = {0, 1, 0, 1};
    submitCommands([&](RenderCommandList& list) {
        const RenderTextureBarrier draw = {samples.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &draw, 1);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, first);
        // This array is used for both resolves, as the source returns to COLOR_WRITE in between.
        const RenderTextureBarrier resolve[] = {{samples.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                {resolved.get(), RenderTextureLayout::RESOLVE_DEST}};
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, resolve, 2);
        list.resolveTexture(resolved.get(), samples.get());

        // The samples were left as a resolve source, so they need their drawing layout back before
        // the second clear.
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &draw, 1);
        list.setFramebuffer(framebuffer.get());
        list.clearColor(0, second);
        // The resolved texture is listed again although its layout does not change: the second
        // resolve writes texels that the first one wrote, and such writes need a barrier to order
        // them.
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, resolve, 2);
        const RenderRect corner = {0, 0, 2, 3};
        // The 2 x 3 corner lands at (5, 4), covering x 5 to 6 and y 4 to 6. All samples of a pixel
        // hold the same green, so their average is exact. Pixels outside the region must keep the
        // red of the first resolve.
        list.resolveTextureRegion(resolved.get(), 5, 4, samples.get(), &corner, RenderResolveMode::AVERAGE);
        recordReadback(list, resolved.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM, kSize, kSize);
    });
    const std::vector<uint32_t> pixels = readBack<uint32_t>(*readback, kSize * kSize);
    for (uint32_t y = 0; y < kSize; y++) {
        for (uint32_t x = 0; x < kSize; x++) {
            const bool region = x >= 5 && x < 7 && y >= 4 && y < 7;
            EXPECT_EQ(pixels[y * kSize + x], region ? 0xFF00FF00u : 0xFF0000FFu) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(VulkanCopyTest, TimestampsAroundWorkAdvance) {
    // 8 MiB gives the copy a duration that the timestamps can measure. The contents are never set,
    // because only the time matters.
    constexpr uint64_t kBytes = 8 << 20;
    auto queries = device_->createQueryPool(2);
    auto source = device_->createBuffer({kBytes, RenderHeapType::DEFAULT});
    auto destination = device_->createBuffer({kBytes, RenderHeapType::DEFAULT});
    submitCommands([&](RenderCommandList& list) {
        // Vulkan requires a query to be reset before it is written.
        list.resetQueryPool(queries.get(), 0, 2);
        list.writeTimestamp(queries.get(), 0);
        const RenderBufferBarrier copy[] = {{source.get(), RenderBufferAccess::READ},
                                            {destination.get(), RenderBufferAccess::WRITE}};
        list.barriers(RenderBarrierStages::COPY, copy, 2, nullptr, 0);
        list.copyBuffer(destination.get(), source.get());
        list.writeTimestamp(queries.get(), 1);
    });
    // Fetches the values into the pool, where getResults then finds them. It comes after
    // submitCommands, which returns once the fence wait is over.
    queries->queryResults();
    ASSERT_EQ(queries->getCount(), 2u);
    const uint64_t* results = queries->getResults();
    EXPECT_GT(results[0], 0u);
    // Strictly greater: equal stamps would mean that the copy between them left no trace in the
    // timing.
    EXPECT_GT(results[1], results[0]);
}

} // namespace
} // namespace strata::test
