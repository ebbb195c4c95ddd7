// Reaching the widgets of a headless ImGui frame from a test: the text a
// frame drew (ImGui's own log, tree nodes not opened by it; buttons log as
// "[ label ]"), the ids of
// labelled items along their id path, and the ids of the items of a combo
// opened by Combo(). A test activates an item by its id with
// ImGui::ActivateItem before the frame that should press it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace Glint::test {

// The id of the last label, each label pushed as the id scope of the next:
// a window name first, then tab bars, tabs and the item.
inline ImGuiID itemId(std::initializer_list<const char*> path) {
    ImGuiID id = 0;
    for (const char* label : path) {
        id = ImHashStr(label, 0, id);
    }
    return id;
}

// The id of item `index` of the first open combo popup, as Combo() pushes it.
inline ImGuiID comboItemId(int index, const char* label) {
    const ImGuiID scope = ImHashData(&index, sizeof(index), ImHashStr("##Combo_00"));
    return ImHashStr(label, 0, scope);
}

// The id of a Selectable of the first open combo popup (BeginCombo's items).
inline ImGuiID comboSelectableId(const char* label) {
    return ImHashStr(label, 0, ImHashStr("##Combo_00"));
}

// ImGui's window log ends at the end of every window that is not a child
// (a combo popup included).
// Starts logging the text drawn from here on; takeLoggedText ends it. The
// log goes through ImGui's own clipboard (no back end sets another), which
// the public calls reach.
inline void beginTextLog() {
    ImGui::LogToClipboard(0);
}

inline std::string takeLoggedText() {
    ImGui::LogFinish();
    const char* text = ImGui::GetClipboardText();
    return text != nullptr ? text : "";
}

inline bool hasText(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace Glint::test
