#include "platform/platform.h"

namespace platform {

bool prime_d3d12(void (*)(unsigned, bool)) {
    // No Direct3D 12 here: there is nothing to prime.
    return false;
}

} // namespace platform
