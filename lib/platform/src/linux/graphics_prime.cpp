#include "platform/platform.h"

namespace platform {

void prime_d3d12(void (*)(unsigned, bool)) {
    // No Direct3D 12 here: there is nothing to prime.
}

} // namespace platform
