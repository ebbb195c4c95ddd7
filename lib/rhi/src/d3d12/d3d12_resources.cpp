/*
 * Creates buffers and textures through the device's allocator, inside a pool when one is given,
 * and wraps existing back buffers as textures. A failed creation is reported and leaves both the
 * resource and its allocation null, which the buffer methods answer with null, 0 or no action. The
 * allocation also marks ownership: destructors release the resource only when there is one, so a
 * wrapped back buffer is left to its owner. Texture views create no API object and just keep the
 * format, counts and mapping worked out from their description.
 */
#include "d3d12/d3d12_resources.h"

#include <cstring>
#include <string>

#include "common/failure_report.h"
#include "common/resource_rules.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/portable/d3d12_resource_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

// Converts the UTF-8 name to the wide string SetName takes, with one call to measure and one to
// fill. A null object, a null name or a failed conversion leaves the object unnamed without
// reporting it, so callers can pass a resource that was not created.
void setD3D12ObjectName(ID3D12Object* object, const char* name) {
    if (!object || !name) {
        return;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    if (length <= 0) {
        return;
    }
    // The length counts the terminator, so "abc" gives 4 and the string holds one extra null
    // character, where SetName stops reading.
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), length);
    object->SetName(wide.c_str());
}

// ---- Buffers -----------------------------------------------------------------

D3D12Buffer::D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    // For a buffer the API requires a height, depth, mip count and sample count of 1, an unknown
    // format and row-major layout; only the width and flags vary.
    D3D12_RESOURCE_DESC resourceDesc = {};
    resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    resourceDesc.Width = desc.size;
    resourceDesc.Height = 1;
    resourceDesc.DepthOrArraySize = 1;
    resourceDesc.MipLevels = 1;
    resourceDesc.Format = DXGI_FORMAT_UNKNOWN;
    resourceDesc.SampleDesc.Count = 1;
    resourceDesc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    resourceDesc.Flags = d3d12BufferAllowsUnorderedAccess(desc.flags) ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS
                                                                      : D3D12_RESOURCE_FLAG_NONE;
    // Must be set before the allocation, which creates the resource in this tracked state.
    resourceState = d3d12BufferTrackedStateOf(desc);

    D3D12AllocationDesc allocationDesc;
    allocationDesc.flags = desc.committed ? D3D12AllocationFlags::COMMITTED : D3D12AllocationFlags::NONE;
    allocationDesc.heapType = D3D12_HEAP_TYPE(d3d12HeapTypeOf(desc.heapType));
    allocationDesc.customPool = pool_ ? pool_->memoryPool() : nullptr;
    // A pool that could not be made places nothing elsewhere instead.
    HRESULT result = E_INVALIDARG;
    if (!pool_ || pool_->memoryPool()) {
        result = device_->allocator()->createResource(
            allocationDesc, resourceDesc, D3D12_RESOURCE_STATES(resourceState.current), nullptr, &allocation_,
            __uuidof(ID3D12Resource), reinterpret_cast<void**>(&resource_));
    }
    if (FAILED(result)) {
        reportFailure("CreateResource", uint32_t(result));
        resource_ = nullptr;
        allocation_ = nullptr;
    }
}

// The constructor sets or clears the allocation and the resource together, so one test covers
// both. The resource is released before the memory it sits in.
D3D12Buffer::~D3D12Buffer() {
    if (allocation_) {
        resource_->Release();
        allocation_->release();
    }
}

void* D3D12Buffer::map(uint32_t subresource, const RenderRange* readRange) {
    if (!resource_) {
        return nullptr;
    }
    // A null range tells the API that the CPU may read the whole subresource, while a range whose
    // begin equals its end says it will read nothing.
    D3D12_RANGE range;
    if (readRange) {
        range.Begin = SIZE_T(readRange->begin);
        range.End = SIZE_T(readRange->end);
    }
    void* data = nullptr;
    if (FAILED(resource_->Map(subresource, readRange ? &range : nullptr, &data))) {
        return nullptr;
    }
    return data;
}

void D3D12Buffer::unmap(uint32_t subresource, const RenderRange* writtenRange) {
    if (!resource_) {
        return;
    }
    // Here a null range means the whole subresource may have been written, and an empty one that
    // nothing was.
    D3D12_RANGE range;
    if (writtenRange) {
        range.Begin = SIZE_T(writtenRange->begin);
        range.End = SIZE_T(writtenRange->end);
    }
    resource_->Unmap(subresource, writtenRange ? &range : nullptr);
}

std::unique_ptr<RenderBufferFormattedView> D3D12Buffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<D3D12BufferFormattedView>(this, format);
}

void D3D12Buffer::setName(const char* name) {
    setD3D12ObjectName(resource_, name);
}

uint64_t D3D12Buffer::getDeviceAddress() const {
    return resource_ ? resource_->GetGPUVirtualAddress() : 0;
}

// ---- Textures ----------------------------------------------------------------

D3D12Texture::D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    // The clear value belongs to the caller and may be gone after this call, so the stored copy
    // drops the pointer. The code below reads it from the desc parameter instead.
    desc_.optimizedClearValue = nullptr;
    D3D12_RESOURCE_DESC resourceDesc = {};
    switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE1D;
        break;
    case RenderTextureDimension::TEXTURE_2D:
        resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        break;
    case RenderTextureDimension::TEXTURE_3D:
        resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
        break;
    default:
        resourceDesc.Dimension = D3D12_RESOURCE_DIMENSION_UNKNOWN;
        break;
    }
    resourceDesc.Width = desc.width;
    resourceDesc.Height = desc.height;
    resourceDesc.DepthOrArraySize = d3d12DepthOrArraySize(desc);
    resourceDesc.MipLevels = UINT16(desc.mipLevels);
    resourceDesc.Format = DXGI_FORMAT(dxgiFormatOf(desc.format));
    resourceDesc.SampleDesc.Count = desc.multisampling.sampleCount;
    resourceDesc.Layout = D3D12_TEXTURE_LAYOUT(d3d12TextureLayoutOf(desc.arrangement));
    resourceDesc.Flags = D3D12_RESOURCE_FLAGS(d3d12ResourceFlagsOf(desc.flags));

    D3D12AllocationDesc allocationDesc;
    allocationDesc.flags = desc.committed ? D3D12AllocationFlags::COMMITTED : D3D12AllocationFlags::NONE;
    // Textures go to the default heap, whereas a buffer's heap type comes from its description.
    allocationDesc.heapType = D3D12_HEAP_TYPE_DEFAULT;
    allocationDesc.customPool = pool_ ? pool_->memoryPool() : nullptr;

    // Passed on only when the description has one; otherwise the API gets null. Direct3D 12
    // accepts a clear value only for render target and depth-stencil textures.
    D3D12_CLEAR_VALUE clearValue = {};
    if (desc.optimizedClearValue) {
        clearValue.Format = DXGI_FORMAT(dxgiFormatOf(desc.optimizedClearValue->format));
        static_assert(sizeof(clearValue.Color) == sizeof(desc.optimizedClearValue->color));
        std::memcpy(clearValue.Color, desc.optimizedClearValue->color, sizeof(clearValue.Color));
    }
    HRESULT result = E_INVALIDARG;
    if (!pool_ || pool_->memoryPool()) {
        result = device_->allocator()->createResource(allocationDesc, resourceDesc, D3D12_RESOURCE_STATE_COMMON,
                                                      desc.optimizedClearValue ? &clearValue : nullptr, &allocation_,
                                                      __uuidof(ID3D12Resource), reinterpret_cast<void**>(&resource_));
    }
    if (FAILED(result)) {
        reportFailure("CreateResource", uint32_t(result));
        resource_ = nullptr;
        allocation_ = nullptr;
    }
}

// Wraps a resource owned elsewhere without adding a reference. No allocation is set, so the
// destructor does not release it, and the owner must keep it alive while the texture is used.
// Tracking starts in the present state and layout.
D3D12Texture::D3D12Texture(D3D12Device* device, const RenderTextureDesc& desc, ID3D12Resource* backBuffer)
    : resourceState{D3D12State(D3D12_RESOURCE_STATE_PRESENT), D3D12State::COMMON}, layout(RenderTextureLayout::PRESENT),
      resource_(backBuffer), device_(device), pool_(nullptr), desc_(desc) {
    desc_.optimizedClearValue = nullptr;
}

D3D12Texture::~D3D12Texture() {
    if (allocation_) {
        resource_->Release();
        allocation_->release();
    }
}

std::unique_ptr<RenderTextureView> D3D12Texture::createTextureView(const RenderTextureViewDesc& desc) {
    return std::make_unique<D3D12TextureView>(this, desc);
}

void D3D12Texture::setName(const char* name) {
    setD3D12ObjectName(resource_, name);
}

// Both counts are worked out from the texture's total, the view's first index and the number asked
// for. The texture is kept as a raw pointer, so it must be non-null and outlive the view.
D3D12TextureView::D3D12TextureView(const D3D12Texture* texture, const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc), format_(DXGI_FORMAT(dxgiShaderViewFormatOf(desc.format))),
      mipLevels_(clampedViewCount(texture->desc().mipLevels, desc.mipSlice, desc.mipLevels)),
      arraySize_(clampedViewCount(texture->desc().arraySize, desc.arrayIndex, desc.arraySize)),
      mapping_(d3d12ComponentMappingOf(desc.componentMapping)) {}

} // namespace strata
