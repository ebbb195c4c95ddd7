/*
 * Holds one group of typed options, their current values and, in groups that require confirmation,
 * a second set of pending values. Adding an option fixes its index, which callbacks, dependencies
 * and disabled or hidden states use as their key, while values are kept by id. A change goes into
 * the pending or the current set, runs the option's callback and then re-evaluates the options
 * that depend on it. Applying copies pending values to the current ones and saves; discarding
 * copies them back. Changes of state are gathered per option in updates_, which finish_load
 * empties once the loaded values have settled the dependencies.
 */
#include "xlate/config_store.h"

#include <algorithm>
#include <stdexcept>

namespace xlate::config {

namespace {

// Touches only A to Z, so the result does not depend on the locale and bytes of UTF-8 sequences
// pass unchanged.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test must come first: std::equal reads as many characters from b as a has.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Equality also compares the type held, so an enum value 1 does not match the number 1.0 or the
// bool true.
bool contains(const std::vector<ConfigValue>& values, const ConfigValue& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string file_name_for(const std::string& id) {
    return check_file_name(id) == FileNameError::None ? id + ".json" : std::string{};
}

} // namespace

// The type and the variant must agree. If they do not, get_if gives null and the result is the
// empty value instead of an exception.
ConfigValue default_value_of(const ConfigOption& option) {
    switch (option.type) {
    case ConfigOptionType::Enum:
        if (const auto* e = std::get_if<ConfigOptionEnum>(&option.variant)) {
            return e->default_value;
        }
        break;
    case ConfigOptionType::Number:
        if (const auto* n = std::get_if<ConfigOptionNumber>(&option.variant)) {
            return n->default_value;
        }
        break;
    case ConfigOptionType::String:
        if (const auto* s = std::get_if<ConfigOptionString>(&option.variant)) {
            return s->default_value;
        }
        break;
    case ConfigOptionType::Bool:
        if (const auto* b = std::get_if<ConfigOptionBool>(&option.variant)) {
            return b->default_value;
        }
        break;
    }
    return std::monostate{};
}

// Throws for an unknown id, unlike Config's queries by id, which answer with an empty value.
const ConfigOption& ConfigSchema::get_option_by_id(const std::string& id) const {
    const auto it = options_by_id.find(id);
    if (it == options_by_id.end()) {
        throw std::out_of_range("Option ID not found: " + id);
    }
    return options[it->second];
}

// The file name is built from the member id_, because the parameter has been moved from by then.
// This relies on id_ being declared before file_name_ in the class.
Config::Config(std::string name, std::string id, bool requires_confirmation)
    : name_(std::move(name)), id_(std::move(id)), requires_confirmation_(requires_confirmation),
      file_name_(file_name_for(id_)) {}

// A mod's group starts without an id; set_id supplies it together with the file name.
Config::Config() : name_("Mod Config"), mod_config_(true) {}

// The id is kept even when it is refused as a file name. The file name is then cleared, so it
// never belongs to an earlier id.
FileNameError Config::set_id(const std::string& id) {
    id_ = id;
    const FileNameError error = check_file_name(id);
    file_name_ = error == FileNameError::None ? id + ".json" : std::string{};
    return error;
}

// ---- Schema building --------------------------------------------------------

void Config::add_option(const ConfigOption& option) {
    // The position in the list becomes the option's index, so options must not be reordered or
    // removed once others refer to them. Adding an id a second time appends another entry, and the
    // id then leads to the new one.
    schema_.options.push_back(option);
    const std::size_t index = schema_.options.size() - 1;
    schema_.options_by_id[option.id] = index;
    store_new_option(index);
}

// Both sets are filled here because set_option_value ignores an id that has no entry in the set it
// writes to.
void Config::store_new_option(std::size_t index) {
    const ConfigOption& option = schema_.options[index];
    const ConfigValue value = default_value_of(option);
    values_[option.id] = value;
    if (requires_confirmation_) {
        pending_values_[option.id] = value;
    }
}

void Config::add_enum_option(const std::string& id, const std::string& name, const std::string& description,
                             const std::vector<ConfigOptionEnumOption>& options, uint32_t default_value,
                             bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::Enum,
                            ConfigOptionEnum{options, default_value}});
}

void Config::add_number_option(const std::string& id, const std::string& name, const std::string& description,
                               double min, double max, double step, int precision, bool percent,
                               double default_value, bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::Number,
                            ConfigOptionNumber{min, max, step, precision, percent, default_value}});
}

void Config::add_number_option(const std::string& id, const std::string& name, const std::string& description,
                               double default_value, bool hidden) {
    add_number_option(id, name, description, 0, 100, 1, 0, true, default_value, hidden);
}

void Config::add_string_option(const std::string& id, const std::string& name, const std::string& description,
                               const std::string& default_value, bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::String,
                            ConfigOptionString{default_value}});
}

void Config::add_bool_option(const std::string& id, const std::string& name, const std::string& description,
                             bool default_value, bool hidden) {
    add_option(ConfigOption{id, name, description, hidden, ConfigOptionType::Bool, ConfigOptionBool{default_value}});
}

// The callback is only stored, not run. A later one replaces it, and an empty one switches
// notification off.
bool Config::add_option_change_callback(const std::string& id, OptionChangeCallback callback) {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return false;
    }
    change_callbacks_[*index] = std::move(callback);
    return true;
}

// The table works in two steps: the source's index leads to its dependents, and the dependent's
// index leads to the values that trigger it. Adding the same pair again replaces the values
// without listing the dependent twice, which would evaluate it twice for each change.
void Config::add_option_dependency(ConfigDependencies& table, std::size_t dependent_index, std::size_t source_index,
                                   const std::vector<ConfigValue>& values) {
    std::vector<std::size_t>& dependents = table.dependents[source_index];
    if (std::find(dependents.begin(), dependents.end(), dependent_index) == dependents.end()) {
        dependents.push_back(dependent_index);
    }
    table.values[dependent_index] = values;
}

// Both options must have been added already. The ids are resolved before the table is touched, so
// a failure changes nothing. The dependent's state is not worked out here but at the next
// evaluation of the source, by a change of its value or by finish_load.
bool Config::add_dependency(ConfigDependencies& table, const std::string& dependent_id, const std::string& source_id,
                            const std::vector<ConfigValue>& values) {
    const std::size_t* dependent = find_index(dependent_id);
    const std::size_t* source = find_index(source_id);
    if (dependent == nullptr || source == nullptr) {
        return false;
    }
    add_option_dependency(table, *dependent, *source, values);
    return true;
}

bool Config::add_option_disabled_dependency(const std::string& dependent_id, const std::string& source_id,
                                            const std::vector<ConfigValue>& values) {
    return add_dependency(schema_.disable_dependencies, dependent_id, source_id, values);
}

bool Config::add_option_hidden_dependency(const std::string& dependent_id, const std::string& source_id,
                                          const std::vector<ConfigValue>& values) {
    return add_dependency(schema_.hidden_dependencies, dependent_id, source_id, values);
}

bool Config::set_option_json_reader(const std::string& id, OptionJsonReader reader) {
    if (find_index(id) == nullptr) {
        return false;
    }
    json_readers_[id] = std::move(reader);
    return true;
}

bool Config::set_option_json_writer(const std::string& id, OptionJsonWriter writer) {
    if (find_index(id) == nullptr) {
        return false;
    }
    json_writers_[id] = std::move(writer);
    return true;
}

// ---- Queries ------------------------------------------------------------------

const std::size_t* Config::find_index(const std::string& id) const {
    // The result points into the id map, not at a copy. Methods that run callbacks copy the index
    // out first, since a callback may change the group.
    const auto it = schema_.options_by_id.find(id);
    return it == schema_.options_by_id.end() ? nullptr : &it->second;
}

const ConfigOption& Config::get_option(std::size_t index) const {
    if (index >= schema_.options.size()) {
        throw std::out_of_range("Option index out of range: " + std::to_string(index));
    }
    return schema_.options[index];
}

bool Config::has_option(const std::string& id) const {
    return find_index(id) != nullptr;
}

// An unknown id gives the empty value; a known one without a stored value gives its default.
ConfigValue Config::get_option_value(const std::string& id) const {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return std::monostate{};
    }
    const auto it = values_.find(id);
    return it != values_.end() ? it->second : default_value_of(schema_.options[*index]);
}

// Without confirmation there is no pending set, so the current value stands in and callers need
// not tell the two kinds of group apart.
ConfigValue Config::get_pending_option_value(const std::string& id) const {
    if (!requires_confirmation_) {
        return get_option_value(id);
    }
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return std::monostate{};
    }
    const auto it = pending_values_.find(id);
    return it != pending_values_.end() ? it->second : default_value_of(schema_.options[*index]);
}

ConfigValue Config::get_option_default_value(const std::string& id) const {
    const std::size_t* index = find_index(id);
    return index == nullptr ? ConfigValue{} : default_value_of(schema_.options[*index]);
}

bool Config::is_option_disabled(std::size_t index) const {
    return disabled_.contains(index);
}

bool Config::is_option_hidden(std::size_t index) const {
    // There are two sources: the fixed flag in the schema and the set that hidden dependencies
    // maintain. The bounds test makes an index past the end fall through to the set instead of
    // reading outside the list.
    return (index < schema_.options.size() && schema_.options[index].hidden) || hidden_.contains(index);
}

bool Config::is_enum_option_value_disabled(std::size_t index, uint32_t value) const {
    const auto it = disabled_enum_values_.find(index);
    return it != disabled_enum_values_.end() && it->second.contains(value);
}

std::string Config::get_option_disabled_reason(std::size_t index) const {
    const auto it = disabled_reasons_.find(index);
    return it == disabled_reasons_.end() ? std::string{} : it->second;
}

// ---- Changes ------------------------------------------------------------------

void Config::notify(std::size_t index, const ConfigValue& new_value, const ConfigValue& old_value,
                    OptionChangeContext context) {
    const auto it = change_callbacks_.find(index);
    if (it == change_callbacks_.end() || !it->second) {
        return;
    }
    // Loading notifies even when the value is unchanged, so a listener learns its starting value.
    // In the other contexts, setting 5 over 5 stays silent.
    if (context == OptionChangeContext::Load || new_value != old_value) {
        // The callback may change this group: hand it copies.
        const OptionChangeCallback callback = it->second;
        callback(new_value, old_value, context);
    }
}

void Config::record_update(std::size_t index, OptionUpdateKind kind) {
    // Each option has one entry, placed in the order of first change, and its kinds pile up in the
    // order they happened, repeats included.
    auto it = std::find_if(updates_.begin(), updates_.end(),
                           [index](const OptionUpdate& u) { return u.option_index == index; });
    if (it == updates_.end()) {
        updates_.push_back(OptionUpdate{index, {}});
        // The append may have moved the vector's storage, so the iterator is taken afresh.
        it = updates_.end() - 1;
    }
    it->kinds.push_back(kind);
}

void Config::push_option_change(std::size_t index, OptionUpdateKind kind) {
    // An index past the end is dropped silently, because readers of the updates use it to look up
    // an option.
    if (index < schema_.options.size()) {
        record_update(index, kind);
    }
}

// Gives the value being edited, so dependent options react to a pending choice before it is
// applied. The index must be valid.
ConfigValue Config::effective_value(std::size_t index) const {
    const std::string& id = schema_.options[index].id;
    return requires_confirmation_ ? get_pending_option_value(id) : get_option_value(id);
}

// Updates the direct dependents of one option. With trigger values {2}, a change from 1 to 2
// disables the dependent and records one update, and a change to 3 enables it again. It goes no
// further down a chain, because the dependents' own values do not change here.
void Config::evaluate_dependencies(std::size_t source_index) {
    const ConfigValue value = effective_value(source_index);
    const auto matches = [&value](const ConfigDependencies& table, std::size_t dependent) {
        const auto it = table.values.find(dependent);
        return it != table.values.end() && contains(it->second, value);
    };

    if (const auto it = schema_.disable_dependencies.dependents.find(source_index);
        it != schema_.disable_dependencies.dependents.end()) {
        for (std::size_t dependent : it->second) {
            const bool matched = matches(schema_.disable_dependencies, dependent);
            // Only a real change of state is recorded, so evaluating again with the same value
            // adds no update.
            if (matched != disabled_.contains(dependent)) {
                // Insert and erase return different types; the casts to void give both branches of
                // the conditional the same one.
                matched ? (void)disabled_.insert(dependent) : (void)disabled_.erase(dependent);
                record_update(dependent, OptionUpdateKind::DisabledState);
            }
        }
    }
    if (const auto it = schema_.hidden_dependencies.dependents.find(source_index);
        it != schema_.hidden_dependencies.dependents.end()) {
        for (std::size_t dependent : it->second) {
            // An option hidden by the schema stays hidden whatever its source says. Without this
            // skip, a value that does not match would differ from is_option_hidden each time and
            // record an update although nothing became visible.
            if (dependent < schema_.options.size() && schema_.options[dependent].hidden) {
                continue;
            }
            const bool matched = matches(schema_.hidden_dependencies, dependent);
            if (matched != is_option_hidden(dependent)) {
                matched ? (void)hidden_.insert(dependent) : (void)hidden_.erase(dependent);
                record_update(dependent, OptionUpdateKind::HiddenState);
            }
        }
    }
}

// Unknown ids are ignored. The value is stored as given, so the caller must pass the type that
// belongs to the option and keep to its range.
void Config::set_option_value(const std::string& id, const ConfigValue& value) {
    auto& target = requires_confirmation_ ? pending_values_ : values_;
    const auto it = target.find(id);
    const std::size_t* index = find_index(id);
    if (it == target.end() || index == nullptr) {
        return;
    }
    const std::size_t option = *index;
    // Copied before the overwrite, because the callback is given both values and notify compares
    // them.
    const ConfigValue old_value = it->second;
    it->second = value;
    if (requires_confirmation_) {
        // changed_ holds the options whose pending value differs from the current one. With a
        // current value of 5, setting 7 adds the option and setting 5 again removes it.
        if (value != get_option_value(id)) {
            changed_.insert(option);
        } else {
            changed_.erase(option);
        }
        notify(option, value, old_value, OptionChangeContext::Pending);
    } else {
        notify(option, value, old_value, OptionChangeContext::Applied);
    }
    // Runs after the callback and reads the stored value afresh, so if the callback set this
    // option again, its last value decides.
    evaluate_dependencies(option);
}

// Commits a single option in memory and does not write the file. Dependencies need no new
// evaluation, since they already follow the pending value.
void Config::apply_pending_option(const std::string& id) {
    const std::size_t* index = find_index(id);
    if (!requires_confirmation_ || index == nullptr) {
        return;
    }
    const std::size_t option = *index;
    const ConfigValue pending = get_pending_option_value(id);
    const ConfigValue old_value = get_option_value(id);
    values_[id] = pending;
    notify(option, pending, old_value, OptionChangeContext::Applied);
    changed_.erase(option);
}

// Without confirmation this only saves, as the values are already current. The result is that of
// the save; by then the values have been applied and the callbacks have run.
bool Config::apply_pending_changes() {
    if (requires_confirmation_) {
        for (std::size_t i = 0; i < schema_.options.size(); ++i) {
            // A copy, because a callback that adds an option can move the list and leave a
            // reference to the id dangling.
            const std::string id = schema_.options[i].id;
            const ConfigValue pending = get_pending_option_value(id);
            const ConfigValue old_value = get_option_value(id);
            values_[id] = pending;
            notify(i, pending, old_value, OptionChangeContext::Applied);
        }
        changed_.clear();
    }
    return save(to_json());
}

void Config::discard_pending_changes() {
    if (!requires_confirmation_) {
        return;
    }
    changed_.clear();
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        const std::string id = schema_.options[i].id;
        const ConfigValue current = get_option_value(id);
        // Read before the pending value is overwritten, so the callback can be told what was
        // discarded.
        const ConfigValue old_pending = get_pending_option_value(id);
        pending_values_[id] = current;
        notify(i, current, old_pending, OptionChangeContext::Pending);
    }
    // Every option gets a value update, even one that was never edited, so whoever reads the
    // updates refreshes the whole group.
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        record_update(i, OptionUpdateKind::Value);
    }
    // A separate pass after all values are back and all callbacks have run, so the disabled and
    // hidden states follow the restored values.
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        evaluate_dependencies(i);
    }
}

// Shares its set with the disable dependencies. For an option that has such a dependency, the next
// evaluation of its source decides the state anew and may undo what was set here.
bool Config::set_option_disabled(const std::string& id, bool disabled) {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return false;
    }
    if (disabled != disabled_.contains(*index)) {
        disabled ? (void)disabled_.insert(*index) : (void)disabled_.erase(*index);
        record_update(*index, OptionUpdateKind::DisabledState);
    }
    return true;
}

bool Config::set_option_disabled_reason(const std::string& id, const std::string& reason) {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return false;
    }
    disabled_reasons_[*index] = reason;
    // Recorded even when the text is the same as before; only the disabled and hidden states are
    // compared first.
    record_update(*index, OptionUpdateKind::DisabledReason);
    return true;
}

bool Config::set_option_description(const std::string& id, const std::string& description) {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return false;
    }
    schema_.options[*index].description = description;
    record_update(*index, OptionUpdateKind::Description);
    return true;
}

bool Config::set_enum_option_value_disabled(const std::string& id, uint32_t value, bool disabled) {
    const std::size_t* index = find_index(id);
    if (index == nullptr) {
        return false;
    }
    // Creates the option's set on first use. The query treats a missing set and an empty one
    // alike, so enabling a value that was never disabled does no harm.
    std::set<uint32_t>& values = disabled_enum_values_[*index];
    disabled ? (void)values.insert(value) : (void)values.erase(value);
    record_update(*index, OptionUpdateKind::DisabledEnumValues);
    return true;
}

// Returns the first match, or the end of the very list passed in, so the result must be compared
// with that list's end and used only while the list is unchanged.
Config::EnumOptions::const_iterator Config::find_enum_option_by_value(const EnumOptions& options, uint32_t value) {
    return std::find_if(options.begin(), options.end(),
                        [value](const ConfigOptionEnumOption& o) { return o.value == value; });
}

// Keys match whatever their ASCII case, so "High" finds "high".
Config::EnumOptions::const_iterator Config::find_enum_option_by_key(const EnumOptions& options,
                                                                    std::string_view key) {
    return std::find_if(options.begin(), options.end(),
                        [key](const ConfigOptionEnumOption& o) { return equal_ignoring_case(o.key, key); });
}

// Both the key and the value must be free. If "high" is taken with value 2, then "High" with value
// 3 is refused, and so is "low" with value 2. Otherwise the second entry could not be reached by
// the search, which stops at the first match.
bool Config::is_enum_option_unused(const EnumOptions& options, std::string_view key, uint32_t value) {
    return find_enum_option_by_key(options, key) == options.end() &&
           find_enum_option_by_value(options, value) == options.end();
}

// To be called once all values are in place, since a source may come after its dependents in the
// list.
void Config::finish_load() {
    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        evaluate_dependencies(i);
    }
    // Must follow the evaluation, which records updates itself. Clearing them makes the loaded
    // state the starting point, so later updates describe only what changed since.
    updates_.clear();
    loaded_ = true;
}

} // namespace xlate::config
