// Linux windows always come with SDL: there is no platform back end for a
// bare window, so such an inspector gets no input and window messages are
// never consumed.
#include "inspector/inspector.h"

namespace Glint {

bool Inspector::setupHostPlatform() {
    return false;
}

void Inspector::newHostPlatformFrame() {}

void Inspector::shutdownHostPlatform() {}

bool Inspector::processHostMessage(uint32_t, uint64_t, int64_t) {
    return false;
}

} // namespace Glint
