// The JSON files of the settings: one per settings group in the app folder,
// one per configured mod in its "mod_config" folder. The controls file and the
// mod list share the format and the safe write (xlate/safe_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "xlate/safe_file.h"

namespace xlate::config {

inline constexpr const char* kModConfigFolder = "mod_config";
// A settings file beyond this is refused unread.
inline constexpr std::size_t kMaxSettingsFileSize = 4 * 1024 * 1024;
// Objects and arrays nested deeper than this make the document unreadable:
// copies of a parsed value recurse once per level, and no real settings file
// comes near it.
inline constexpr int kMaxSettingsDepth = 64;

// The file text: members sorted by name, 4-space indentation. Text that is not
// valid UTF-8 is written with replacement characters instead of failing.
std::string dump_settings_document(const nlohmann::json& document);
// Empty for bytes that are not one JSON object, or that nest deeper than
// kMaxSettingsDepth.
std::optional<nlohmann::json> parse_settings_document(std::span<const uint8_t> bytes);
// Settings files, the controls file and the mod list: at most
// kMaxSettingsFileSize bytes of a document that parse_settings_document takes.
FileFormat settings_file_format();
// A number as a precision-0 option stores it: truncated towards zero and held
// to the 32-bit range (NaN gives 0).
int32_t saturate_to_int32(double value);

} // namespace xlate::config
