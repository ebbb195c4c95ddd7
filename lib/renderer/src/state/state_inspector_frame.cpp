// The inspector frame the State builds on its own thread: once per full
// sync in developer mode, and once per screen update while paused. The
// frame holds ImGui's test window, the one window the inspector has of its
// own; the frame runs under the present queue's inspector lock, so the
// present thread draws either the last finished frame or this one whole.
#include <mutex>

#include <imgui.h>

#include "queues/present_queue.h"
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
    ImGui::ShowDemoWindow();
    queue->inspector->endFrame();
}

} // namespace Glint
