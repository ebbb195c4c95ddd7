// Every render format as the two APIs name it, through the public headers
// alone, checked against the published equivalents written out here.
#include <gtest/gtest.h>

#include <iterator>

#include "strata/render_dxgi_format.h"
#include "strata/render_vulkan_format.h"

namespace strata::test {
namespace {

// Holds one row for each render format and compares the library's size, Vulkan, DXGI and
// block-compression lookups with it. The rows stand in enum order, so a row's index is also the
// numeric value of its format; the first test asserts this before it trusts a row. That test walks
// the whole table, while the second passes values beyond the last format and checks the fallback
// of each lookup. The lookups are called with a format value alone, so neither test needs a device
// or any call order.
struct FormatCase {
    RenderFormat format;
    // Bytes per texel for plain formats and per 4x4 block for the BC formats. R32G32B32 is 3
    // channels of 4 bytes, so 12, while a BC1 block of 16 texels takes 8.
    uint32_t bytes;
    // Vulkan has no typeless formats, so a typeless row names a concrete one: SFLOAT for 16-bit
    // and 32-bit channels, UNORM for 8-bit channels and for BC1 to BC5 and BC7, and UFLOAT for
    // BC6H. Several rows therefore share one Vulkan format, and the mapping cannot be reversed.
    VkFormat vulkan;
    // DXGI keeps typeless formats apart, so these rows mostly match by name. D32_FLOAT_S8_UINT is
    // the exception: it maps to the typeless R32G8X24 layout, whose 64 bits agree with the 8 bytes
    // in its row.
    DxgiFormat dxgi;
};

// A new format needs its row at the position of its enum value. NONE comes first and has size 1,
// not 0. The BC formats form one unbroken run at the end, which the block-compression check relies
// on.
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

// Runs every row through the four lookups. A failure message carries the index, which is both the
// row and the enum value.
TEST(FormatTables, EveryFormatHasItsSizeAndBothApiFormats) {
    // Stops the test if the enum and the table differ in length, since the loop below indexes the
    // table up to kRenderFormatCount.
    ASSERT_EQ(std::size(kFormats), kRenderFormatCount);
    for (uint32_t i = 0; i < kRenderFormatCount; i++) {
        const FormatCase& c = kFormats[i];
        // An assertion, because one row inserted in the wrong place would shift all later ones and
        // bury the cause under many mismatches.
        ASSERT_EQ(uint32_t(c.format), i) << "the table above is out of order";
        EXPECT_EQ(RenderFormatSize(c.format), c.bytes) << "format " << i;
        EXPECT_EQ(vulkanFormatOf(c.format), c.vulkan) << "format " << i;
        EXPECT_EQ(dxgiFormatOf(c.format), c.dxgi) << "format " << i;
        // The 54 rows from NONE (0) to R8_SINT (53) are uncompressed, and BC1_TYPELESS is row 54.
        // A format added before the BC run moves this boundary, so the number must change with it.
        EXPECT_EQ(isBlockCompressed(c.format), i >= 54) << "format " << i;
    }
}

// Covers values that fit the enum's underlying type but name no format, such as one cast from a
// bad integer. Each lookup must return a fixed fallback instead of reading beyond its data.
TEST(FormatTables, ValuesPastTheLastFormatAreRejectedByBothApis) {
    // The first value is exactly one past the last format, which catches an off-by-one bound; the
    // other two lie further out, up to the largest 32-bit value.
    for (uint32_t value : {kRenderFormatCount, 200u, 0xFFFFFFFFu}) {
        // The same size as NONE, so a caller that divides by the size does not divide by zero.
        EXPECT_EQ(RenderFormatSize(RenderFormat(value)), 1u);
        EXPECT_EQ(vulkanFormatOf(RenderFormat(value)), VK_FORMAT_UNDEFINED);
        // DXGI tells the two cases apart: NONE gives UNKNOWN, while a value out of range gives
        // INVALID. Vulkan answers UNDEFINED for both.
        EXPECT_EQ(dxgiFormatOf(RenderFormat(value)), DxgiFormat::INVALID);
        // Pins the number behind INVALID as well, so renumbering that enumerator fails here.
        EXPECT_EQ(uint32_t(dxgiFormatOf(RenderFormat(value))), 0xFFFFFFFFu);
        EXPECT_FALSE(isBlockCompressed(RenderFormat(value)));
    }
}

} // namespace
} // namespace strata::test
