// The start of a framebuffer pair before a draw into new images.
#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "workload/workload.h"

namespace Glint {

void RDP::updateFramebufferPair() {
    if (!colorImageChanged && !depthImageChanged) {
        return;
    }
    stateFlush(*state);
    stateEndFramebufferPair(*state, colorImageChanged ? EndReason::ColorChanged : EndReason::DepthChanged);
    Workload& workload = stateWorkload(*state);
    if (!workload.addFramebufferPair(colorImage.address, colorImage.fmt, colorImage.siz, colorImage.width,
                                     depthImageAddress)) {
        // The empty last pair was taken for the new images: it is open again.
        workload.fbPairsEnded = workload.currentFramebufferPairIndex();
    }
    colorImageChanged = false;
    depthImageChanged = false;
    mark(DrawAttribute::NewFramebufferPair);
}

} // namespace Glint
