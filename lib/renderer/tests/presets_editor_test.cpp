// Starting a draw-call preset from a key in a headless ImGui context (no
// back end): the library window is expanded and focused when it exists,
// and nothing else of ImGui is touched without it or without a context.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "headless_imgui.h"
#include "presets/preset_library.h"

namespace Glint::test {

namespace {

// One frame with the given windows, then `after` as the inspector calls
// beginCreate after drawing its windows.
void libraryFrame(HeadlessImGui& imgui, const std::vector<const char*>& windows, bool collapseLibrary = false,
                  const std::function<void()>& after = {}) {
    // The callback runs after every Begin/End pair has closed but before the frame ends, so a call
    // made there sees a live frame with no window of this list still open.
    imgui.frame([&] {
        for (const char* name : windows) {
            if (collapseLibrary && std::string(name) == PresetDrawCallEditor::kWindowName) {
                // ImGui applies this setting to the next Begin only, so it has to come directly
                // before the library's own Begin.
                ImGui::SetNextWindowCollapsed(true, ImGuiCond_Always);
            }
            ImGui::Begin(name);
            // ImGui requires End for every Begin, even when Begin returns false for a collapsed
            // window.
            ImGui::End();
        }
        if (after) {
            after();
        }
    });
}

DrawCallKey sampleKey() {
    DrawCallKey key;
    key.tmemHashes[0] = 0x55;
    key.combineL = 1;
    key.otherModeH = 2;
    return key;
}

void expectStarted(const PresetDrawCallEditor& editor) {
    EXPECT_TRUE(editor.creationRequested);
    EXPECT_EQ(editor.preset.key.tmemHashes[0], 0x55u);
    EXPECT_EQ(editor.preset.key.combineL, 1u);
    EXPECT_EQ(editor.preset.key.otherModeH, 2u);
    // The sample key carries no mask, so the full masks checked here come from beginCreate itself.
    EXPECT_EQ(editor.preset.mask.otherModeL, 0xFFFFFFFFu);
    EXPECT_EQ(editor.preset.mask.otherModeH, 0xFFFFFFFFu);
    EXPECT_EQ(editor.preset.mask.geometryMode, 0xFFFFFFFFu);
    EXPECT_EQ(editor.preset.mask.attribute, UINT64_MAX);
}

TEST(PresetDrawCallEditor, ExpandsAndFocusesTheLibraryWindow) {
    HeadlessImGui imgui;
    // The library starts collapsed and without focus, because a newly appearing window takes focus
    // and "Game editor" comes last. Both effects of beginCreate are then visible as changes.
    libraryFrame(imgui, {PresetDrawCallEditor::kWindowName, "Game editor"}, true);
    ImGuiWindow* library = ImGui::FindWindowByName(PresetDrawCallEditor::kWindowName);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->Collapsed);
    ASSERT_STREQ(GImGui->NavWindow->Name, "Game editor");

    PresetDrawCallEditor editor;
    // collapseLibrary is false, which only stops the forced collapse. The helper never expands a
    // window, so an expanded library must be the work of beginCreate.
    libraryFrame(imgui, {PresetDrawCallEditor::kWindowName, "Game editor"}, false,
                 [&] { editor.beginCreate(sampleKey()); });
    libraryFrame(imgui, {PresetDrawCallEditor::kWindowName, "Game editor"});
    EXPECT_FALSE(library->Collapsed);
    ASSERT_NE(GImGui->NavWindow, nullptr);
    EXPECT_STREQ(GImGui->NavWindow->Name, PresetDrawCallEditor::kWindowName);
    expectStarted(editor);
}

TEST(PresetDrawCallEditor, WithoutTheWindowOrAContextOnlyTheKeyIsSet) {
    {
        // The inner scope destroys this context before the second half of the test, which needs
        // none to be current.
        HeadlessImGui imgui;
        libraryFrame(imgui, {"Game editor", "Debugger"});
        PresetDrawCallEditor editor;
        libraryFrame(imgui, {"Game editor", "Debugger"}, false, [&] { editor.beginCreate(sampleKey()); });
        libraryFrame(imgui, {"Game editor", "Debugger"});
        // Asking for the library by name must not create it as a side effect.
        EXPECT_EQ(ImGui::FindWindowByName(PresetDrawCallEditor::kWindowName), nullptr);
        EXPECT_STREQ(GImGui->NavWindow->Name, "Debugger");
        expectStarted(editor);
    }
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    PresetDrawCallEditor editor;
    editor.beginCreate(sampleKey());
    expectStarted(editor);
}

} // namespace

} // namespace Glint::test
