// The documented numeric values of the DXGI and Direct3D 12 enumerations that
// strata's translation tables produce. They let the tables build and be
// tested on hosts without the Windows headers; the Windows build checks each
// value against the real enumerator.
#pragma once

#include <cstdint>

#include "strata/render_dxgi_format.h"

namespace strata {

// D3D12_COMMAND_LIST_TYPE.
enum class D3D12ListType : uint32_t {
    DIRECT = 0,
    COMPUTE = 2,
    COPY = 3,
};

// D3D12_HEAP_TYPE.
enum class D3D12HeapTypeValue : uint32_t {
    DEFAULT = 1,
    UPLOAD = 2,
    READBACK = 3,
    CUSTOM = 4,
    GPU_UPLOAD = 5,
};

// D3D12_RESOURCE_FLAGS.
enum class D3D12ResourceFlagValues : uint32_t {
    NONE = 0,
    ALLOW_RENDER_TARGET = 0x1,
    ALLOW_DEPTH_STENCIL = 0x2,
    ALLOW_UNORDERED_ACCESS = 0x4,
};

// D3D12_TEXTURE_LAYOUT.
enum class D3D12TextureLayoutValue : uint32_t {
    UNKNOWN = 0,
    ROW_MAJOR = 1,
};

// HRESULT codes the device construction tells apart.
inline constexpr int32_t kHresultInvalidArg = int32_t(0x80070057u);
inline constexpr int32_t kDxgiErrorNotFound = int32_t(0x887A0002u);

// Adapter flags of DXGI_ADAPTER_DESC1.
inline constexpr uint32_t kDxgiAdapterFlagRemote = 0x1;
inline constexpr uint32_t kDxgiAdapterFlagSoftware = 0x2;

// D3D12_RAYTRACING_TIER_1_0; tier 1.1 is the next value.
inline constexpr uint32_t kRaytracingTier10 = 10;
// D3D_SHADER_MODEL_6_0, the lowest model a device is asked for.
inline constexpr uint32_t kShaderModel60 = 0x60;

} // namespace strata
