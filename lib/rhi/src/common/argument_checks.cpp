/*
 * Turns a refused argument into a line on standard error and a result the caller can branch on; an
 * accepted argument passes silently and no state is kept between calls. The failed fence
 * submission differs: it has no verdict to return and hands its code to reportFailure.
 */
#include "common/argument_checks.h"

#include <cstdio>

#include "common/failure_report.h"

namespace strata {

bool descriptorIndexAccepted(uint32_t index, uint32_t count) {
    // The count itself is already out of range: with 4 descriptors index 3 passes and 4 is
    // refused, and a count of 0 refuses every index.
    if (index < count) {
        return true;
    }
    std::fprintf(stderr, "Descriptor index %u is outside the set's %u descriptors.\n", index, count);
    return false;
}

std::optional<BufferViewRange> acceptedBufferViewRange(uint32_t index, uint64_t bufferSize, uint64_t requestedSize,
                                                       const RenderBufferStructuredView* structuredView,
                                                       bool formatted) {
    const auto range = bufferViewRangeOf(bufferSize, requestedSize, structuredView, formatted);
    if (!range) {
        // The size is cast because uint64_t is unsigned long on some platforms, which %llu does
        // not match.
        std::fprintf(stderr, "Descriptor %u starts past the end of its %llu-byte buffer.\n", index,
                     static_cast<unsigned long long>(bufferSize));
    }
    return range;
}

bool formattedViewGiven(uint32_t index, const RenderBufferFormattedView* view) {
    if (view != nullptr) {
        return true;
    }
    std::fprintf(stderr, "Descriptor %u is a formatted buffer and needs a formatted view.\n", index);
    return false;
}

bool queryCountAccepted(uint32_t count) {
    if (count != 0) {
        return true;
    }
    std::fprintf(stderr, "A query pool needs at least one query.\n");
    return false;
}

bool fenceCreated(bool created) {
    if (!created) {
        std::fprintf(stderr, "waitForCommandFence: the fence was never created; there is nothing to wait for.\n");
    }
    return created;
}

void reportFailedFenceSubmission(uint32_t code) {
    reportFailure("waitForCommandFence: the submission that signals this fence", code);
}

} // namespace strata
