/*
 * Maps strata's formats, list types, heap types, texture flags and sizes to their Direct3D 12 and
 * DXGI counterparts. Formats go through one constant table, and the shader view format is derived
 * from that table's result, so a format is mapped in a single place. The functions keep no state
 * and depend on their arguments alone.
 */
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Indexed by the numeric value of RenderFormat, so the rows must stay in that enumeration's order.
// A row left out shifts the later formats by one, and the compiler does not object: the array is
// sized by kRenderFormatCount and its end is filled with zero values.
constexpr DxgiFormat kDxgiFormats[kRenderFormatCount] = {
    DxgiFormat::UNKNOWN,
    DxgiFormat::R32G32B32A32_TYPELESS,
    DxgiFormat::R32G32B32A32_FLOAT,
    DxgiFormat::R32G32B32A32_UINT,
    DxgiFormat::R32G32B32A32_SINT,
    DxgiFormat::R32G32B32_TYPELESS,
    DxgiFormat::R32G32B32_FLOAT,
    DxgiFormat::R32G32B32_UINT,
    DxgiFormat::R32G32B32_SINT,
    DxgiFormat::R16G16B16A16_TYPELESS,
    DxgiFormat::R16G16B16A16_FLOAT,
    DxgiFormat::R16G16B16A16_UNORM,
    DxgiFormat::R16G16B16A16_UINT,
    DxgiFormat::R16G16B16A16_SNORM,
    DxgiFormat::R16G16B16A16_SINT,
    DxgiFormat::R32G32_TYPELESS,
    DxgiFormat::R32G32_FLOAT,
    DxgiFormat::R32G32_UINT,
    DxgiFormat::R32G32_SINT,
    DxgiFormat::R8G8B8A8_TYPELESS,
    DxgiFormat::R8G8B8A8_UNORM,
    DxgiFormat::R8G8B8A8_UINT,
    DxgiFormat::R8G8B8A8_SNORM,
    DxgiFormat::R8G8B8A8_SINT,
    DxgiFormat::B8G8R8A8_UNORM,
    DxgiFormat::R16G16_TYPELESS,
    DxgiFormat::R16G16_FLOAT,
    DxgiFormat::R16G16_UNORM,
    DxgiFormat::R16G16_UINT,
    DxgiFormat::R16G16_SNORM,
    DxgiFormat::R16G16_SINT,
    DxgiFormat::R32_TYPELESS,
    DxgiFormat::D32_FLOAT,
    // Created typeless so that depth-stencil and shader views can both see it.
    DxgiFormat::R32G8X24_TYPELESS,
    DxgiFormat::R32_FLOAT,
    DxgiFormat::R32_UINT,
    DxgiFormat::R32_SINT,
    DxgiFormat::R8G8_TYPELESS,
    DxgiFormat::R8G8_UNORM,
    DxgiFormat::R8G8_UINT,
    DxgiFormat::R8G8_SNORM,
    DxgiFormat::R8G8_SINT,
    DxgiFormat::R16_TYPELESS,
    DxgiFormat::R16_FLOAT,
    DxgiFormat::D16_UNORM,
    DxgiFormat::R16_UNORM,
    DxgiFormat::R16_UINT,
    DxgiFormat::R16_SNORM,
    DxgiFormat::R16_SINT,
    DxgiFormat::R8_TYPELESS,
    DxgiFormat::R8_UNORM,
    DxgiFormat::R8_UINT,
    DxgiFormat::R8_SNORM,
    DxgiFormat::R8_SINT,
    DxgiFormat::BC1_TYPELESS,
    DxgiFormat::BC1_UNORM,
    DxgiFormat::BC1_UNORM_SRGB,
    DxgiFormat::BC2_TYPELESS,
    DxgiFormat::BC2_UNORM,
    DxgiFormat::BC2_UNORM_SRGB,
    DxgiFormat::BC3_TYPELESS,
    DxgiFormat::BC3_UNORM,
    DxgiFormat::BC3_UNORM_SRGB,
    DxgiFormat::BC4_TYPELESS,
    DxgiFormat::BC4_UNORM,
    DxgiFormat::BC4_SNORM,
    DxgiFormat::BC5_TYPELESS,
    DxgiFormat::BC5_UNORM,
    DxgiFormat::BC5_SNORM,
    DxgiFormat::BC6H_TYPELESS,
    DxgiFormat::BC6H_UF16,
    DxgiFormat::BC6H_SF16,
    DxgiFormat::BC7_TYPELESS,
    DxgiFormat::BC7_UNORM,
    DxgiFormat::BC7_UNORM_SRGB,
};

} // namespace

DxgiFormat dxgiFormatOf(RenderFormat format) {
    // The unsigned index lets one comparison reject values on either side of the table. INVALID
    // keeps such a value apart from row 0, which is a legitimate UNKNOWN.
    const uint32_t index = uint32_t(format);
    return index < kRenderFormatCount ? kDxgiFormats[index] : DxgiFormat::INVALID;
}

DxgiFormat dxgiShaderViewFormatOf(RenderFormat format) {
    const DxgiFormat dxgi = dxgiFormatOf(format);
    switch (dxgi) {
        case DxgiFormat::D32_FLOAT:
            return DxgiFormat::R32_FLOAT;
        // This view exposes the 32-bit depth and leaves the stencil bits unread. The switch works
        // on the DXGI value, so it has to follow whatever the table creates the texture with.
        case DxgiFormat::R32G8X24_TYPELESS:
            return DxgiFormat::R32_FLOAT_X8X24_TYPELESS;
        default:
            return dxgi;
    }
}

std::optional<D3D12ListType> d3d12ListTypeOf(RenderCommandListType type) {
    switch (type) {
        case RenderCommandListType::DIRECT:
            return D3D12ListType::DIRECT;
        case RenderCommandListType::COMPUTE:
            return D3D12ListType::COMPUTE;
        case RenderCommandListType::COPY:
            return D3D12ListType::COPY;
        // Reached by NONE too, so a caller has to test the optional before using it.
        default:
            return std::nullopt;
    }
}

D3D12HeapTypeValue d3d12HeapTypeOf(RenderHeapType type) {
    switch (type) {
        case RenderHeapType::UPLOAD:
            return D3D12HeapTypeValue::UPLOAD;
        case RenderHeapType::READBACK:
            return D3D12HeapTypeValue::READBACK;
        case RenderHeapType::GPU_UPLOAD:
            return D3D12HeapTypeValue::GPU_UPLOAD;
        default:
            return D3D12HeapTypeValue::DEFAULT;
    }
}

D3D12ResourceFlagValues d3d12ResourceFlagsOf(RenderTextureFlags flags) {
    // Each bit is translated by itself, so the two enumerations need not share bit positions.
    // RENDER_TARGET with UNORDERED_ACCESS gives 0x1 | 0x4 = 0x5.
    uint32_t result = 0;
    if (hasAny(flags, RenderTextureFlags::RENDER_TARGET)) {
        result |= uint32_t(D3D12ResourceFlagValues::ALLOW_RENDER_TARGET);
    }
    if (hasAny(flags, RenderTextureFlags::DEPTH_TARGET)) {
        result |= uint32_t(D3D12ResourceFlagValues::ALLOW_DEPTH_STENCIL);
    }
    if (hasAny(flags, RenderTextureFlags::UNORDERED_ACCESS)) {
        result |= uint32_t(D3D12ResourceFlagValues::ALLOW_UNORDERED_ACCESS);
    }
    return D3D12ResourceFlagValues(result);
}

D3D12TextureLayoutValue d3d12TextureLayoutOf(RenderTextureArrangement arrangement) {
    return arrangement == RenderTextureArrangement::ROW_MAJOR ? D3D12TextureLayoutValue::ROW_MAJOR
                                                              : D3D12TextureLayoutValue::UNKNOWN;
}

uint16_t d3d12DepthOrArraySize(const RenderTextureDesc& desc) {
    // The field has 16 bits, so the value must be at most 65535; 65536 would wrap to 0.
    return uint16_t(desc.dimension == RenderTextureDimension::TEXTURE_3D ? desc.depth : desc.arraySize);
}

uint32_t d3d12SubresourceIndex(uint32_t mipLevel, uint32_t arrayIndex, uint32_t mipLevels) {
    // The mip levels of one layer lie together, followed by those of the next layer. Level 2 of
    // layer 3 in a texture of 10 levels is 2 + 3 * 10 = 32. mipLevel must be below mipLevels, or
    // the index lands in a later layer.
    return mipLevel + arrayIndex * mipLevels;
}

} // namespace strata
