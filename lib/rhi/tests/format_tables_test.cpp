// Every render format and enumeration through both back ends' translation
// tables, checked against the published equivalents written out here.
#include <gtest/gtest.h>

#include <optional>

#include "d3d12/d3d12_translation.h"
#include "vulkan/vulkan_translation.h"

namespace strata {
namespace {

struct FormatCase {
    RenderFormat format;
    uint32_t bytes;
    VkFormat vulkan;
    DxgiFormat dxgi;
};

constexpr FormatCase kFormats[] = {
    {RenderFormat::NONE, 1, VK_FORMAT_UNDEFINED, DxgiFormat::UNKNOWN},
    {RenderFormat::R32G32B32A32_TYPELESS, 16, VK_FORMAT_R32G32B32A32_SFLOAT, DxgiFormat::R32G32B32A32_TYPELESS},
    {RenderFormat::R32G32B32A32_FLOAT, 16, VK_FORMAT_R32G32B32A32_SFLOAT, DxgiFormat::R32G32B32A32_FLOAT},
    {RenderFormat::R32G32B32A32_UINT, 16, VK_FORMAT_R32G32B32A32_UINT, DxgiFormat::R32G32B32A32_UINT},
    {RenderFormat::R32G32B32A32_SINT, 16, VK_FORMAT_R32G32B32A32_SINT, DxgiFormat::R32G32B32A32_SINT},
    {RenderFormat::R32G32B32_TYPELESS, 12, VK_FORMAT_R32G32B32_SFLOAT, DxgiFormat::R32G32B32_TYPELESS},
    {RenderFormat::R32G32B32_FLOAT, 12, VK_FORMAT_R32G32B32_SFLOAT, DxgiFormat::R32G32B32_FLOAT},
    {RenderFormat::R32G32B32_UINT, 12, VK_FORMAT_R32G32B32_UINT, DxgiFormat::R32G32B32_UINT},
    {RenderFormat::R32G32B32_SINT, 12, VK_FORMAT_R32G32B32_SINT, DxgiFormat::R32G32B32_SINT},
    {RenderFormat::R16G16B16A16_TYPELESS, 8, VK_FORMAT_R16G16B16A16_SFLOAT, DxgiFormat::R16G16B16A16_TYPELESS},
    {RenderFormat::R16G16B16A16_FLOAT, 8, VK_FORMAT_R16G16B16A16_SFLOAT, DxgiFormat::R16G16B16A16_FLOAT},
    {RenderFormat::R16G16B16A16_UNORM, 8, VK_FORMAT_R16G16B16A16_UNORM, DxgiFormat::R16G16B16A16_UNORM},
    {RenderFormat::R16G16B16A16_UINT, 8, VK_FORMAT_R16G16B16A16_UINT, DxgiFormat::R16G16B16A16_UINT},
    {RenderFormat::R16G16B16A16_SNORM, 8, VK_FORMAT_R16G16B16A16_SNORM, DxgiFormat::R16G16B16A16_SNORM},
    {RenderFormat::R16G16B16A16_SINT, 8, VK_FORMAT_R16G16B16A16_SINT, DxgiFormat::R16G16B16A16_SINT},
    {RenderFormat::R32G32_TYPELESS, 8, VK_FORMAT_R32G32_SFLOAT, DxgiFormat::R32G32_TYPELESS},
    {RenderFormat::R32G32_FLOAT, 8, VK_FORMAT_R32G32_SFLOAT, DxgiFormat::R32G32_FLOAT},
    {RenderFormat::R32G32_UINT, 8, VK_FORMAT_R32G32_UINT, DxgiFormat::R32G32_UINT},
    {RenderFormat::R32G32_SINT, 8, VK_FORMAT_R32G32_SINT, DxgiFormat::R32G32_SINT},
    {RenderFormat::R8G8B8A8_TYPELESS, 4, VK_FORMAT_R8G8B8A8_UNORM, DxgiFormat::R8G8B8A8_TYPELESS},
    {RenderFormat::R8G8B8A8_UNORM, 4, VK_FORMAT_R8G8B8A8_UNORM, DxgiFormat::R8G8B8A8_UNORM},
    {RenderFormat::R8G8B8A8_UINT, 4, VK_FORMAT_R8G8B8A8_UINT, DxgiFormat::R8G8B8A8_UINT},
    {RenderFormat::R8G8B8A8_SNORM, 4, VK_FORMAT_R8G8B8A8_SNORM, DxgiFormat::R8G8B8A8_SNORM},
    {RenderFormat::R8G8B8A8_SINT, 4, VK_FORMAT_R8G8B8A8_SINT, DxgiFormat::R8G8B8A8_SINT},
    {RenderFormat::B8G8R8A8_UNORM, 4, VK_FORMAT_B8G8R8A8_UNORM, DxgiFormat::B8G8R8A8_UNORM},
    {RenderFormat::R16G16_TYPELESS, 4, VK_FORMAT_R16G16_SFLOAT, DxgiFormat::R16G16_TYPELESS},
    {RenderFormat::R16G16_FLOAT, 4, VK_FORMAT_R16G16_SFLOAT, DxgiFormat::R16G16_FLOAT},
    {RenderFormat::R16G16_UNORM, 4, VK_FORMAT_R16G16_UNORM, DxgiFormat::R16G16_UNORM},
    {RenderFormat::R16G16_UINT, 4, VK_FORMAT_R16G16_UINT, DxgiFormat::R16G16_UINT},
    {RenderFormat::R16G16_SNORM, 4, VK_FORMAT_R16G16_SNORM, DxgiFormat::R16G16_SNORM},
    {RenderFormat::R16G16_SINT, 4, VK_FORMAT_R16G16_SINT, DxgiFormat::R16G16_SINT},
    {RenderFormat::R32_TYPELESS, 4, VK_FORMAT_R32_SFLOAT, DxgiFormat::R32_TYPELESS},
    {RenderFormat::D32_FLOAT, 4, VK_FORMAT_D32_SFLOAT, DxgiFormat::D32_FLOAT},
    {RenderFormat::D32_FLOAT_S8_UINT, 8, VK_FORMAT_D32_SFLOAT_S8_UINT, DxgiFormat::R32G8X24_TYPELESS},
    {RenderFormat::R32_FLOAT, 4, VK_FORMAT_R32_SFLOAT, DxgiFormat::R32_FLOAT},
    {RenderFormat::R32_UINT, 4, VK_FORMAT_R32_UINT, DxgiFormat::R32_UINT},
    {RenderFormat::R32_SINT, 4, VK_FORMAT_R32_SINT, DxgiFormat::R32_SINT},
    {RenderFormat::R8G8_TYPELESS, 2, VK_FORMAT_R8G8_UNORM, DxgiFormat::R8G8_TYPELESS},
    {RenderFormat::R8G8_UNORM, 2, VK_FORMAT_R8G8_UNORM, DxgiFormat::R8G8_UNORM},
    {RenderFormat::R8G8_UINT, 2, VK_FORMAT_R8G8_UINT, DxgiFormat::R8G8_UINT},
    {RenderFormat::R8G8_SNORM, 2, VK_FORMAT_R8G8_SNORM, DxgiFormat::R8G8_SNORM},
    {RenderFormat::R8G8_SINT, 2, VK_FORMAT_R8G8_SINT, DxgiFormat::R8G8_SINT},
    {RenderFormat::R16_TYPELESS, 2, VK_FORMAT_R16_SFLOAT, DxgiFormat::R16_TYPELESS},
    {RenderFormat::R16_FLOAT, 2, VK_FORMAT_R16_SFLOAT, DxgiFormat::R16_FLOAT},
    {RenderFormat::D16_UNORM, 2, VK_FORMAT_D16_UNORM, DxgiFormat::D16_UNORM},
    {RenderFormat::R16_UNORM, 2, VK_FORMAT_R16_UNORM, DxgiFormat::R16_UNORM},
    {RenderFormat::R16_UINT, 2, VK_FORMAT_R16_UINT, DxgiFormat::R16_UINT},
    {RenderFormat::R16_SNORM, 2, VK_FORMAT_R16_SNORM, DxgiFormat::R16_SNORM},
    {RenderFormat::R16_SINT, 2, VK_FORMAT_R16_SINT, DxgiFormat::R16_SINT},
    {RenderFormat::R8_TYPELESS, 1, VK_FORMAT_R8_UNORM, DxgiFormat::R8_TYPELESS},
    {RenderFormat::R8_UNORM, 1, VK_FORMAT_R8_UNORM, DxgiFormat::R8_UNORM},
    {RenderFormat::R8_UINT, 1, VK_FORMAT_R8_UINT, DxgiFormat::R8_UINT},
    {RenderFormat::R8_SNORM, 1, VK_FORMAT_R8_SNORM, DxgiFormat::R8_SNORM},
    {RenderFormat::R8_SINT, 1, VK_FORMAT_R8_SINT, DxgiFormat::R8_SINT},
    {RenderFormat::BC1_TYPELESS, 8, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, DxgiFormat::BC1_TYPELESS},
    {RenderFormat::BC1_UNORM, 8, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, DxgiFormat::BC1_UNORM},
    {RenderFormat::BC1_UNORM_SRGB, 8, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, DxgiFormat::BC1_UNORM_SRGB},
    {RenderFormat::BC2_TYPELESS, 16, VK_FORMAT_BC2_UNORM_BLOCK, DxgiFormat::BC2_TYPELESS},
    {RenderFormat::BC2_UNORM, 16, VK_FORMAT_BC2_UNORM_BLOCK, DxgiFormat::BC2_UNORM},
    {RenderFormat::BC2_UNORM_SRGB, 16, VK_FORMAT_BC2_SRGB_BLOCK, DxgiFormat::BC2_UNORM_SRGB},
    {RenderFormat::BC3_TYPELESS, 16, VK_FORMAT_BC3_UNORM_BLOCK, DxgiFormat::BC3_TYPELESS},
    {RenderFormat::BC3_UNORM, 16, VK_FORMAT_BC3_UNORM_BLOCK, DxgiFormat::BC3_UNORM},
    {RenderFormat::BC3_UNORM_SRGB, 16, VK_FORMAT_BC3_SRGB_BLOCK, DxgiFormat::BC3_UNORM_SRGB},
    {RenderFormat::BC4_TYPELESS, 8, VK_FORMAT_BC4_UNORM_BLOCK, DxgiFormat::BC4_TYPELESS},
    {RenderFormat::BC4_UNORM, 8, VK_FORMAT_BC4_UNORM_BLOCK, DxgiFormat::BC4_UNORM},
    {RenderFormat::BC4_SNORM, 8, VK_FORMAT_BC4_SNORM_BLOCK, DxgiFormat::BC4_SNORM},
    {RenderFormat::BC5_TYPELESS, 16, VK_FORMAT_BC5_UNORM_BLOCK, DxgiFormat::BC5_TYPELESS},
    {RenderFormat::BC5_UNORM, 16, VK_FORMAT_BC5_UNORM_BLOCK, DxgiFormat::BC5_UNORM},
    {RenderFormat::BC5_SNORM, 16, VK_FORMAT_BC5_SNORM_BLOCK, DxgiFormat::BC5_SNORM},
    {RenderFormat::BC6H_TYPELESS, 16, VK_FORMAT_BC6H_UFLOAT_BLOCK, DxgiFormat::BC6H_TYPELESS},
    {RenderFormat::BC6H_UF16, 16, VK_FORMAT_BC6H_UFLOAT_BLOCK, DxgiFormat::BC6H_UF16},
    {RenderFormat::BC6H_SF16, 16, VK_FORMAT_BC6H_SFLOAT_BLOCK, DxgiFormat::BC6H_SF16},
    {RenderFormat::BC7_TYPELESS, 16, VK_FORMAT_BC7_UNORM_BLOCK, DxgiFormat::BC7_TYPELESS},
    {RenderFormat::BC7_UNORM, 16, VK_FORMAT_BC7_UNORM_BLOCK, DxgiFormat::BC7_UNORM},
    {RenderFormat::BC7_UNORM_SRGB, 16, VK_FORMAT_BC7_SRGB_BLOCK, DxgiFormat::BC7_UNORM_SRGB},
};

TEST(FormatTables, EveryFormatHasItsSizeAndBothApiFormats) {
    ASSERT_EQ(std::size(kFormats), kRenderFormatCount);
    for (uint32_t i = 0; i < kRenderFormatCount; i++) {
        const FormatCase& c = kFormats[i];
        ASSERT_EQ(uint32_t(c.format), i) << "the table above is out of order";
        EXPECT_EQ(RenderFormatSize(c.format), c.bytes) << "format " << i;
        EXPECT_EQ(vulkanFormatOf(c.format), c.vulkan) << "format " << i;
        EXPECT_EQ(dxgiFormatOf(c.format), c.dxgi) << "format " << i;
        EXPECT_EQ(isBlockCompressed(c.format), i >= 54) << "format " << i;
    }
}

TEST(FormatTables, ValuesPastTheLastFormatAreRejectedByBothApis) {
    for (uint32_t value : {kRenderFormatCount, 200u, 0xFFFFFFFFu}) {
        EXPECT_EQ(RenderFormatSize(RenderFormat(value)), 1u);
        EXPECT_EQ(vulkanFormatOf(RenderFormat(value)), VK_FORMAT_UNDEFINED);
        EXPECT_EQ(dxgiFormatOf(RenderFormat(value)), DxgiFormat::INVALID);
        EXPECT_EQ(uint32_t(dxgiFormatOf(RenderFormat(value))), 0xFFFFFFFFu);
        EXPECT_FALSE(isBlockCompressed(RenderFormat(value)));
    }
}

TEST(FormatTables, ShadersViewDepthFormatsThroughTheirColourEquivalents) {
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::D32_FLOAT), DxgiFormat::R32_FLOAT);
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::D32_FLOAT_S8_UINT), DxgiFormat::R32_FLOAT_X8X24_TYPELESS);
    EXPECT_EQ(dxgiShaderViewFormatOf(RenderFormat::R8G8B8A8_UNORM), DxgiFormat::R8G8B8A8_UNORM);
    EXPECT_TRUE(hasStencil(RenderFormat::D32_FLOAT_S8_UINT));
    EXPECT_FALSE(hasStencil(RenderFormat::D32_FLOAT));
}

TEST(FormatTables, TextureLayoutsBecomeVulkanImageLayouts) {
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
    const VkImageUsageFlags always =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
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
    EXPECT_EQ(d3d12TextureLayoutOf(RenderTextureArrangement(7)), D3D12TextureLayoutValue::UNKNOWN);

    RenderTextureDesc volume;
    volume.dimension = RenderTextureDimension::TEXTURE_3D;
    volume.depth = 32;
    volume.arraySize = 1;
    RenderTextureDesc cube;
    cube.dimension = RenderTextureDimension::TEXTURE_2D;
    cube.arraySize = 6;
    EXPECT_EQ(d3d12DepthOrArraySize(volume), 32);
    EXPECT_EQ(d3d12DepthOrArraySize(cube), 6);
    EXPECT_EQ(d3d12SubresourceIndex(2, 3, 5), 17u);
}

TEST(FormatTables, RectanglesReachVulkanAsOffsetAndExtent) {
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
    EXPECT_EQ(vulkanIndexTypeOf(RenderFormat::R16_SINT), VK_INDEX_TYPE_MAX_ENUM);
}

TEST(FormatTables, EightBitIndicesAreBoundOnlyWhereTheDeviceHasThem) {
    using F = RenderFormat;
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
    EXPECT_FALSE(d3d12ListTypeOf(RenderCommandListType::NONE));
    EXPECT_FALSE(d3d12ListTypeOf(RenderCommandListType(9)));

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
    EXPECT_EQ(renderDeviceTypeOf(VkPhysicalDeviceType(9)), RenderDeviceType::OTHER);
}

} // namespace
} // namespace strata
