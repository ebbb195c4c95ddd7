// The controls file: its JSON form, the load with its fallbacks, the save
// through the safe write.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <optional>
#include <streambuf>

#include "xlate/safe_file.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_controls_file.h"

namespace xlateinput {

namespace {

using nlohmann::json;

// Lets the library's stream extraction read bytes in memory without a copy.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

// The first value's nesting, counted before the parser sees it, so that no
// document deep enough to strain the parser or the destructor gets in. What
// follows the first value is not looked at, as the parse does not either.
bool first_value_within_depth(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || (text[i] != '{' && text[i] != '[')) {
        return true;
    }
    int depth = 0;
    bool in_string = false;
    for (; i < text.size(); i++) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                i++;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxControlsFileDepth) {
                return false;
            }
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return true;
        }
    }
    return true; // unterminated: the parse refuses it
}

xlate::FileFormat controls_file_format(json* parsed) {
    return xlate::FileFormat{kMaxControlsFileSize, [parsed](std::span<const uint8_t> bytes) {
                                 json scratch;
                                 const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                                 return parse_json_text(text, parsed != nullptr ? *parsed : scratch);
                             }};
}

// A JSON number as a whole number within [low, high]: integers as they are,
// floats truncated toward zero. Anything else, or a value out of range,
// gives nothing, so no conversion is ever undefined.
std::optional<int64_t> whole_number(const json& value, int64_t low, int64_t high) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        return n <= static_cast<uint64_t>(high) ? std::optional<int64_t>(static_cast<int64_t>(n)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        return n >= low && n <= high ? std::optional<int64_t>(n) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double n = std::trunc(value.get<double>());
        if (n >= static_cast<double>(low) && n <= static_cast<double>(high)) {
            return static_cast<int64_t>(n);
        }
    }
    return std::nullopt;
}

// {"input_type", "input_id"}; nothing when either is missing or unusable,
// and the slot then keeps its binding.
std::optional<InputBinding> binding_from_json(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto type = value.find("input_type");
    const auto id = value.find("input_id");
    if (type == value.end() || id == value.end()) {
        return std::nullopt;
    }
    const std::optional<int64_t> type_value = whole_number(*type, 0, UINT32_MAX);
    std::optional<int64_t> id_value;
    if (id->is_boolean()) {
        id_value = id->get<bool>() ? 1 : 0;
    } else {
        id_value = whole_number(*id, INT32_MIN, INT32_MAX);
    }
    if (!type_value || !id_value) {
        return std::nullopt;
    }
    return InputBinding{static_cast<InputType>(*type_value), static_cast<int32_t>(*id_value)};
}

GameInput input_at(std::size_t index) {
    return static_cast<GameInput>(index);
}

// Both slots of every input from the kind's default list, empty where the
// list is shorter.
void set_profile_defaults(const ControlsStores& stores, int32_t profile, InputDevice device) {
    for (std::size_t i = 0; i < kGameInputCount; i++) {
        const BindingList& defaults = stores.defaults.get(device, input_at(i));
        for (std::size_t slot = 0; slot < kBindingSlots; slot++) {
            stores.profiles.set_binding(profile, input_at(i), slot,
                                        slot < defaults.size() ? defaults[slot] : InputBinding{});
        }
    }
}

// A string member, or "" when missing; nothing when present but not a string.
std::optional<std::string> text_member(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        return std::string();
    }
    if (!found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

struct SinglePlayerSupplied {
    bool keyboard = false;
    bool controller = false;
};

// One element of "profiles"; skipped unless it is an object with a string
// key and name, both non-empty, and a device.
void load_profile_element(const json& element, const ControlsStores& stores, SinglePlayerSupplied& supplied) {
    if (!element.is_object()) {
        return;
    }
    const std::optional<std::string> key = text_member(element, "key");
    const std::optional<std::string> name = text_member(element, "name");
    const auto device_member = element.find("device");
    if (!key || !name || key->empty() || name->empty() || device_member == element.end()) {
        return;
    }
    const InputDevice device = device_from_json(*device_member);
    const auto custom_member = element.find("custom");
    const bool custom = custom_member != element.end() && custom_member->is_boolean() && custom_member->get<bool>();
    const int32_t index = stores.profiles.add_profile(*key, *name, device, custom);
    if (index < 0) {
        return; // the list is full
    }
    if (!load_profile_mappings(element, index, device, "mappings", stores)) {
        set_profile_defaults(stores, index, device);
    }
    supplied.keyboard |= index == stores.profiles.get_sp_keyboard_profile_index();
    supplied.controller |= index == stores.profiles.get_sp_controller_profile_index();
}

// One element of "controllers"; skipped unless its "guid" reads as an
// identity and its "profile" names a known profile.
void load_controller_element(const json& element, const ControlsStores& stores) {
    if (!element.is_object()) {
        return;
    }
    const auto guid = element.find("guid");
    const auto profile = element.find("profile");
    if (guid == element.end() || profile == element.end() || !profile->is_string()) {
        return;
    }
    const int32_t index = stores.profiles.find_profile(profile->get<std::string>());
    ControllerIdentity identity;
    if (index < 0 || controller_identity_from_json(*guid, identity) != IdentityJsonError::Ok) {
        return;
    }
    stores.controllers.set_controller_profile(identity, index);
}

// Kept for the user: the next save would replace it.
void set_aside_unreadable_controls(const std::filesystem::path& path) {
    std::string error;
    const std::filesystem::path kept = xlate::set_aside_unreadable_file(path, error);
    std::fprintf(stderr, "[brx] \"%s\" and its backup are not readable controls; the defaults are used; %s\n",
                 path.string().c_str(),
                 kept.empty() ? ("it could not be set aside: " + error).c_str()
                              : ("it is kept as \"" + kept.string() + "\"").c_str());
}

} // namespace

ControlsStores process_controls_stores() {
    return ControlsStores{input_profiles(), controllers_list(), default_bindings()};
}

bool parse_json_text(std::string_view text, nlohmann::json& out) {
    if (text.size() > kMaxControlsFileSize || !first_value_within_depth(text)) {
        return false;
    }
    MemoryBuffer buffer(text);
    std::istream in(&buffer);
    try {
        json document;
        in >> document;
        out = std::move(document);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

bool read_json_stream(std::istream& in, nlohmann::json& out) {
    if (!in) {
        return false;
    }
    std::string text;
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxControlsFileSize) {
            return false;
        }
    }
    return parse_json_text(text, out);
}

bool read_json_file(const std::filesystem::path& path, nlohmann::json& out) {
    // The format's check parses each copy it reads, so the accepted copy's
    // document is already here and no file is read or parsed twice.
    json parsed;
    const xlate::SafeReadResult read = xlate::open_input_file_with_backup(path, controls_file_format(&parsed));
    if (read.target_unavailable) {
        std::fprintf(stderr, "[brx] \"%s\" could not be read at the moment (%s); it is kept and %s\n",
                     path.string().c_str(), read.target_error.c_str(),
                     read.source == xlate::ReadSource::Backup ? "its backup was loaded" : "the defaults are used");
    } else if (read.source == xlate::ReadSource::None && read.target_broken()) {
        set_aside_unreadable_controls(path);
    }
    if (read.source == xlate::ReadSource::None) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

std::string json_file_text(const nlohmann::json& document) {
    // Replaced, not thrown on: a serial text from SDL need not be UTF-8.
    return document.dump(4, ' ', false, json::error_handler_t::replace);
}

bool write_json_file(const std::filesystem::path& path, const nlohmann::json& document) {
    const std::string text = json_file_text(document);
    // A file no load would take in must not replace one it would.
    if (text.size() > kMaxControlsFileSize) {
        std::printf("Failed to save %s: %zu bytes is more than a load reads\n", path.string().c_str(), text.size());
        return false;
    }
    const xlate::SafeWriteResult result = xlate::write_file_with_backup(path, text, controls_file_format(nullptr));
    if (!result) {
        std::printf("Failed to save %s: %s\n", path.string().c_str(), result.text().c_str());
        return false;
    }
    return true;
}

nlohmann::json binding_to_json(const InputBinding& binding) {
    return json{{"input_id", binding.input_id}, {"input_type", static_cast<uint32_t>(binding.input_type)}};
}

nlohmann::json device_to_json(InputDevice device) {
    return device == InputDevice::Keyboard ? "Keyboard" : "Controller";
}

InputDevice device_from_json(const nlohmann::json& json) {
    return json.is_string() && json.get_ref<const std::string&>() == "Keyboard" ? InputDevice::Keyboard
                                                                                : InputDevice::Controller;
}

bool load_profile_mappings(const nlohmann::json& json, int32_t profile, InputDevice device, const std::string& name,
                           const ControlsStores& stores) {
    if (!json.is_object()) {
        return false;
    }
    const auto member = json.find(name);
    if (member == json.end()) {
        return false;
    }
    for (std::size_t i = 0; i < kGameInputCount; i++) {
        const GameInput input = input_at(i);
        const auto found = member->is_object() ? member->find(get_game_input_key(input)) : member->end();
        if (found != member->end() && found->is_array()) {
            const std::size_t slots = std::min(found->size(), kBindingSlots);
            for (std::size_t slot = 0; slot < slots; slot++) {
                if (const std::optional<InputBinding> binding = binding_from_json((*found)[slot])) {
                    stores.profiles.set_binding(profile, input, slot, *binding);
                }
            }
            continue;
        }
        // Only where the kind has a default; other slots keep their bindings.
        const BindingList& defaults = stores.defaults.get(device, input);
        for (std::size_t slot = 0; slot < std::min(defaults.size(), kBindingSlots); slot++) {
            stores.profiles.set_binding(profile, input, slot, defaults[slot]);
        }
    }
    return true;
}

bool load_profile_mappings(const nlohmann::json& json, int32_t profile, InputDevice device, const std::string& name) {
    return load_profile_mappings(json, profile, device, name, process_controls_stores());
}

bool load_controls_file(const std::filesystem::path& path, const ControlsStores& stores) {
    ProfileList& profiles = stores.profiles;
    profiles.create_single_player_profiles();
    const int32_t sp_keyboard = profiles.get_sp_keyboard_profile_index();
    const int32_t sp_controller = profiles.get_sp_controller_profile_index();

    json document;
    if (!read_json_file(path, document)) {
        set_profile_defaults(stores, sp_keyboard, InputDevice::Keyboard);
        set_profile_defaults(stores, sp_controller, InputDevice::Controller);
        return false;
    }
    if (!document.is_object() || !document.contains("version")) {
        // The earlier format: the single-player bindings alone.
        if (!load_profile_mappings(document, sp_keyboard, InputDevice::Keyboard, "keyboard", stores)) {
            set_profile_defaults(stores, sp_keyboard, InputDevice::Keyboard);
        }
        if (!load_profile_mappings(document, sp_controller, InputDevice::Controller, "controller", stores)) {
            set_profile_defaults(stores, sp_controller, InputDevice::Controller);
        }
        return true;
    }

    const auto profile_list = document.find("profiles");
    const bool have_profiles = profile_list != document.end() && profile_list->is_array();
    SinglePlayerSupplied supplied;
    if (have_profiles) {
        for (const json& element : *profile_list) {
            load_profile_element(element, stores, supplied);
        }
    }
    // A single-player profile left empty would leave the player without
    // controls, the menu inputs included; a file this program wrote always
    // supplies both.
    if (!supplied.keyboard) {
        set_profile_defaults(stores, sp_keyboard, InputDevice::Keyboard);
    }
    if (!supplied.controller) {
        set_profile_defaults(stores, sp_controller, InputDevice::Controller);
    }
    if (!have_profiles) {
        return false;
    }

    const auto controller_list = document.find("controllers");
    if (controller_list == document.end() || !controller_list->is_array()) {
        return false;
    }
    for (const json& element : *controller_list) {
        load_controller_element(element, stores);
    }
    return true;
}

bool load_controls_file(const std::filesystem::path& path) {
    return load_controls_file(path, process_controls_stores());
}

nlohmann::json controls_document(const ControlsStores& stores) {
    json profiles = json::array();
    for (int32_t p = 0; p < stores.profiles.profile_count(); p++) {
        const InputProfile& profile = *stores.profiles.get_profile(p);
        // Bindings change on the main thread too: a copy under the input mutex.
        const ProfileBindings bindings = stores.profiles.copy_bindings(p);
        json mappings = json::object();
        for (std::size_t i = 0; i < kGameInputCount; i++) {
            json slots = json::array();
            for (const InputBinding& binding : bindings[i]) {
                slots.push_back(binding_to_json(binding));
            }
            mappings[get_game_input_key(input_at(i))] = std::move(slots);
        }
        profiles.push_back(json{{"custom", profile.custom},
                                {"device", device_to_json(profile.device)},
                                {"key", profile.key},
                                {"mappings", std::move(mappings)},
                                {"name", profile.name}});
    }
    json controllers = json::array();
    // The save may run on the present thread while hot-plug appends: one
    // copy of the list.
    for (const ControllerEntry& entry : stores.controllers.copy_entries()) {
        // An entry without a profile could not be read back.
        if (const InputProfile* profile = stores.profiles.get_profile(entry.profile)) {
            controllers.push_back(
                json{{"guid", controller_identity_to_json(entry.identity)}, {"profile", profile->key}});
        }
    }
    return json{
        {"controllers", std::move(controllers)}, {"profiles", std::move(profiles)}, {"version", kControlsFileVersion}};
}

bool save_controls_file(const std::filesystem::path& path, const ControlsStores& stores) {
    return write_json_file(path, controls_document(stores));
}

bool save_controls_file(const std::filesystem::path& path) {
    return save_controls_file(path, process_controls_stores());
}

} // namespace xlateinput
