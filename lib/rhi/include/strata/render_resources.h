// GPU memory objects and the small object families around them: buffers,
// textures and the views shaders see them through, samplers, memory pools,
// timestamp query pools and framebuffers. The device (or a pool) creates them
// and the caller owns them; views die before their buffer or texture, and
// framebuffers before their textures.
#pragma once

#include <cstdint>
#include <memory>

#include "strata/render_records.h"

namespace strata {

// ---- Records ---------------------------------------------------------------

// Bytes [begin, end).
struct RenderRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

enum class RenderTextureViewDimension : uint32_t {
    NONE = 0,
    TEXTURE_1D = 1,
    TEXTURE_2D = 2,
    TEXTURE_3D = 3,
    TEXTURE_CUBE = 4,
};

// The source of one channel; the values equal VkComponentSwizzle.
enum class RenderSwizzle : uint8_t {
    IDENTITY = 0,
    ZERO = 1,
    ONE = 2,
    R = 3,
    G = 4,
    B = 5,
    A = 6,
};

struct RenderComponentMapping {
    RenderSwizzle r = RenderSwizzle::IDENTITY;
    RenderSwizzle g = RenderSwizzle::IDENTITY;
    RenderSwizzle b = RenderSwizzle::IDENTITY;
    RenderSwizzle a = RenderSwizzle::IDENTITY;
};

// Counts of 0xFFFFFFFF see the rest of the texture from the first level or layer.
inline constexpr uint32_t kRenderAllRemaining = 0xFFFFFFFF;

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::NONE;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::NONE;
    uint32_t mipLevels = kRenderAllRemaining;
    uint32_t mipSlice = 0;
    uint32_t arraySize = kRenderAllRemaining;
    uint32_t arrayIndex = 0;
    RenderComponentMapping componentMapping;
};

enum class RenderFilter : uint32_t {
    NONE = 0,
    NEAREST = 1,
    LINEAR = 2,
};

enum class RenderMipmapMode : uint32_t {
    NONE = 0,
    NEAREST = 1,
    LINEAR = 2,
};

enum class RenderTextureAddressMode : uint32_t {
    NONE = 0,
    WRAP = 1,
    MIRROR = 2,
    CLAMP = 3,
    BORDER = 4,
    MIRROR_ONCE = 5,
};

enum class RenderBorderColor : uint32_t {
    NONE = 0,
    TRANSPARENT_BLACK = 1,
    OPAQUE_BLACK = 2,
    OPAQUE_WHITE = 3,
};

enum class RenderShaderVisibility : uint32_t {
    NONE = 0,
    ALL = 1,
    VERTEX = 2,
    GEOMETRY = 3,
    PIXEL = 4,
};

enum class RenderComparisonFunction : uint32_t {
    NONE = 0,
    NEVER = 1,
    LESS = 2,
    EQUAL = 3,
    LESS_EQUAL = 4,
    GREATER = 5,
    NOT_EQUAL = 6,
    GREATER_EQUAL = 7,
    ALWAYS = 8,
};

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::LINEAR;
    RenderFilter magFilter = RenderFilter::LINEAR;
    RenderMipmapMode mipmapMode = RenderMipmapMode::LINEAR;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::WRAP;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::WRAP;
    float mipLODBias = 0.0f;
    uint32_t maxAnisotropy = 16;
    bool anisotropyEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::LESS_EQUAL;
    bool comparisonEnabled = false;
    RenderBorderColor borderColor = RenderBorderColor::OPAQUE_BLACK;
    float minLOD = 0.0f;
    float maxLOD = 1000.0f;
    // Read only when the sampler is fixed into a Direct3D 12 root signature.
    RenderShaderVisibility shaderVisibility = RenderShaderVisibility::ALL;
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::NONE;
    // 0: the allocator's defaults.
    uint32_t minBlockCount = 0;
    uint32_t maxBlockCount = 0;
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false;
};

class RenderTextureView;

struct RenderFramebufferDesc {
    const RenderTexture* const* colorAttachments = nullptr;
    // Null, or one entry per attachment; a null entry uses the texture itself.
    const RenderTextureView* const* colorAttachmentViews = nullptr;
    uint32_t colorAttachmentsCount = 0;
    const RenderTexture* depthAttachment = nullptr;
    // When given it also supplies the depth texture.
    const RenderTextureView* depthAttachmentView = nullptr;
    bool depthAttachmentReadOnly = false;
};

// ---- Objects ---------------------------------------------------------------

class RenderBufferFormattedView {
  public:
    virtual ~RenderBufferFormattedView() = default;
};

class RenderBuffer {
  public:
    virtual ~RenderBuffer() = default;
    // The CPU address of the buffer's first byte, or null. `readRange` (null:
    // everything) is what the CPU will read.
    virtual void* map(uint32_t subresource = 0, const RenderRange* readRange = nullptr) = 0;
    // `writtenRange` (null: everything) is what the CPU wrote.
    virtual void unmap(uint32_t subresource = 0, const RenderRange* writtenRange = nullptr) = 0;
    // A typed view over the whole buffer, for FORMATTED buffers.
    virtual std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(RenderFormat format) = 0;
    virtual void setName(const char* name) = 0;
    virtual uint64_t getDeviceAddress() const = 0;
};

class RenderTextureView {
  public:
    virtual ~RenderTextureView() = default;
};

class RenderTexture {
  public:
    virtual ~RenderTexture() = default;
    virtual std::unique_ptr<RenderTextureView> createTextureView(const RenderTextureViewDesc& desc) = 0;
    virtual void setName(const char* name) = 0;
};

class RenderSampler {
  public:
    virtual ~RenderSampler() = default;
};

// Memory that buffers and textures are placed in; it outlives all of them.
class RenderPool {
  public:
    virtual ~RenderPool() = default;
    virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
    virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
};

// GPU timestamps. queryResults runs after the submission that wrote them has
// completed, on the thread that owns the pool.
class RenderQueryPool {
  public:
    virtual ~RenderQueryPool() = default;
    // Reads every query back and converts it to nanoseconds; on failure the
    // results stay as they were.
    virtual void queryResults() = 0;
    virtual const uint64_t* getResults() const = 0;
    virtual uint32_t getCount() const = 0;
};

class RenderFramebuffer {
  public:
    virtual ~RenderFramebuffer() = default;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
};

} // namespace strata
