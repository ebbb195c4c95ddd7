// Descriptor sets: fixed-size tables of shader resource bindings that a
// command list binds as one unit, and the builder of their descriptions.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "strata/render_resources.h"

namespace strata {

class RenderAccelerationStructure;

enum class RenderDescriptorRangeType : uint32_t {
    NONE = 0,
    CONSTANT_BUFFER = 1,
    FORMATTED_BUFFER = 2,
    READ_WRITE_FORMATTED_BUFFER = 3,
    TEXTURE = 4,
    READ_WRITE_TEXTURE = 5,
    SAMPLER = 6,
    STRUCTURED_BUFFER = 7,
    READ_WRITE_STRUCTURED_BUFFER = 8,
    BYTE_ADDRESS_BUFFER = 9,
    READ_WRITE_BYTE_ADDRESS_BUFFER = 10,
    ACCELERATION_STRUCTURE = 11,
};

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::NONE;
    // For a boundless last range: the most it may ever hold.
    uint32_t count = 0;
    uint32_t binding = 0;
    // Null, or `count` samplers fixed into the layout (SAMPLER ranges only).
    const RenderSampler* const* immutableSampler = nullptr;
};

// Descriptors are numbered consecutively over the ranges in order; the first
// index of a range is the sum of the counts before it.
struct RenderDescriptorSetDesc {
    const RenderDescriptorRange* descriptorRanges = nullptr;
    uint32_t descriptorRangesCount = 0;
    // The last range is a variable-size array (needs at least one range).
    bool lastRangeIsBoundless = false;
    // Descriptors actually allocated for the boundless range; only indices
    // below its first index plus this size may be written.
    uint32_t boundlessRangeSize = 0;
};

struct RenderBufferStructuredView {
    uint32_t structureByteStride = 0;
    uint32_t firstElement = 0;
};

// Every operation writes one descriptor at once; it does nothing when its
// resource is null (except setTexture on Direct3D 12, which writes a null
// texture) or when the index lies outside the set (printed).
class RenderDescriptorSet {
  public:
    virtual ~RenderDescriptorSet() = default;
    // `bufferSize` 0 means the rest of the buffer from the view's start.
    virtual void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize = 0,
                           const RenderBufferStructuredView* structuredView = nullptr,
                           const RenderBufferFormattedView* formattedView = nullptr) = 0;
    // `textureLayout` is the layout the texture will be in when shaders read it.
    virtual void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                            const RenderTextureView* textureView = nullptr) = 0;
    virtual void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) = 0;
    virtual void setAccelerationStructure(uint32_t descriptorIndex,
                                          const RenderAccelerationStructure* accelerationStructure) = 0;
};

// Builds a description that points into the builder, which must outlive
// every use of it.
class DescriptorSetBuilder {
  public:
    void begin() {
        samplerArrays_.clear();
        ranges_.clear();
        desc_ = {};
        total_ = 0;
        open_ = true;
    }

    // The descriptor index of the range's first descriptor.
    uint32_t addRange(RenderDescriptorRangeType type, uint32_t binding, uint32_t count) {
        ranges_.push_back({type, count, binding, nullptr});
        return advance(count);
    }

    uint32_t addImmutableSampler(uint32_t binding, const RenderSampler* const* samplers, uint32_t count) {
        // List nodes never move, so the pointer stays valid as more are added.
        samplerArrays_.emplace_back(samplers, samplers + count);
        ranges_.push_back({RenderDescriptorRangeType::SAMPLER, count, binding, samplerArrays_.back().data()});
        return advance(count);
    }

    const RenderDescriptorSetDesc& end(bool lastRangeIsBoundless = false, uint32_t boundlessRangeSize = 0) {
        desc_.descriptorRanges = ranges_.data();
        desc_.lastRangeIsBoundless = lastRangeIsBoundless;
        desc_.boundlessRangeSize = boundlessRangeSize;
        open_ = false;
        return desc_;
    }

    bool isOpen() const { return open_; }

  private:
    uint32_t advance(uint32_t count) {
        desc_.descriptorRangesCount++;
        const uint32_t first = total_;
        total_ += count;
        return first;
    }

    std::list<std::vector<const RenderSampler*>> samplerArrays_;
    std::vector<RenderDescriptorRange> ranges_;
    RenderDescriptorSetDesc desc_;
    bool open_ = false;
    uint32_t total_ = 0;
};

} // namespace strata
