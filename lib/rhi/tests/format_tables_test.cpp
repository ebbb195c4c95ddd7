// The enumerations of both back ends' translation tables, checked against
// the published equivalents written out here.
#include <gtest/gtest.h>

#include <optional>

#include "d3d12/portable/d3d12_translation.h"
#include "vulkan/vulkan_translation.h"

namespace strata::test {
namespace {

// Pins the values that free translation functions return when they turn the render interface's
// formats, layouts, flags and queue or heap types into Vulkan and Direct3D 12 ones. No device is
// created, so both back ends' tables are checked side by side. The larger tests walk a local array
// of cases and stream the input into the failure message, which identifies the row that broke.
// Numbers outside an enumeration are cast into it on purpose, to fix what each function falls back
// to. The tests share no state and need no order.
TEST(FormatTables, ShadersViewDepthFormatsThroughTheirColourEquivalents) {
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::D32_FLOAT), DxgiFormat::R32_FLOAT);
    // The typeless X8X24 part means that a view in this format reads depth alone, not stencil.
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::D32_FLOAT_S8_UINT), DxgiFormat::R32_FLOAT_X8X24_TYPELESS);
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::R8G8B8A8_UNORM), DxgiFormat::R8G8B8A8_UNORM);
    EXPECT_TRUE(hasStencil(RenderFormat::D32_FLOAT_S8_UINT));
    EXPECT_FALSE(hasStencil(RenderFormat::D32_FLOAT));
}

TEST(FormatTables, TextureLayoutsBecomeVulkanImageLayouts) {
    // Layouts are plain numbers so that 11 and 0xFFFFFFFF can be passed too; both must come back
    // as UNDEFINED. Rows 6 and 8 share one Vulkan layout, as do 7 and 9, so the mapping cannot be
    // inverted.
    const struct {
        uint32_t layout;
        VkImageLayout vulkan;
    } cases[] = {
        {0, VK_IMAGE_LAYOUT_UNDEFINED},
        {1, VK_IMAGE_LAYOUT_GENERAL},
        {2, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
        {3, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
        {4, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
        {5, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
        {6, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
        {7, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {8, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
        {9, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
        {10, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR},
        {11, VK_IMAGE_LAYOUT_UNDEFINED},
        {0xFFFFFFFF, VK_IMAGE_LAYOUT_UNDEFINED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vulkanImageLayoutOf(RenderTextureLayout(c.layout)), c.vulkan) << "layout " << c.layout;
    }
}

TEST(FormatTables, DepthAspectFollowsTheDepthTargetFlag) {
    const VkImageAspectFlags depthStencil = VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    // The two aspects differ only for a format with stencil: the resource aspect names both
    // planes, while the view aspect is computed from the flags alone and stays at depth. Vulkan
    // lets a view that shaders sample select depth or stencil, not both.
    const struct {
        RenderFormat format;
        RenderTextureFlags flags;
        VkImageAspectFlags resource;
        VkImageAspectFlags view;
    } cases[] = {
        {RenderFormat::D32_FLOAT_S8_UINT, RenderTextureFlags::DEPTH_TARGET, depthStencil, VK_IMAGE_ASPECT_DEPTH_BIT},
        {RenderFormat::D32_FLOAT, RenderTextureFlags::DEPTH_TARGET, VK_IMAGE_ASPECT_DEPTH_BIT,
         VK_IMAGE_ASPECT_DEPTH_BIT},
        {RenderFormat::D16_UNORM, RenderTextureFlags::DEPTH_TARGET, VK_IMAGE_ASPECT_DEPTH_BIT,
         VK_IMAGE_ASPECT_DEPTH_BIT},
        // A depth format without the flag is an ordinary colour texture.
        {RenderFormat::D32_FLOAT, RenderTextureFlags::NONE, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_ASPECT_COLOR_BIT},
        {RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::RENDER_TARGET, VK_IMAGE_ASPECT_COLOR_BIT,
         VK_IMAGE_ASPECT_COLOR_BIT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vulkanResourceAspectOf(c.format, c.flags), c.resource) << "format " << uint32_t(c.format);
        EXPECT_EQ(vulkanViewAspectOf(c.flags), c.view) << "format " << uint32_t(c.format);
    }
}

TEST(FormatTables, TextureFlagsReachEachApiOnlyWhereThatApiReadsThem) {
    // Expected in every row, even for NONE, so any texture can be copied from, copied to and
    // sampled without asking for it.
    const VkImageUsageFlags always =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // STORAGE changes only the Vulkan usage and UNORDERED_ACCESS only the Direct3D 12 flags. A
    // texture that needs both effects must carry both flags, as the last row does: it gets the
    // storage usage bit and 0x4.
    const struct {
        RenderTextureFlags flags;
        VkImageUsageFlags usage;
        VkImageCreateFlags createFlags;
        uint32_t resourceFlags;
    } cases[] = {
        {RenderTextureFlags::NONE, always, 0, 0},
        {RenderTextureFlags::RENDER_TARGET, always | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 0, 0x1},
        {RenderTextureFlags::DEPTH_TARGET, always | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, 0, 0x2},
        {RenderTextureFlags::STORAGE, always | VK_IMAGE_USAGE_STORAGE_BIT, 0, 0},
        {RenderTextureFlags::UNORDERED_ACCESS, always, 0, 0x4},
        {RenderTextureFlags::CUBE, always, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT, 0},
        {RenderTextureFlags::STORAGE | RenderTextureFlags::UNORDERED_ACCESS, always | VK_IMAGE_USAGE_STORAGE_BIT, 0,
         0x4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vulkanImageUsageOf(c.flags), c.usage) << "flags " << uint32_t(c.flags);
        EXPECT_EQ(vulkanImageCreateFlagsOf(c.flags), c.createFlags) << "flags " << uint32_t(c.flags);
        EXPECT_EQ(uint32_t(d3d12ResourceFlagsOf(c.flags)), c.resourceFlags) << "flags " << uint32_t(c.flags);
    }
}

TEST(FormatTables, ArrangementsAndTextureSizeFields) {
    EXPECT_EQ(vulkanImageTilingOf(RenderTextureArrangement::DEVICE_CHOSEN), VK_IMAGE_TILING_OPTIMAL);
    EXPECT_EQ(vulkanImageTilingOf(RenderTextureArrangement::ROW_MAJOR), VK_IMAGE_TILING_LINEAR);
    EXPECT_EQ(d3d12TextureLayoutOf(RenderTextureArrangement::ROW_MAJOR), D3D12TextureLayoutValue::ROW_MAJOR);
    // A value outside the enumeration falls back to UNKNOWN, which in Direct3D 12 leaves the
    // layout to the driver.
    EXPECT_EQ(d3d12TextureLayoutOf(RenderTextureArrangement(7)), D3D12TextureLayoutValue::UNKNOWN);

    // Direct3D 12 keeps depth and array size in one field, so the dimension decides which is read.
    // The volume must yield its depth of 32 rather than its array size of 1, and the cube its 6
    // layers.
    RenderTextureDesc volume;
    volume.dimension = RenderTextureDimension::TEXTURE_3D;
    volume.depth = 32;
    volume.arraySize = 1;
    RenderTextureDesc cube;
    cube.dimension = RenderTextureDimension::TEXTURE_2D;
    cube.arraySize = 6;
    EXPECT_EQ(d3d12DepthOrArraySize(volume), 32);
    EXPECT_EQ(d3d12DepthOrArraySize(cube), 6);
    // Mip 2 of array layer 3 with 5 mips per layer: 2 + 3 * 5 = 17. Swapping the first two
    // arguments would give 3 + 2 * 5 = 13.
    EXPECT_EQ(d3d12SubresourceIndex(2, 3, 5), 17u);
}

TEST(FormatTables, RectanglesReachVulkanAsOffsetAndExtent) {
    // The input holds edges, not a size: left 10, top 20, right 30, bottom 60. The extent is
    // therefore 30 - 10 = 20 by 60 - 20 = 40.
    const VkRect2D rect = vulkanRectOf({10, 20, 30, 60});
    EXPECT_EQ(rect.offset.x, 10);
    EXPECT_EQ(rect.offset.y, 20);
    EXPECT_EQ(rect.extent.width, 20u);
    EXPECT_EQ(rect.extent.height, 40u);
}

TEST(FormatTables, OnlyThreeFormatsIndexVertices) {
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R16_UINT), VK_INDEX_TYPE_UINT16);
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R32_UINT), VK_INDEX_TYPE_UINT32);
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R8_UINT), VK_INDEX_TYPE_UINT8_EXT);
    // MAX_ENUM marks a format that cannot index; it is not a type to hand to Vulkan. The bound
    // variant in the next test reports the same format as an empty optional.
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R16_SINT), VK_INDEX_TYPE_MAX_ENUM);
}

TEST(FormatTables, EightBitIndicesAreBoundOnlyWhereTheDeviceHasThem) {
    using F = RenderFormat;
    // The device's 8-bit support matters only to R8_UINT. The 16-bit and 32-bit formats bind
    // without it, and R16_SINT stays unbound even with it.
    const struct {
        F format;
        bool uint8Indices;
        std::optional<VkIndexType> bound;
    } cases[] = {
        {F::R8_UINT, true, VK_INDEX_TYPE_UINT8_EXT}, {F::R8_UINT, false, std::nullopt},
        {F::R16_UINT, false, VK_INDEX_TYPE_UINT16},  {F::R32_UINT, false, VK_INDEX_TYPE_UINT32},
        {F::R16_SINT, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vulkanBoundIndexTypeOf(c.format, c.uint8Indices), c.bound)
            << "format " << uint32_t(c.format) << (c.uint8Indices ? " with" : " without") << " 8-bit indices";
    }
}

TEST(FormatTables, QueueTypesAndHeapTypesOfDirect3D12) {
    EXPECT_EQ(d3d12ListTypeOf(RenderCommandListType::DIRECT), D3D12ListType::DIRECT);
    EXPECT_EQ(d3d12ListTypeOf(RenderCommandListType::COMPUTE), D3D12ListType::COMPUTE);
    EXPECT_EQ(d3d12ListTypeOf(RenderCommandListType::COPY), D3D12ListType::COPY);
    // An empty result, not a default queue type, answers both NONE and the out-of-range 9, so a
    // caller has to check before using the value.
    EXPECT_FALSE(d3d12ListTypeOf(RenderCommandListType::NONE));
    EXPECT_FALSE(d3d12ListTypeOf(RenderCommandListType(9)));

    // Heap types do have a default, unlike the list types above: 0 and the out-of-range 5 both
    // become DEFAULT.
    const struct {
        uint32_t heap;
        D3D12HeapTypeValue d3d12;
    } heaps[] = {
        {0, D3D12HeapTypeValue::DEFAULT},  {1, D3D12HeapTypeValue::DEFAULT},    {2, D3D12HeapTypeValue::UPLOAD},
        {3, D3D12HeapTypeValue::READBACK}, {4, D3D12HeapTypeValue::GPU_UPLOAD}, {5, D3D12HeapTypeValue::DEFAULT},
    };
    for (const auto& c : heaps) {
        EXPECT_EQ(d3d12HeapTypeOf(RenderHeapType(c.heap)), c.d3d12) << "heap type " << c.heap;
    }
    EXPECT_EQ(renderDeviceTypeOf(VK_PHYSICAL_DEVICE_TYPE_CPU), RenderDeviceType::CPU);
    // 9 is not a core Vulkan device type, and such values are reported as OTHER.
    EXPECT_EQ(renderDeviceTypeOf(VkPhysicalDeviceType(9)), RenderDeviceType::OTHER);
}

} // namespace
} // namespace strata::test
