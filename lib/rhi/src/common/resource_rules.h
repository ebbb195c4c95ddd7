// Rules both back ends share for views, descriptor writes and timestamps:
// plain arithmetic, tested without a device.
#pragma once

#include <cstdint>
#include <optional>

#include "strata/render_descriptors.h"

namespace strata {

// Levels or layers a view sees: min(total - first, requested), so
// kRenderAllRemaining selects the rest; 0 when `first` is past the end.
uint32_t clampedViewCount(uint32_t total, uint32_t first, uint32_t requested);

// Descriptor indices a set can be written at: every fixed descriptor, and of a
// boundless last range only the descriptors allocated for it.
uint32_t writableDescriptorCount(const RenderDescriptorSetDesc& desc);

// The bytes a buffer descriptor covers. A structured view (without a formatted
// one) starts at stride x first element; a size of 0 is the rest of the buffer
// from there. Unset when the start lies past the buffer's end.
struct BufferViewRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};
std::optional<BufferViewRange> bufferViewRangeOf(uint64_t bufferSize, uint64_t requestedSize,
                                                 const RenderBufferStructuredView* structuredView, bool formatted);

// Vulkan ticks at `timestampPeriod` nanoseconds each: the period in 1/65536
// nanosecond steps times the ticks, with a 128-bit product.
uint64_t vulkanTicksToNanoseconds(uint64_t ticks, float timestampPeriod);
// Direct3D 12 ticks at `frequency` ticks per second, in double precision.
uint64_t d3d12TicksToNanoseconds(uint64_t ticks, uint64_t frequency);

} // namespace strata
