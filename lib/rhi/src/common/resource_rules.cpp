/*
 * Works out view counts, descriptor limits, buffer ranges and tick times from the arguments alone,
 * with no state between calls.
 */
#include "common/resource_rules.h"

#include <algorithm>

namespace strata {

uint32_t clampedViewCount(uint32_t total, uint32_t first, uint32_t requested) {
    // Returning here keeps total - first from wrapping around; total 10 and first 4 leave at most
    // 6.
    if (first >= total) {
        return 0;
    }
    return std::min(total - first, requested);
}

uint32_t writableDescriptorCount(const RenderDescriptorSetDesc& desc) {
    // The 64-bit sum holds what several large 32-bit counts would overflow; the result is capped
    // at the end.
    uint64_t count = 0;
    for (uint32_t i = 0; i < desc.descriptorRangesCount; i++) {
        const bool boundless = desc.lastRangeIsBoundless && i + 1 == desc.descriptorRangesCount;
        count += boundless ? std::min(desc.boundlessRangeSize, desc.descriptorRanges[i].count)
                           : desc.descriptorRanges[i].count;
    }
    return uint32_t(std::min<uint64_t>(count, UINT32_MAX));
}

std::optional<BufferViewRange> bufferViewRangeOf(uint64_t bufferSize, uint64_t requestedSize,
                                                 const RenderBufferStructuredView* structuredView, bool formatted) {
    BufferViewRange range;
    if (structuredView && !formatted) {
        range.offset = uint64_t(structuredView->structureByteStride) * structuredView->firstElement;
    }
    // A start exactly at the end passes and, without a requested size, yields an empty range.
    if (range.offset > bufferSize) {
        return std::nullopt;
    }
    range.size = requestedSize != 0 ? requestedSize : bufferSize - range.offset;
    return range;
}

uint64_t vulkanTicksToNanoseconds(uint64_t ticks, float timestampPeriod) {
    // A period of 2.5 becomes 163840, so 10 ticks give 1638400 >> 16 = 25.
    const uint64_t period = uint64_t(double(timestampPeriod) * 65536.0);
    return uint64_t((static_cast<unsigned __int128>(ticks) * period) >> 16);
}

uint64_t d3d12TicksToNanoseconds(uint64_t ticks, uint64_t frequency) {
    return uint64_t(double(ticks) / double(std::max<uint64_t>(frequency, 1)) * 1000000000.0);
}

} // namespace strata
