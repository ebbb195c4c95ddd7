// The controls file, "controls.json" in the configuration folder: every
// profile with its bindings and the known controllers with their profiles.
// Loaded once at start-up, before any controller event; saved when the
// controls page closes. Runs on the main thread.
//
// Bad content never ends the program: a unit that cannot be read (a binding
// slot, a profile element, a controller entry) is skipped and everything read
// before it stays loaded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "xlateui/input_defaults.h"
#include "xlateui/input_identity.h"
#include "xlateui/input_profiles.h"

namespace xlateinput {

inline constexpr int kControlsFileVersion = 3;
inline constexpr const char* kControlsFileName = "controls.json";
// Bounds what a read takes in and what a save writes: some two thousand
// profiles (7.5 KB each), far above real use, and small enough that the
// parsed document of a stray huge file cannot exhaust memory.
inline constexpr std::size_t kMaxControlsFileSize = 16u << 20;
// Nesting the format never reaches; deeper documents are refused.
inline constexpr int kMaxControlsFileDepth = 32;

// The stores a load fills and a save writes: the process's by default, a
// test's own where it wants a fresh start.
struct ControlsStores {
    ProfileList& profiles;
    ControllerList& controllers;
    DefaultBindings& defaults;
};
ControlsStores process_controls_stores();

// Creates the single-player profiles, then reads the file (or its ".bak"
// copy). True when the file was read through; false when neither copy is
// usable (both single-player profiles then take their defaults) or a
// section is missing. The caller may ignore the result.
bool load_controls_file(const std::filesystem::path& path);
bool load_controls_file(const std::filesystem::path& path, const ControlsStores& stores);

// True when the file was replaced; on false the file and its ".bak" are as
// they were.
bool save_controls_file(const std::filesystem::path& path);
bool save_controls_file(const std::filesystem::path& path, const ControlsStores& stores);
// The document a save writes.
nlohmann::json controls_document(const ControlsStores& stores);

// The bindings of member `name` of `json` into a profile; false when `json`
// is not an object or lacks the member, and nothing is changed then.
bool load_profile_mappings(const nlohmann::json& json, int32_t profile, InputDevice device, const std::string& name);
bool load_profile_mappings(const nlohmann::json& json, int32_t profile, InputDevice device, const std::string& name,
                           const ControlsStores& stores);

// One JSON value from the file, or from its ".bak" copy when the file is
// missing or does not parse. `out` is left alone on false; a file that does
// not parse is then moved aside as "<file>.unreadable" (numbered when that is
// taken), and one that cannot be read at the moment is kept where it is.
bool read_json_file(const std::filesystem::path& path, nlohmann::json& out);
// One JSON value from the stream (what follows it is not examined); false on
// a stream that failed, a parse error, or more than kMaxControlsFileSize
// bytes or kMaxControlsFileDepth levels.
bool read_json_stream(std::istream& in, nlohmann::json& out);
// The same over bytes in memory.
bool parse_json_text(std::string_view text, nlohmann::json& out);
// Indented by 4 spaces, through the safe write: ".temp", checked writes,
// ".bak", rename. False on any failure, with the old file left in place; a
// text above kMaxControlsFileSize is not written.
bool write_json_file(const std::filesystem::path& path, const nlohmann::json& document);
// The text a write puts in the file.
std::string json_file_text(const nlohmann::json& document);

nlohmann::json binding_to_json(const InputBinding& binding);
// "Keyboard" for Keyboard, "Controller" for every other kind.
nlohmann::json device_to_json(InputDevice device);
// "Keyboard" gives Keyboard; any other value Controller.
InputDevice device_from_json(const nlohmann::json& json);

} // namespace xlateinput
