/*
 * Maps buffer, view and sampler descriptions to the numbers Direct3D 12 expects. Each function is
 * a pure translation that depends on its argument alone, so calls need no order. Values outside
 * the handled ranges fall back to a default instead of reporting an error.
 */
#include "d3d12/portable/d3d12_resource_values.h"

namespace strata {

D3D12ResourceStateValue d3d12BufferInitialStateOf(const RenderBufferDesc& desc) {
    // Tested before the heap type because Direct3D 12 requires acceleration structure buffers to
    // be created in this state and to stay in it.
    if (hasAny(desc.flags, RenderBufferFlags::ACCELERATION_STRUCTURE)) {
        return D3D12ResourceStateValue::STATE_RAYTRACING_ACCELERATION_STRUCTURE;
    }
    // Direct3D 12 fixes the starting state of upload and readback heaps; other heaps start in the
    // common state.
    switch (desc.heapType) {
        case RenderHeapType::UPLOAD:
            return D3D12ResourceStateValue::STATE_GENERIC_READ;
        case RenderHeapType::READBACK:
            return D3D12ResourceStateValue::STATE_COPY_DEST;
        default:
            return D3D12ResourceStateValue::STATE_COMMON;
    }
}

// One matching flag is enough. Builds write results and scratch through unordered access, so those
// buffers need it even when UNORDERED_ACCESS was not requested.
bool d3d12BufferAllowsUnorderedAccess(RenderBufferFlags flags) {
    return hasAny(flags, RenderBufferFlags::ACCELERATION_STRUCTURE | RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH |
                             RenderBufferFlags::UNORDERED_ACCESS);
}

uint32_t d3d12ComponentMappingOf(const RenderComponentMapping& mapping) {
    // D3D12_SHADER_COMPONENT_MAPPING: components 0 to 3, then the forced 0 and 1.
    auto source = [](RenderSwizzle swizzle, uint32_t own) -> uint32_t {
        switch (swizzle) {
            case RenderSwizzle::ZERO:
                return 4;
            case RenderSwizzle::ONE:
                return 5;
            case RenderSwizzle::R:
                return 0;
            case RenderSwizzle::G:
                return 1;
            case RenderSwizzle::B:
                return 2;
            case RenderSwizzle::A:
                return 3;
            default:
                // Any other swizzle, identity included, keeps the channel in its own place.
                return own;
        }
    };
    // Three bits per channel, plus bit 12, which Direct3D 12 wants set so that a valid mapping is
    // never zero. Identity gives 0 + 8 + 128 + 1536 + 4096 = 0x1688; swapping red and blue gives
    // 0x160A.
    return source(mapping.r, 0) | (source(mapping.g, 1) << 3) | (source(mapping.b, 2) << 6) |
           (source(mapping.a, 3) << 9) | (1u << 12);
}

D3D12SamplerValues d3d12SamplerOf(const RenderSamplerDesc& desc) {
    D3D12SamplerValues values;
    if (desc.anisotropyEnabled) {
        // The anisotropic value already contains the three linear bits, so the separate filters
        // are ignored. Trilinear gives 0x15, or 0x95 with comparison; anisotropic with comparison
        // gives 0xD5.
        values.filter = kD3D12FilterAnisotropic;
    } else {
        values.filter = (desc.minFilter == RenderFilter::LINEAR ? kD3D12FilterMinLinear : 0) |
                        (desc.magFilter == RenderFilter::LINEAR ? kD3D12FilterMagLinear : 0) |
                        (desc.mipmapMode == RenderMipmapMode::LINEAR ? kD3D12FilterMipLinear : 0);
    }
    if (desc.comparisonEnabled) {
        values.filter |= kD3D12FilterComparison;
    }
    auto address = [](RenderTextureAddressMode mode) {
        const uint32_t value = uint32_t(mode);
        // Modes 2 to 5 pass through unchanged, which relies on the renderer's enum sharing
        // Direct3D's numbering; anything else wraps.
        return value >= 2 && value <= 5 ? value : kD3D12AddressWrap;
    };
    values.addressU = address(desc.addressU);
    values.addressV = address(desc.addressV);
    values.addressW = address(desc.addressW);
    values.mipLODBias = desc.mipLODBias;
    values.maxAnisotropy = desc.anisotropyEnabled ? desc.maxAnisotropy : 1;
    const uint32_t comparison = uint32_t(desc.comparisonFunc);
    // The function counts only while comparison is enabled; a number outside 2 to 8 becomes never,
    // though the filter keeps its comparison bit.
    values.comparisonFunc =
        desc.comparisonEnabled && comparison >= 2 && comparison <= 8 ? comparison : kD3D12ComparisonNever;
    // The colour starts as all zeros, so opaque black sets only alpha and the default case stays
    // transparent black.
    switch (desc.borderColor) {
        case RenderBorderColor::OPAQUE_BLACK:
            values.borderColor[3] = 1.0f;
            break;
        case RenderBorderColor::OPAQUE_WHITE:
            values.borderColor[0] = values.borderColor[1] = values.borderColor[2] = values.borderColor[3] = 1.0f;
            break;
        default:
            break;
    }
    values.minLOD = desc.minLOD;
    values.maxLOD = desc.maxLOD;
    return values;
}

} // namespace strata
