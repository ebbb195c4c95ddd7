#include <imgui.h>

#include "presets/preset_library.h"

namespace Glint {

void PresetDrawCallEditor::beginCreate(const DrawCallKey& key) {
    preset.key = key;
    preset.mask.otherModeL = 0xFFFFFFFF;
    preset.mask.otherModeH = 0xFFFFFFFF;
    preset.mask.geometryMode = 0xFFFFFFFF;
    preset.mask.attribute = UINT64_MAX;
    creationRequested = true;
    // Without an open inspector there is no context, and ImGui's window
    // calls would reach through a null one.
    if (ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    // Both find the window by name and do nothing when it does not exist.
    ImGui::SetWindowCollapsed(kWindowName, false, 0);
    ImGui::SetWindowFocus(kWindowName);
}

} // namespace Glint
