#include "platform/platform.h"

#include <algorithm>
#include <dlfcn.h>
#include <execinfo.h>

namespace platform {

std::size_t capture_return_addresses(void** frames, std::size_t max) {
    // One more than asked, for this function's own frame.
    void* raw[257];
    const int wanted = static_cast<int>(std::min<std::size_t>(max, 256) + 1);
    const int count = backtrace(raw, wanted);
    if (count <= 1) {
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(count - 1);
    std::copy(raw + 1, raw + 1 + n, frames);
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
