// The panel the debugger draws beside every texture it shows: the hash, a
// "Replace" button that takes an image of the loaded pack's folder, "Copy
// hash", and the replacement's file and load settings when the pack already
// replaces the texture. Replacing needs one folder loaded with a database
// newer than hash version 4; refusals are explained in modal popups. Runs
// in the inspector frame, inside the caller's identifier scope.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Glint {

class TextureCache;

struct ReplacementPanelContext {
    TextureCache* textureCache = nullptr;
    const char* directoryOnlyPopup = "Replace directory only";
    const char* outdatedPopup = "Replace outdated";
    const char* errorPopup = "Replace error";
};

// The shift hints a new replacement is given.
inline constexpr uint32_t kReplacementShiftNone = 0;
inline constexpr uint32_t kReplacementShiftAuto = 2;

enum class ReplaceRefusal { Allowed, DirectoryOnly, Outdated };
// Why "Replace" cannot open its dialog for that pack state.
ReplaceRefusal replaceRefusal(bool singleFolder, uint32_t hashVersion);

// The chosen file relative to the pack folder, both made weakly canonical;
// ".." parts stand, and an empty result means it cannot be expressed so.
std::string packRelativePath(const std::filesystem::path& folder, const std::filesystem::path& chosen);

// Sixteen lower-case hexadecimal digits.
std::string textureHashText(uint64_t hash);

void drawTextureReplacementPanel(const ReplacementPanelContext& context, uint64_t hash, uint32_t shiftHint);

} // namespace Glint
