// A group of user settings: the options' schema, their current values and,
// for groups that need confirmation, a second set of pending values; rules
// that disable or hide an option while another option holds certain values;
// the states the settings page shows; change callbacks; and the hooks of the
// JSON file that keeps the values (settings_files.cpp).
//
// A group takes no lock of its own: settings groups are used on the UI thread,
// mod groups under the mod system's config mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "xlate/file_name.h"

namespace xlate::config {

// The tag is the index: 0 none, 1 enum value, 2 number, 3 text, 4 bool.
using ConfigValue = std::variant<std::monostate, uint32_t, double, std::string, bool>;

enum class ConfigOptionType : int32_t { Enum = 1, Number = 2, String = 3, Bool = 4 };

struct ConfigOptionEnumOption {
    uint32_t value = 0;
    std::string key;   // used in files; matched without regard to ASCII letter case
    std::string label; // shown to the user
};

struct ConfigOptionEnum {
    std::vector<ConfigOptionEnumOption> options;
    uint32_t default_value = 0;
};

struct ConfigOptionNumber {
    // Absent: that side has no limit.
    std::optional<double> min;
    std::optional<double> max;
    double step = 0;
    int precision = 0; // 0 stores an integer in the file
    bool percent = false;
    double default_value = 0;
};

struct ConfigOptionString {
    std::string default_value;
};

struct ConfigOptionBool {
    bool default_value = false;
};

using ConfigOptionVariant = std::variant<ConfigOptionEnum, ConfigOptionNumber, ConfigOptionString, ConfigOptionBool>;

struct ConfigOption {
    std::string id;
    std::string name;
    std::string description;
    bool hidden = false; // never shown, whatever the dependencies say
    ConfigOptionType type = ConfigOptionType::Bool;
    ConfigOptionVariant variant;
};

// One table of dependencies (disabling or hiding).
struct ConfigDependencies {
    // Source index -> its dependents, in the order they were added.
    std::unordered_map<std::size_t, std::vector<std::size_t>> dependents;
    // Dependent index -> the source values that switch its state on; a second
    // dependency of the same dependent replaces the list.
    std::unordered_map<std::size_t, std::vector<ConfigValue>> values;
};

struct ConfigSchema {
    std::vector<ConfigOption> options;
    // An id added twice keeps both records and maps to the later one.
    std::unordered_map<std::string, std::size_t> options_by_id;
    ConfigDependencies disable_dependencies;
    ConfigDependencies hidden_dependencies;

    // Throws std::out_of_range "Option ID not found: <id>".
    const ConfigOption& get_option_by_id(const std::string& id) const;
};

enum class OptionChangeContext : int32_t {
    Load = 0,    // read from the file
    Pending = 1, // a pending value changed
    Applied = 2, // applied directly, or by applying pending values
};

enum class OptionUpdateKind : int32_t {
    DisabledState = 0,
    HiddenState = 1,
    DisabledReason = 2,
    DisabledEnumValues = 3,
    Value = 4,
    Description = 5,
};

struct OptionUpdate {
    std::size_t option_index = 0;
    std::vector<OptionUpdateKind> kinds; // repeats kept
};

using OptionChangeCallback =
    std::function<void(const ConfigValue& new_value, const ConfigValue& old_value, OptionChangeContext context)>;
using OptionJsonReader = std::function<ConfigValue(const nlohmann::json& value)>;
using OptionJsonWriter = std::function<nlohmann::json(const ConfigValue& value)>;
// Decides whether a parsed document may be loaded (the mod system checks its id).
using DocumentValidator = std::function<bool(const nlohmann::json& document)>;

class Config {
public:
    // A settings group; its file is "<id>.json" in the app folder.
    Config(std::string name, std::string id, bool requires_confirmation);
    // A mod group ("Mod Config"); set_id and set_mod_version follow.
    Config();

    // Also names the file "<id>.json". A mod id that is no plain file name is
    // refused and leaves the group without a file (load and save then fail).
    FileNameError set_id(const std::string& id);
    void set_mod_version(const std::string& version) { mod_version_ = version; }

    const std::string& get_name() const { return name_; }
    const std::string& get_id() const { return id_; }
    const std::string& get_file_name() const { return file_name_; }
    const std::string& get_mod_version() const { return mod_version_; }
    bool requires_confirmation() const { return requires_confirmation_; }
    bool is_mod_config() const { return mod_config_; }
    bool is_loaded() const { return loaded_; }

    // ---- Schema building: each new option's default becomes its value (and
    // its pending value with confirmation), replacing any value of that id.
    void add_option(const ConfigOption& option);
    void add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                         const std::vector<ConfigOptionEnumOption>& options, uint32_t default_value,
                         bool hidden = false);
    void add_number_option(const std::string& id, const std::string& name, const std::string& description, double min,
                           double max, double step, int precision, bool percent, double default_value,
                           bool hidden = false);
    // Limits 0 to 100, step 1, precision 0, shown as a percentage.
    void add_number_option(const std::string& id, const std::string& name, const std::string& description,
                           double default_value, bool hidden = false);
    void add_string_option(const std::string& id, const std::string& name, const std::string& description,
                           const std::string& default_value, bool hidden = false);
    void add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                         bool default_value, bool hidden = false);

    // The setters below return false, changing nothing, for an id that no option has.
    bool add_option_change_callback(const std::string& id, OptionChangeCallback callback);
    // The dependent is disabled (hidden) exactly while the source holds one of
    // the values. Nothing is evaluated here.
    bool add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                        const std::vector<ConfigValue>& values);
    bool add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                      const std::vector<ConfigValue>& values);
    static void add_option_dependency(ConfigDependencies& table, std::size_t dependent_index, std::size_t source_index,
                                      const std::vector<ConfigValue>& values);
    bool set_option_json_reader(const std::string& id, OptionJsonReader reader);
    bool set_option_json_writer(const std::string& id, OptionJsonWriter writer);

    // ---- Queries
    const ConfigSchema& get_schema() const { return schema_; }
    // Throws std::out_of_range "Option index out of range: <index>".
    const ConfigOption& get_option(std::size_t index) const;
    bool has_option(const std::string& id) const;
    // The stored value, the default when none is stored, none for an unknown id.
    ConfigValue get_option_value(const std::string& id) const;
    // Without confirmation there is nothing pending: the current value.
    ConfigValue get_pending_option_value(const std::string& id) const;
    ConfigValue get_option_default_value(const std::string& id) const;
    bool has_pending_changes() const { return !changed_.empty(); }
    bool is_option_disabled(std::size_t index) const;
    bool is_option_hidden(std::size_t index) const;
    bool is_enum_option_value_disabled(std::size_t index, uint32_t value) const;
    std::string get_option_disabled_reason(std::size_t index) const;
    // What changed for the settings page, in the order options were first touched.
    const std::vector<OptionUpdate>& get_updates() const { return updates_; }
    void clear_updates() { updates_.clear(); }
    // Tells the settings page of a change it cannot see otherwise (a value
    // set and applied at once from outside the page). An index past the
    // schema is ignored.
    void push_option_change(std::size_t index, OptionUpdateKind kind);

    // ---- Changes
    // The caller supplies a value of the option's type within its limits.
    void set_option_value(const std::string& id, const ConfigValue& value);
    // Applies the pending values (with confirmation) and saves; the save's result.
    bool apply_pending_changes();
    void apply_pending_option(const std::string& id);
    void discard_pending_changes();
    bool set_option_disabled(const std::string& id, bool disabled);
    bool set_option_disabled_reason(const std::string& id, const std::string& reason);
    bool set_option_description(const std::string& id, const std::string& description);
    bool set_enum_option_value_disabled(const std::string& id, uint32_t value, bool disabled);

    using EnumOptions = std::vector<ConfigOptionEnumOption>;
    static EnumOptions::const_iterator find_enum_option_by_value(const EnumOptions& options, uint32_t value);
    static EnumOptions::const_iterator find_enum_option_by_key(const EnumOptions& options, std::string_view key);
    // True when neither the key nor the value occurs in the list.
    static bool is_enum_option_unused(const EnumOptions& options, std::string_view key, uint32_t value);

    // ---- Persistence (settings_files.cpp)
    // The file's folder: the app folder, or its "mod_config" for mod groups.
    std::filesystem::path get_file_path() const;
    // Reads the file (or its ".bak" copy). False when the validator refused
    // the document or the group has no valid file name; values stay then.
    bool load(const DocumentValidator& validator = {});
    nlohmann::json to_json() const;
    bool save(const nlohmann::json& document);

    // Set directly by the settings pages (the graphics group hands its
    // options to the OS layer from both). Called after a load that read a
    // document and after every save.
    std::function<void()> load_callback;
    std::function<void()> save_callback;

private:
    const std::size_t* find_index(const std::string& id) const;
    void store_new_option(std::size_t index);
    void notify(std::size_t index, const ConfigValue& new_value, const ConfigValue& old_value,
                OptionChangeContext context);
    void record_update(std::size_t index, OptionUpdateKind kind);
    ConfigValue effective_value(std::size_t index) const;
    void evaluate_dependencies(std::size_t source_index);
    void finish_load();
    ConfigValue value_from_json(const ConfigOption& option, const nlohmann::json& member) const;
    bool add_dependency(ConfigDependencies& table, const std::string& dependent_id, const std::string& source_id,
                        const std::vector<ConfigValue>& values);

    std::string name_;
    std::string id_;
    bool requires_confirmation_ = false;
    std::set<std::size_t> changed_; // options whose pending value differs from the current one
    bool loaded_ = false;
    bool mod_config_ = false;
    std::string file_name_;
    std::string mod_version_;
    ConfigSchema schema_;
    std::unordered_map<std::string, ConfigValue> values_;
    std::unordered_map<std::string, ConfigValue> pending_values_; // only with confirmation
    std::unordered_map<std::size_t, OptionChangeCallback> change_callbacks_;
    std::vector<OptionUpdate> updates_;
    std::set<std::size_t> disabled_;
    std::set<std::size_t> hidden_;
    std::unordered_map<std::size_t, std::string> disabled_reasons_;
    std::unordered_map<std::size_t, std::set<uint32_t>> disabled_enum_values_;
    std::unordered_map<std::string, OptionJsonReader> json_readers_;
    std::unordered_map<std::string, OptionJsonWriter> json_writers_;
};

// The default a record's type data holds; none when type and data disagree.
ConfigValue default_value_of(const ConfigOption& option);

} // namespace xlate::config
