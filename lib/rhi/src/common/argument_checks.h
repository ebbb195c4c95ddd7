// The argument checks both back ends make before they touch their API, each
// with the one line it prints to standard error when the argument is refused.
#pragma once

#include <cstdint>
#include <optional>

#include "common/resource_rules.h"
#include "strata/render_descriptors.h"

namespace strata {

// False, saying so, when `index` is past the set's `count` writable descriptors.
bool descriptorIndexAccepted(uint32_t index, uint32_t count);
// bufferViewRangeOf for descriptor `index`, saying so when the start lies
// past the buffer's end.
std::optional<BufferViewRange> acceptedBufferViewRange(uint32_t index, uint64_t bufferSize, uint64_t requestedSize,
                                                       const RenderBufferStructuredView* structuredView,
                                                       bool formatted);
// False, saying so, when formatted buffer descriptor `index` has no formatted view.
bool formattedViewGiven(uint32_t index, const RenderBufferFormattedView* view);
// False, saying so, for a query pool of no queries.
bool queryCountAccepted(uint32_t count);
// False, saying so, when the fence to wait for was never created.
bool fenceCreated(bool created);
// The submission that would signal the fence to wait for failed with `code`.
void reportFailedFenceSubmission(uint32_t code);

} // namespace strata
