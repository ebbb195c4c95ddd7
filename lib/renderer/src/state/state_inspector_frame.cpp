// The inspector frame the State builds on its own thread: once per full
// sync in developer mode, before the recorded workload is handed over, and
// once per screen update while paused. The frame moves the free camera,
// picks the calls under a right click in the shown workload and lists them,
// then holds ImGui's test window; it runs under the present queue's
// inspector lock, so the present thread draws either the last finished
// frame or this one whole.
#include <mutex>

#include <imgui.h>

#include "inspector/draw_call_picking.h"
#include "inspector/free_camera.h"
#include "queues/present_queue.h"
#include "queues/shared_resources.h"
#include "queues/workload_queue.h"
#include "state/state.h"
#include "utilities/user_configuration.h"

namespace Glint {

void State::buildInspectorFrame() {
    PresentQueue* queue = external.presentQueue;
    if (queue == nullptr || external.userConfig == nullptr || !external.userConfig->developerMode) {
        return;
    }
    std::lock_guard lock(queue->inspectorMutex);
    if (queue->inspector == nullptr) {
        return;
    }
    queue->inspector->beginFrame();
    const ImGuiIO& io = ImGui::GetIO();
    if (debugger.freeCameraEnabled) {
        freeCameraControl(lastCursor, debugger, int32_t(io.MousePos.x), int32_t(io.MousePos.y),
                          int32_t(io.DisplaySize.x), int32_t(io.DisplaySize.y));
    }
    Workload& shown = shownWorkload();
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    // A click the back end saw while the window had neither the mouse nor
    // the keyboard comes without a position.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) && !io.WantCaptureMouse && ImGui::IsMousePosValid() &&
        pickingCursor(io.MousePos.x, io.MousePos.y, cursorX, cursorY)) {
        drawCallInspector(debugger, shown, cursorX, cursorY);
    }
    drawCallIndicesPopup(debugger, shown);
    ImGui::ShowDemoWindow();
    queue->inspector->endFrame();
}

Workload& State::shownWorkload() {
    if (external.workloadQueue == nullptr) {
        return recordingWorkload();
    }
    WorkloadQueue& workloads = *external.workloadQueue;
    return workloads.workloads[lastWorkloadCursor % workloads.workloads.size()];
}

// The mouse over the presented picture, as the VI blit places it.
bool State::pickingCursor(float mouseX, float mouseY, float& cursorX, float& cursorY) const {
    if (external.sharedResources == nullptr || external.swapChain == nullptr) {
        return false;
    }
    ResolutionScale scale;
    bool removeBlackBorders = false;
    {
        SharedResources& shared = *external.sharedResources;
        std::lock_guard lock(shared.mutex);
        scale = shared.resolutionScale;
        removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
    }
    const int32_t divisor = external.userConfig->downsampleMultiplier;
    const VIRegisters& vi = viHistory.current();
    const VIOutputViewport output =
        computeVIOutputViewport(external.swapChain->getWidth(), external.swapChain->getHeight(), vi, scale.x, scale.y,
                                uint32_t(divisor < 1 ? 1 : divisor), removeBlackBorders);
    const VIResolution video = vi.videoResolution();
    return gameScreenCursor(output.viewport, video.width, video.height, scale.x, scale.y, mouseX, mouseY, cursorX,
                            cursorY);
}

} // namespace Glint
