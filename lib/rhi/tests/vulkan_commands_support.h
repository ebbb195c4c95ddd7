// Small builders for tests that record through the command list: textures,
// copy locations and the readback of a texture level into a buffer the host
// can read.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "strata/render_interface.h"

namespace strata::test {

// Covers the round trip of test data: `upload` fills a mappable buffer, textures are created with
// few parameters, and `recordReadback` joins a buffer footprint and a texture subresource into one
// copy whose result `readBack` returns as typed values. Recording only queues that copy, so the
// list must be submitted and finished before `readBack` is called.
inline std::unique_ptr<RenderTexture> makeTexture(RenderDevice& device, RenderFormat format, RenderTextureFlags flags,
                                                  uint32_t width, uint32_t height, uint32_t mipLevels = 1,
                                                  uint32_t sampleCount = 1) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mipLevels;
    desc.format = format;
    desc.flags = flags;
    desc.multisampling.sampleCount = sampleCount;
    return device.createTexture(desc);
}

inline RenderTextureCopyLocation subresourceOf(const RenderTexture* texture, uint32_t mipLevel = 0,
                                               uint32_t arrayIndex = 0) {
    RenderTextureCopyLocation location;
    location.texture = texture;
    location.type = RenderTextureCopyType::SUBRESOURCE;
    location.subresource = {mipLevel, arrayIndex};
    return location;
}

inline RenderTextureCopyLocation footprintOf(const RenderBuffer* buffer, RenderFormat format, uint32_t width,
                                             uint32_t height, uint32_t rowWidth, uint64_t offset = 0) {
    RenderTextureCopyLocation location;
    location.buffer = buffer;
    location.type = RenderTextureCopyType::PLACED_FOOTPRINT;
    // The footprint is one slice deep. `rowWidth` is separate from `width` so that rows in the
    // buffer can be longer than the copied region.
    location.placedFootprint = {format, width, height, 1, rowWidth, offset};
    return location;
}

// Copies level `mipLevel` of the texture, tightly packed, to the start of
// `readback`, with the barriers that make it readable by the host.
inline void recordReadback(RenderCommandList& list, RenderTexture* texture, RenderBuffer* readback, RenderFormat format,
                           uint32_t width, uint32_t height, uint32_t mipLevel = 0) {
    // The texture stays in the copy source layout afterwards; a caller that draws to it again
    // needs a new barrier first.
    const RenderTextureBarrier source = {texture, RenderTextureLayout::COPY_SOURCE};
    const RenderBufferBarrier destination = {readback, RenderBufferAccess::WRITE};
    list.barriers(RenderBarrierStages::COPY, &destination, 1, &source, 1);
    // Passing the width as row width leaves no gap between rows: pixel (x, y) is at index y *
    // width + x. `width` and `height` are those of the chosen level, not of level 0.
    list.copyTextureRegion(footprintOf(readback, format, width, height, width), subresourceOf(texture, mipLevel));
    const RenderBufferBarrier host = {readback, RenderBufferAccess::READ};
    list.barriers(RenderBarrierStages::COPY, &host, 1, nullptr, 0);
}

// The offset is in bytes but the count is in elements of T, and both together must stay inside the
// buffer. T must be trivially copyable, because the values are filled with memcpy.
template <typename T> std::vector<T> readBack(RenderBuffer& buffer, size_t count, size_t byteOffset = 0) {
    std::vector<T> values(count);
    const auto* bytes = static_cast<const uint8_t*>(buffer.map());
    std::memcpy(values.data(), bytes + byteOffset, count * sizeof(T));
    buffer.unmap();
    return values;
}

// Overwrites only the bytes of `values`; anything before `byteOffset` or after the data stays as
// it was. The buffer must be in a heap the host can map.
template <typename T> void upload(RenderBuffer& buffer, const std::vector<T>& values, size_t byteOffset = 0) {
    auto* bytes = static_cast<uint8_t*>(buffer.map());
    std::memcpy(bytes + byteOffset, values.data(), values.size() * sizeof(T));
    buffer.unmap();
}

} // namespace strata::test
