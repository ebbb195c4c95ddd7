// Device buffers the device tests fill before a draw: written through a
// staging buffer on a list the caller's submit function records and waits
// for, then left readable by the graphics and compute stages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "strata/render_interface.h"

namespace Glint::test {

// At least 16 bytes: the bytes given, then zeros.
template <typename Submit>
std::unique_ptr<strata::RenderBuffer> deviceBuffer(strata::RenderDevice& device, Submit&& submit, const void* bytes,
                                                   uint64_t size, strata::RenderBufferFlags flags) {
    using namespace strata;
    const uint64_t held = std::max<uint64_t>(size, 16);
    auto buffer = device.createBuffer({held, RenderHeapType::DEFAULT, flags});
    auto staging = device.createBuffer({held, RenderHeapType::UPLOAD});
    auto* mapped = static_cast<uint8_t*>(staging->map());
    std::memset(mapped, 0, held);
    if (size > 0) {
        std::memcpy(mapped, bytes, size);
    }
    staging->unmap();
    submit([&](RenderCommandList& list) {
        const RenderBufferBarrier copy[] = {{buffer.get(), RenderBufferAccess::WRITE},
                                            {staging.get(), RenderBufferAccess::READ}};
        list.barriers(RenderBarrierStages::COPY, copy, 2, nullptr, 0);
        list.copyBufferRegion({buffer.get(), 0}, {staging.get(), 0}, held);
        const RenderBufferBarrier after = {buffer.get(), RenderBufferAccess::READ};
        list.barriers(RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE, &after, 1, nullptr, 0);
    });
    return buffer;
}

} // namespace Glint::test
