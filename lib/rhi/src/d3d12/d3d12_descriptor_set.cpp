/*
 * Writes views and samplers straight into the device's descriptor heaps, addressed by an index
 * within a set. A set takes its blocks at construction and returns them on destruction. In
 * between, each setter has handleOf turn the index into a CPU handle, then builds the description
 * that the slot calls for. A setter that rejects its input returns without touching the
 * descriptor, so the earlier contents stay. The heaps are the ones the GPU reads, so a descriptor
 * must not be rewritten while submitted work may still use it.
 */
#include "d3d12/d3d12_descriptor_set.h"

#include <cstdio>

#include "common/argument_checks.h"
#include "common/resource_rules.h"
#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_pool.h"
#include "d3d12/d3d12_raytracing.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_resource_values.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// Shared by the view and sampler paths, so the text does not tell which heap ran out. It also
// appears when a heap could not be created, since such a heap has capacity 0.
constexpr const char* kHeapFullMessage = "Allocator was unable to find free space for the set.";

using Type = RenderDescriptorRangeType;

// Builds the shader-resource description for a sampled texture. The dimension, mips and layers
// come from the view and the sample count from the texture. The resulting dimension has to match
// how the shader declares the resource, so moving a threshold here changes which shaders can read
// the view.
D3D12_SHADER_RESOURCE_VIEW_DESC textureViewOf(const D3D12Texture& texture, const D3D12TextureView& view) {
    D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = view.format();
    desc.Shader4ComponentMapping = view.shader4ComponentMapping();
    const uint32_t mips = view.mipLevels();
    const uint32_t layers = view.arraySize();
    switch (view.dimension()) {
    case RenderTextureViewDimension::TEXTURE_1D:
        if (layers >= 2) {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1DARRAY;
            // The braces fill the structure by position: first mip, mip count, first layer, layer
            // count, then a minimum LOD of 0.0, which clamps nothing.
            desc.Texture1DArray = {view.mipSlice(), mips, view.arrayIndex(), layers, 0.0f};
        } else {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE1D;
            desc.Texture1D = {view.mipSlice(), mips, 0.0f};
        }
        break;
    case RenderTextureViewDimension::TEXTURE_2D:
        // Multisampled textures have no mip chain, so these forms carry no mip fields. A sample
        // count of 0 or 1 counts as not multisampled.
        if (texture.desc().multisampling.sampleCount >= 2) {
            if (layers >= 2) {
                desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY;
                desc.Texture2DMSArray = {view.arrayIndex(), layers};
            } else {
                desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
            }
        } else if (layers >= 2) {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray = {view.mipSlice(), mips, view.arrayIndex(), layers, 0, 0.0f};
        } else {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            desc.Texture2D = {view.mipSlice(), mips, 0, 0.0f};
        }
        break;
    case RenderTextureViewDimension::TEXTURE_3D:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE3D;
        desc.Texture3D = {view.mipSlice(), mips, 0.0f};
        break;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        if (layers < 7) {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
            desc.TextureCube = {view.mipSlice(), mips, 0.0f};
        } else {
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
            // The API counts cubes here, not faces: 12 layers make 2 cubes. The division drops a
            // remainder, so 7 layers make an array of 1 cube.
            desc.TextureCubeArray = {view.mipSlice(), mips, view.arrayIndex(), layers / 6, 0.0f};
        }
        break;
    default:
        desc.ViewDimension = D3D12_SRV_DIMENSION_UNKNOWN;
        break;
    }
    return desc;
}

// Builds the unordered-access description. Such a view covers a single mip, so the view's mip
// count is not used, and it has no component mapping to set.
D3D12_UNORDERED_ACCESS_VIEW_DESC storageViewOf(const D3D12TextureView& view) {
    D3D12_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = view.format();
    const uint32_t layers = view.arraySize();
    switch (view.dimension()) {
    case RenderTextureViewDimension::TEXTURE_1D:
        if (layers > 1) {
            desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1DARRAY;
            desc.Texture1DArray = {view.mipSlice(), view.arrayIndex(), layers};
        } else {
            desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE1D;
            desc.Texture1D.MipSlice = view.mipSlice();
        }
        break;
    case RenderTextureViewDimension::TEXTURE_3D:
        desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
        desc.Texture3D = {view.mipSlice(), 0, 0};
        break;
    // Cubes land here with 2D textures because unordered access has no cube dimension: the 6 faces
    // of a cube are written as a 2D array of 6 layers.
    default:
        if (layers > 1) {
            desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray = {view.mipSlice(), view.arrayIndex(), layers, 0};
        } else {
            desc.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
            desc.Texture2D = {view.mipSlice(), 0};
        }
        break;
    }
    return desc;
}

} // namespace

// Reserves one contiguous block per heap, sized by the layout. Failure does not throw: the message
// is printed, the block's size stays 0, and setters for that heap then do nothing.
D3D12DescriptorSet::D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc)
    : device_(device), layout_(desc) {
    if (layout_.viewCount() > 0) {
        viewOffset_ = device_->viewHeap()->allocate(layout_.viewCount());
        // The offset already holds kNoBlock here, which is what viewBlockOffset() reports.
        // Returning now also means that no sampler block is tried.
        if (viewOffset_ == kNoBlock) {
            std::fprintf(stderr, "%s", kHeapFullMessage);
            return;
        }
        // Set only after success, because handleOf and the destructor read a non-zero size as
        // proof that the block is owned.
        viewSize_ = layout_.viewCount();
    }
    if (layout_.samplerCount() > 0) {
        samplerOffset_ = device_->samplerHeap()->allocate(layout_.samplerCount());
        // A view block taken above stays owned and writable, and the destructor still frees it.
        if (samplerOffset_ == kNoBlock) {
            std::fprintf(stderr, "%s", kHeapFullMessage);
            return;
        }
        samplerSize_ = layout_.samplerCount();
    }
}

// Frees exactly the offset and count that were allocated. Another set may receive the range at
// once, so the GPU must have finished with this set first.
D3D12DescriptorSet::~D3D12DescriptorSet() {
    if (viewSize_ > 0) {
        device_->viewHeap()->free(viewOffset_, viewSize_);
    }
    if (samplerSize_ > 0) {
        device_->samplerHeap()->free(samplerOffset_, samplerSize_);
    }
}

// Resolves a set-wide index to a heap handle in three steps: range check, lookup in the layout,
// then block offset plus position. The outputs are valid only when it returns true.
bool D3D12DescriptorSet::handleOf(uint32_t descriptorIndex, D3D12DescriptorHeapKind heap, D3D12DescriptorSlot* slot,
                                  D3D12_CPU_DESCRIPTOR_HANDLE* handle) const {
    if (!descriptorIndexAccepted(descriptorIndex, layout_.writableCount())) {
        return false;
    }
    const auto found = layout_.locate(descriptorIndex);
    // Stops a setter from writing the wrong kind of descriptor: setSampler on an index that lives
    // in the view heap ends here.
    if (!found || found->heap != heap) {
        return false;
    }
    // The size test covers a set whose allocation failed, where the offset would be kNoBlock. With
    // a block at 300, position 4 gives heap index 304.
    if (heap == D3D12DescriptorHeapKind::VIEW && viewSize_ > 0) {
        *handle = device_->viewHeap()->getCPUHandleAt(viewOffset_ + found->position);
    } else if (heap == D3D12DescriptorHeapKind::SAMPLER && samplerSize_ > 0) {
        *handle = device_->samplerHeap()->getCPUHandleAt(samplerOffset_ + found->position);
    } else {
        return false;
    }
    *slot = *found;
    return true;
}

// Writes a buffer descriptor whose form follows the slot's type in the layout, not the arguments
// passed. A view argument that the type does not need is ignored.
void D3D12DescriptorSet::setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                                   const RenderBufferStructuredView* structuredView,
                                   const RenderBufferFormattedView* formattedView) {
    D3D12DescriptorSlot slot;
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    if (!buffer || !handleOf(descriptorIndex, D3D12DescriptorHeapKind::VIEW, &slot, &handle)) {
        return;
    }
    const auto* d3d12Buffer = static_cast<const D3D12Buffer*>(buffer);
    ID3D12Resource* resource = d3d12Buffer->resource();
    const uint64_t wholeSize = d3d12Buffer->desc().size;
    // Zero asks for the whole buffer. The structured case below works from its own checked range
    // instead.
    const uint64_t size = bufferSize != 0 ? bufferSize : wholeSize;
    ID3D12Device* device = device_->device();
    const auto* formatted = static_cast<const D3D12BufferFormattedView*>(formattedView);

    D3D12_SHADER_RESOURCE_VIEW_DESC srv = {};
    srv.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    // A zeroed mapping would send every channel to the first component, so the default has to be
    // set explicitly.
    srv.Shader4ComponentMapping = kD3D12DefaultComponentMapping;
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav = {};
    uav.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;

    switch (slot.type) {
    case Type::CONSTANT_BUFFER: {
        D3D12_CONSTANT_BUFFER_VIEW_DESC cbv = {};
        cbv.BufferLocation = resource ? resource->GetGPUVirtualAddress() : 0;
        // Constant buffer views must be multiples of 256 bytes, so the size is rounded up: 100
        // becomes 256, 256 stays 256 and 257 becomes 512.
        cbv.SizeInBytes = UINT((size + 255) & ~uint64_t(255));
        device->CreateConstantBufferView(&cbv, handle);
        break;
    }
    case Type::FORMATTED_BUFFER:
    case Type::READ_WRITE_FORMATTED_BUFFER: {
        // The element format exists only in the view, so without one there is nothing to write.
        if (!formattedViewGiven(descriptorIndex, formatted)) {
            return;
        }
        const DXGI_FORMAT format = DXGI_FORMAT(dxgiFormatOf(formatted->format()));
        // Counted from the start of the buffer, in whole elements: 64 bytes of a 16-byte format
        // give 4.
        const UINT elements = UINT(size / RenderFormatSize(formatted->format()));
        if (slot.type == Type::FORMATTED_BUFFER) {
            srv.Format = format;
            srv.Buffer.NumElements = elements;
            device->CreateShaderResourceView(resource, &srv, handle);
        } else {
            uav.Format = format;
            uav.Buffer.NumElements = elements;
            device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
        }
        break;
    }
    case Type::STRUCTURED_BUFFER:
    case Type::READ_WRITE_STRUCTURED_BUFFER: {
        // Besides being required by the view, a non-zero stride keeps the divisions below from
        // dividing by zero.
        if (!structuredView || structuredView->structureByteStride == 0) {
            std::fprintf(stderr, "Descriptor %u is a structured buffer and needs a structured view.\n",
                         descriptorIndex);
            return;
        }
        // Receives bufferSize as the caller gave it, 0 included, next to the whole size, rather
        // than the resolved `size`.
        const auto range = acceptedBufferViewRange(descriptorIndex, wholeSize, bufferSize, structuredView, false);
        if (!range) {
            return;
        }
        const UINT stride = structuredView->structureByteStride;
        if (slot.type == Type::STRUCTURED_BUFFER) {
            srv.Format = DXGI_FORMAT_UNKNOWN;
            // Structured views take an unknown format and a stride instead. The first element is
            // an element index, not a byte offset, and a range of 1024 bytes at stride 16 holds 64
            // elements.
            srv.Buffer = {structuredView->firstElement, UINT(range->size / stride), stride, D3D12_BUFFER_SRV_FLAG_NONE};
            device->CreateShaderResourceView(resource, &srv, handle);
        } else {
            uav.Format = DXGI_FORMAT_UNKNOWN;
            // The 0 after the stride is the counter offset. It goes with the null counter resource
            // below: these views have no hidden counter.
            uav.Buffer = {structuredView->firstElement, UINT(range->size / stride), stride, 0,
                          D3D12_BUFFER_UAV_FLAG_NONE};
            device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
        }
        break;
    }
    case Type::BYTE_ADDRESS_BUFFER:
        srv.Format = DXGI_FORMAT_R32_TYPELESS;
        // Raw views count 32-bit words, so 256 bytes give 64 elements. The raw flag requires the
        // typeless R32 format and a stride of 0.
        srv.Buffer = {0, UINT(size / 4), 0, D3D12_BUFFER_SRV_FLAG_RAW};
        device->CreateShaderResourceView(resource, &srv, handle);
        break;
    case Type::READ_WRITE_BYTE_ADDRESS_BUFFER:
        uav.Format = DXGI_FORMAT_R32_TYPELESS;
        uav.Buffer = {0, UINT(size / 4), 0, 0, D3D12_BUFFER_UAV_FLAG_RAW};
        device->CreateUnorderedAccessView(resource, nullptr, &uav, handle);
        break;
    // Texture slots share the view heap and so pass handleOf, but a buffer cannot fill them.
    default:
        break;
    }
}

// Writes a sampled or storage texture according to the slot's type. The layout argument is unnamed
// because a Direct3D 12 descriptor does not record one.
void D3D12DescriptorSet::setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout,
                                    const RenderTextureView* textureView) {
    D3D12DescriptorSlot slot;
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    if (!handleOf(descriptorIndex, D3D12DescriptorHeapKind::VIEW, &slot, &handle)) {
        return;
    }
    const auto* d3d12Texture = static_cast<const D3D12Texture*>(texture);
    const auto* view = static_cast<const D3D12TextureView*>(textureView);
    ID3D12Device* device = device_->device();
    if (slot.type == Type::READ_WRITE_TEXTURE) {
        // Unlike a sampled slot, which gets a null descriptor, a storage slot keeps its previous
        // contents when given no texture.
        if (!d3d12Texture) {
            return;
        }
        if (view) {
            const D3D12_UNORDERED_ACCESS_VIEW_DESC desc = storageViewOf(*view);
            device->CreateUnorderedAccessView(d3d12Texture->resource(), nullptr, &desc, handle);
        } else {
            device->CreateUnorderedAccessView(d3d12Texture->resource(), nullptr, nullptr, handle);
        }
    } else if (slot.type == Type::TEXTURE) {
        if (!d3d12Texture) {
            // A null descriptor reads zeros.
            D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
            // With no resource to derive them from, the format and dimension must be spelled out.
            desc.Format = DXGI_FORMAT_R32_FLOAT;
            desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            desc.Shader4ComponentMapping = kD3D12DefaultComponentMapping;
            device->CreateShaderResourceView(nullptr, &desc, handle);
        } else if (view) {
            const D3D12_SHADER_RESOURCE_VIEW_DESC desc = textureViewOf(*d3d12Texture, *view);
            device->CreateShaderResourceView(d3d12Texture->resource(), &desc, handle);
        } else {
            // Without a description the view takes the resource's own format and covers all of its
            // mips and layers. That cannot work for a typeless format, which needs an explicit
            // view.
            device->CreateShaderResourceView(d3d12Texture->resource(), nullptr, handle);
        }
    }
}

// The description is copied into the heap, so the descriptor does not depend on the sampler object
// afterwards.
void D3D12DescriptorSet::setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) {
    D3D12DescriptorSlot slot;
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    if (!sampler || !handleOf(descriptorIndex, D3D12DescriptorHeapKind::SAMPLER, &slot, &handle)) {
        return;
    }
    device_->device()->CreateSampler(&static_cast<const D3D12Sampler*>(sampler)->samplerDesc(), handle);
}

// Writes a raytracing structure as a shader-resource view. The API takes the structure's GPU
// address in the description and requires the resource argument to be null, so a structure that
// moves to another address has to be set again.
void D3D12DescriptorSet::setAccelerationStructure(uint32_t descriptorIndex,
                                                  const RenderAccelerationStructure* accelerationStructure) {
    D3D12DescriptorSlot slot;
    D3D12_CPU_DESCRIPTOR_HANDLE handle;
    if (!accelerationStructure || !handleOf(descriptorIndex, D3D12DescriptorHeapKind::VIEW, &slot, &handle)) {
        return;
    }
    D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.ViewDimension = D3D12_SRV_DIMENSION(kD3D12SrvDimensionAccelerationStructure);
    desc.Shader4ComponentMapping = kD3D12DefaultComponentMapping;
    // The structure's location shares the first 8 bytes of the view union,
    // where the buffer view keeps its first element.
    desc.Buffer.FirstElement = static_cast<const D3D12AccelerationStructure*>(accelerationStructure)->address();
    device_->device()->CreateShaderResourceView(nullptr, &desc, handle);
}

} // namespace strata
