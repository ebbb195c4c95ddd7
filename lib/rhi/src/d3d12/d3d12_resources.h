// Direct3D 12 buffers, textures and their views. Views hold no API object:
// descriptor writes and framebuffers build the typed views from them.
#pragma once

#include "d3d12/d3d12_api.h"
#include "d3d12/d3d12_memory.h"
#include "d3d12/portable/d3d12_command_values.h"
#include "strata/render_interface.h"

namespace strata {

// Forward declarations are enough here, because the classes below keep the device and pool only as
// pointers.
class D3D12Device;
class D3D12Pool;

// SetName with the UTF-8 name as UTF-16.
void setD3D12ObjectName(ID3D12Object* object, const char* name);

// The buffer holds its device and pool as plain pointers, which keep neither alive, so both must
// outlive it.
class D3D12Buffer : public RenderBuffer {
  public:
    D3D12Buffer(D3D12Device* device, D3D12Pool* pool, const RenderBufferDesc& desc);
    ~D3D12Buffer() override;

    void* map(uint32_t subresource, const RenderRange* readRange) override;
    void unmap(uint32_t subresource, const RenderRange* writtenRange) override;
    std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) override;
    void setName(const char* name) override;
    uint64_t getDeviceAddress() const override;

    // Hands out the stored pointer without adding a COM reference, so a caller that keeps it
    // beyond the buffer's life needs its own AddRef.
    ID3D12Resource* resource() const { return resource_; }
    const RenderBufferDesc& desc() const { return desc_; }
    // Changed only by barriers.
    D3D12TrackedState resourceState;

private:
    ID3D12Resource* resource_ = nullptr;
    D3D12Device* device_;
    D3D12MemoryAllocation* allocation_ = nullptr;
    D3D12Pool* pool_;
    RenderBufferDesc desc_;
};

// Only pairs a format with a buffer pointer. The buffer must outlive the view, and the format
// stays a RenderFormat that users translate to DXGI themselves.
class D3D12BufferFormattedView : public RenderBufferFormattedView {
  public:
    D3D12BufferFormattedView(const D3D12Buffer* buffer, RenderFormat format) : format_(format), buffer_(buffer) {}

    RenderFormat format() const { return format_; }
    const D3D12Buffer* buffer() const { return buffer_; }

  private:
    RenderFormat format_;
    const D3D12Buffer* buffer_;
};

// Covers both textures made through the device and wrapped back buffers. For the wrapped kind the
// swap chain holds the COM reference and drops it only after destroying the wrapper.
class D3D12Texture : public RenderTexture {
  public:
    D3D12Texture(D3D12Device* device, D3D12Pool* pool, const RenderTextureDesc& desc);
    // Wraps a resource it does not own (a swap chain's back buffer), in the
    // PRESENT state and layout.
    D3D12Texture(D3D12Device* device, const RenderTextureDesc& desc, ID3D12Resource* backBuffer);
    ~D3D12Texture() override;

    std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) override;
    void setName(const char* name) override;

    ID3D12Resource* resource() const { return resource_; }
    const RenderTextureDesc& desc() const { return desc_; }
    // Changed only by barriers.
    D3D12TrackedState resourceState;
    // Kept beside the state because a state does not identify a layout: GENERAL without
    // UNORDERED_ACCESS and the default case both map to COMMON. A barrier has to update the two
    // together.
    RenderTextureLayout layout = RenderTextureLayout::NONE;

  private:
    ID3D12Resource* resource_ = nullptr;
    D3D12Device* device_;
    D3D12MemoryAllocation* allocation_ = nullptr;
    D3D12Pool* pool_;
    RenderTextureDesc desc_;
};

// Describes a range of mips and array slices of a texture it does not own, so the texture must
// outlive it.
class D3D12TextureView : public RenderTextureView {
  public:
    D3D12TextureView(const D3D12Texture* texture, const RenderTextureViewDesc& desc);

    const D3D12Texture* texture() const { return texture_; }
    const RenderTextureViewDesc& desc() const { return desc_; }
    DXGI_FORMAT format() const { return format_; }
    RenderTextureViewDimension dimension() const { return desc_.dimension; }
    uint32_t mipLevels() const { return mipLevels_; }
    uint32_t mipSlice() const { return desc_.mipSlice; }
    uint32_t arraySize() const { return arraySize_; }
    uint32_t arrayIndex() const { return desc_.arrayIndex; }
    uint32_t shader4ComponentMapping() const { return mapping_; }

  private:
    const D3D12Texture* texture_;
    RenderTextureViewDesc desc_;
    DXGI_FORMAT format_;
    // The mip and slice counts are members of their own, while mipSlice() and arrayIndex() read
    // straight from desc_.
    uint32_t mipLevels_;
    uint32_t arraySize_;
    uint32_t mapping_;
};

} // namespace strata
