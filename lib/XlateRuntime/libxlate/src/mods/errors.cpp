/*
 * Turns the error codes of opening a mod, loading it and loading its code into text for people.
 * Each function uses the code's number as an index into its own table through text_at, so the
 * tables must stay in the order of the enums. The functions differ in how they treat a number that
 * has no text.
 */
#include "xlate/mods/errors.h"

#include <array>

namespace xlate::mods {

namespace {

// N is deduced from the table, so the bound follows the table's size. The negative test comes
// first because a negative value cast to size_t would turn into a huge index.
template <std::size_t N>
const char* text_at(const std::array<const char*, N>& texts, int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? texts[static_cast<std::size_t>(value)] : nullptr;
}

// The position is the enum value, so a new error's text goes at the matching place and the size
// grows with it. A size larger than the number of texts leaves null pointers at the end, which
// then read as unknown errors; a smaller one does not compile.
constexpr std::array<const char*, 21> kOpenTexts = {
    "Good",
    "Mod does not exist",
    "Mod is not a file or folder",
    "Error reading mod file(s)",
    "Mod is an invalid zip file",
    "Mod is missing a mod.json",
    "Failed to parse mod's mod.json",
    "Mod's mod.json has an invalid schema",
    "Incorrect type for field in mod.json",
    "Missing required field in config schema in mod.json",
    "Incorrect type for field in config schema in mod.json",
    "Invalid default for option in config schema in mod.json",
    "Invalid version string in mod.json",
    "Invalid minimum xlate version string in mod.json",
    "Invalid dependency string in mod.json",
    "Missing required field in mod.json",
    "Duplicate mod found",
    "Mod is for a different game",
    "Invalid disable option dependency in mod.json",
    "Invalid hidden option dependency in mod.json",
    "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
};

constexpr std::array<const char*, 8> kLoadTexts = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

// Entry 0 has a second use as the fallback text of code_load_error_to_string.
constexpr std::array<const char*, 24> kCodeLoadTexts = {
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to transcode mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base xlate",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline transcoded mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};

} // namespace

std::string error_to_string(ModOpenError error) {
    const auto value = static_cast<int32_t>(error);
    const char* text = text_at(kOpenTexts, value);
    // For the value 21, one past the table, the text is "Unknown mod opening error: 21".
    return text ? text : "Unknown mod opening error: " + std::to_string(value);
}

std::string load_error_to_string(ModLoadError error) {
    const auto value = static_cast<int32_t>(error);
    const char* text = text_at(kLoadTexts, value);
    return text ? text : "Unknown mod loading error " + std::to_string(value);
}

std::string code_load_error_to_string(CodeModLoadError error) {
    // Values outside the table read as success, like 0.
    const char* text = text_at(kCodeLoadTexts, static_cast<int32_t>(error));
    return text ? text : kCodeLoadTexts[0];
}

} // namespace xlate::mods
