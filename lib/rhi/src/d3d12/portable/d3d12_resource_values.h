// Direct3D 12 values of buffers, views and samplers, as plain functions over
// the documented numbers so they build and are tested on any host; the
// Windows build checks the numbers against the real headers.
#pragma once

#include <cstdint>

#include "strata/render_resources.h"

namespace strata {

// D3D12_RESOURCE_STATES values buffers start in (named apart from the
// Windows access-right macros).
enum class D3D12ResourceStateValue : uint32_t {
    STATE_COMMON = 0,
    STATE_COPY_DEST = 0x400,
    STATE_GENERIC_READ = 0xAC3,
    STATE_RAYTRACING_ACCELERATION_STRUCTURE = 0x400000,
};

// The first tracked state of a buffer, which it is also created in.
D3D12ResourceStateValue d3d12BufferInitialStateOf(const RenderBufferDesc& desc);
// Unordered access for acceleration structures, their scratch and
// UNORDERED_ACCESS buffers (D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS).
bool d3d12BufferAllowsUnorderedAccess(RenderBufferFlags flags);

// D3D12_SHADER_COMPONENT_MAPPING encoding of the four channels; the identity
// mapping is the default 0x1688.
uint32_t d3d12ComponentMappingOf(const RenderComponentMapping& mapping);
inline constexpr uint32_t kD3D12DefaultComponentMapping = 0x1688;

// The members of D3D12_SAMPLER_DESC, in its order.
struct D3D12SamplerValues {
    uint32_t filter = 0;
    uint32_t addressU = 1;
    uint32_t addressV = 1;
    uint32_t addressW = 1;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    uint32_t comparisonFunc = 1;
    float borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minLOD = 0.0f;
    float maxLOD = 0.0f;
};
D3D12SamplerValues d3d12SamplerOf(const RenderSamplerDesc& desc);

// D3D12_FILTER and D3D12_TEXTURE_ADDRESS_MODE values the tables produce.
inline constexpr uint32_t kD3D12FilterMipLinear = 0x1;
inline constexpr uint32_t kD3D12FilterMagLinear = 0x4;
inline constexpr uint32_t kD3D12FilterMinLinear = 0x10;
inline constexpr uint32_t kD3D12FilterAnisotropic = 0x55;
inline constexpr uint32_t kD3D12FilterComparison = 0x80;
inline constexpr uint32_t kD3D12AddressWrap = 1;
inline constexpr uint32_t kD3D12ComparisonNever = 1;

} // namespace strata
