/*
 * Draws one texture's replacement controls from a copy of its state, taken from the texture cache
 * at the start of each call. The Replace button either opens a popup saying why it is refused or
 * goes through the file dialog to a path relative to the pack, which is handed to the cache.
 * Changed settings go straight to the cache as well, so this code keeps nothing between frames.
 */
#include "inspector/texture_replacement_panel.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include <imgui.h>

#include "textures/texture_cache.h"
#include "utilities/file_dialog.h"

namespace Glint {

namespace {

// Called in every frame, but draws only after OpenPopup was called with the same name in the same
// id scope. EndPopup belongs inside the branch, as ImGui wants it only when the begin call
// returned true.
void refusalPopup(const char* name, const char* text, const char* closeLabel) {
    if (ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(text);
        if (ImGui::Button(closeLabel)) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void replaceFromDialog(const ReplacementPanelContext& context, const std::filesystem::path& folder, uint64_t hash,
                       uint32_t shiftHint) {
    const std::filesystem::path chosen = FileDialog::openFile({{"Image Files", "dds,png"}});
    if (chosen.empty()) {
        return; // cancelled
    }
    const std::string relative = packRelativePath(folder, chosen);
    // An empty path means no relative form exists, for instance a file on another Windows drive;
    // the cache is then left untouched.
    if (relative.empty()) {
        ImGui::OpenPopup(context.errorPopup);
        return;
    }
    context.textureCache->replaceTexture(hash, relative, ReplacementShift(shiftHint));
}

void drawReplacementSettings(const ReplacementPanelContext& context, const TextureCache::ReplacementPanelState& state,
                             uint64_t hash) {
    // Greys out the path and both lists when the pack is not a single folder, while still showing
    // their values.
    ImGui::BeginDisabled(!state.singleFolder);
    ImGui::Text("Replacement: %s", state.record.relativePath.c_str());
    // The list index is cast to the enum and back, so the order of these names must follow the
    // enumerators' values. The same holds for the operations below.
    static const char* shifts[] = {"None", "Half", "Auto"};
    static const char* operations[] = {"Preload", "Stream", "Stall", "Auto"};
    int shift = int(state.record.declaredShift);
    if (ImGui::Combo("Shift", &shift, shifts, IM_ARRAYSIZE(shifts))) {
        context.textureCache->setReplacementShift(hash, ReplacementShift(shift));
    }
    int operation = int(state.record.declaredOperation);
    if (ImGui::Combo("Operation", &operation, operations, IM_ARRAYSIZE(operations))) {
        context.textureCache->setReplacementOperation(hash, ReplacementOperation(operation));
    }
    // Ends before the explanation, so that its text is not greyed out.
    ImGui::EndDisabled();
    if (!state.singleFolder) {
        ImGui::TextUnformatted("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

} // namespace

ReplaceRefusal replaceRefusal(bool singleFolder, uint32_t hashVersion) {
    // The folder is checked first: a pack that fails both tests reports DirectoryOnly. Version 4
    // is still refused, 5 is allowed.
    if (!singleFolder) {
        return ReplaceRefusal::DirectoryOnly;
    }
    return hashVersion <= 4 ? ReplaceRefusal::Outdated : ReplaceRefusal::Allowed;
}

std::string packRelativePath(const std::filesystem::path& folder, const std::filesystem::path& chosen) {
    std::error_code error;
    // Both paths are resolved the same way, so a pack opened through a symbolic link still matches
    // a file chosen by its real path: /packs/a and /packs/a/ui/x.png give ui/x.png. The error code
    // overload reports failure without throwing a filesystem error.
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        return {};
    }
    const std::filesystem::path file = std::filesystem::weakly_canonical(chosen, error);
    if (error) {
        return {};
    }
    // The generic form has forward slashes on every platform.
    return file.lexically_relative(base).generic_string();
}

std::string textureHashText(uint64_t hash) {
    // Sixteen digits and the terminator; leading zeros are kept, so 0x1a becomes 000000000000001a.
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

void drawTextureReplacementPanel(const ReplacementPanelContext& context, uint64_t hash, uint32_t shiftHint) {
    if (context.textureCache == nullptr) {
        return;
    }
    const TextureCache::ReplacementPanelState state = context.textureCache->replacementPanelState(hash);
    const std::string digits = textureHashText(hash);
    ImGui::Text("Hash: 0x%s", digits.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Replace")) {
        // The button stays enabled for a pack that cannot be edited, so that a click can explain
        // the reason.
        switch (replaceRefusal(state.singleFolder, state.hashVersion)) {
            case ReplaceRefusal::DirectoryOnly:
                ImGui::OpenPopup(context.directoryOnlyPopup);
                break;
            case ReplaceRefusal::Outdated:
                ImGui::OpenPopup(context.outdatedPopup);
                break;
            case ReplaceRefusal::Allowed:
                replaceFromDialog(context, state.folder, hash, shiftHint);
                break;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Copy hash")) {
        ImGui::SetClipboardText(digits.c_str());
    }
    // The popups are drawn outside the button's branch because they must be submitted in each
    // frame they stay open, and at the id level where OpenPopup was called, or ImGui would not
    // match the names. The part of a label after ## is not shown and serves only the id.
    refusalPopup(context.errorPopup, "The texture must be relative to the current texture pack's directory.",
                 "Close##replaceError");
    refusalPopup(context.outdatedPopup,
                 "The texture database must be upgraded before being able to do manual replacements (use the "
                 "texture hasher tool).",
                 "Close##replaceOutdated");
    refusalPopup(context.directoryOnlyPopup,
                 "Textures can only be replaced when loading a texture pack as a single directory.",
                 "Close##replaceDirectoryOnly");
    if (state.found && !state.record.relativePath.empty()) {
        drawReplacementSettings(context, state, hash);
    }
}

} // namespace Glint
