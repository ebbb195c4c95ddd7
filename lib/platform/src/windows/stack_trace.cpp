/*
 * Captures the caller's return addresses, at most 62 per call, and gives the executable's load
 * address to set them against.
 */
#include "platform/platform.h"

#include <algorithm>
#include <windows.h>

namespace platform {

std::size_t capture_return_addresses(void** frames, std::size_t max) {
    // Frame 0 is this function.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(max, 62));
    return RtlCaptureStackBackTrace(1, wanted, frames, nullptr);
}

const void* program_load_address() {
    return GetModuleHandleW(nullptr);
}

} // namespace platform
