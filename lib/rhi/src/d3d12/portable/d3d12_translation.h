// Translation of strata records into Direct3D 12 and DXGI values: plain table
// lookups that build on any host and run from any thread.
#pragma once

#include <optional>

#include "d3d12/portable/dxgi_values.h"
#include "strata/render_records.h"

namespace strata {

// The format shaders read a texture of this format through: D32_FLOAT as
// R32_FLOAT, the typeless depth-stencil layout as its depth part.
DxgiFormat dxgiShaderViewFormatOf(RenderFormat format);

// No list type for NONE (and values outside the enumeration): such queues and
// lists stay empty.
std::optional<D3D12ListType> d3d12ListTypeOf(RenderCommandListType type);

// Heap types 1 to 4; DEFAULT for any other value.
D3D12HeapTypeValue d3d12HeapTypeOf(RenderHeapType type);

D3D12ResourceFlagValues d3d12ResourceFlagsOf(RenderTextureFlags flags);
// Any value but ROW_MAJOR is the device's own layout.
D3D12TextureLayoutValue d3d12TextureLayoutOf(RenderTextureArrangement arrangement);
// The one field that takes depth for 3D textures and the layer count otherwise.
uint16_t d3d12DepthOrArraySize(const RenderTextureDesc& desc);
uint32_t d3d12SubresourceIndex(uint32_t mipLevel, uint32_t arrayIndex, uint32_t mipLevels);

} // namespace strata
