#include "platform/platform.h"

#include <algorithm>
#include <dlfcn.h>
#include <execinfo.h>

namespace platform {

std::size_t capture_return_addresses(void** frames, std::size_t max) {
    // Room for this function's own frame and for one that an interceptor of
    // backtrace() puts before it, as a sanitizer build's runtime does.
    constexpr int kOwnFrames = 2;
    void* raw[256 + kOwnFrames];
    const int wanted = static_cast<int>(std::min<std::size_t>(max, 256)) + kOwnFrames;
    const int count = backtrace(raw, wanted);
    // The caller's frames begin at this function's return address.
    void* const caller = __builtin_return_address(0);
    int first = 1;
    for (int i = 0; i < std::min(count, kOwnFrames + 1); ++i) {
        if (raw[i] == caller) {
            first = i;
            break;
        }
    }
    if (count <= first) {
        return 0;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(count - first), max);
    std::copy(raw + first, raw + first + n, frames);
    return n;
}

const void* program_load_address() {
    // The platform layer is linked into the executable itself, so the object
    // holding this function is the program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&program_load_address), &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

} // namespace platform
