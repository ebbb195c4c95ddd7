/*
 * Checks the JSON that describes a mod's config options, builds a typed ConfigOption from each and
 * links options that disable or hide others. parse_config_option reads the shared fields, then
 * lets the type decide which details to read; an OptionReader carries the JSON and notes the key
 * at fault for the caller. parse_option_dependency looks its source option up in the config's
 * schema, so that option has to be added before the dependency is parsed. parse_mod_config_storage
 * loads saved values only from a document that names the same mod.
 */
#include <unordered_map>

#include "xlate/mods/manifest.h"

namespace xlate::mods {

using config::ConfigOption;
using config::ConfigOptionType;
using nlohmann::json;

namespace {

// Built on the first call and kept for the life of the program, so references and iterators into
// it stay valid. Lookup is exact, so "bool" does not match "Bool".
const std::unordered_map<std::string, ConfigOptionType>& option_types() {
    static const std::unordered_map<std::string, ConfigOptionType> kTypes = {
        {"Enum", ConfigOptionType::Enum},
        {"Number", ConfigOptionType::Number},
        {"String", ConfigOptionType::String},
        {"Bool", ConfigOptionType::Bool},
    };
    return kTypes;
}

// Holds references only and must not outlive the JSON or the detail string. Its methods return the
// error code, so a caller can pass it straight on.
struct OptionReader {
    const json& option;
    std::string& detail;

    ModOpenError fail(ModOpenError error, const char* key) {
        detail = key;
        return error;
    }

    // Absent is fine unless required; present must pass the type test.
    template <typename IsType>
    ModOpenError field(const char* key, bool required, IsType is_type, const json*& out) {
        // In nlohmann::json, find on a value that is not an object returns end(), so an option
        // that is a number or an array is reported as missing its first required field.
        const auto it = option.find(key);
        // Cleared before any return, so a caller that reuses one pointer for several fields never
        // sees the previous field's value after an absent one.
        out = nullptr;
        if (it == option.end()) {
            return required ? fail(ModOpenError::MissingConfigSchemaField, key) : ModOpenError::Good;
        }
        if (!is_type(*it)) {
            return fail(ModOpenError::IncorrectConfigSchemaType, key);
        }
        out = &*it;
        return ModOpenError::Good;
    }
};

bool is_string(const json& j) {
    return j.is_string();
}
bool is_number(const json& j) {
    return j.is_number();
}
// True for signed and unsigned integers but not for a number written as 1.0, which JSON parsing
// stores as floating point.
bool is_integer(const json& j) {
    return j.is_number_integer();
}
bool is_bool(const json& j) {
    return j.is_boolean();
}
// An empty array passes, so callers have to cope with a list that has no entries.
bool is_string_array(const json& j) {
    if (!j.is_array()) {
        return false;
    }
    for (const json& e : j) {
        if (!e.is_string()) {
            return false;
        }
    }
    return true;
}

// Numbers the texts by position, so the stored value of an enum is an index: with options ["Low",
// "High"] and default "High", default_value becomes 1. The options have to be read first because
// the default is looked up among them.
ModOpenError read_enum(OptionReader& r, config::ConfigOptionEnum& out) {
    const json* options = nullptr;
    if (const ModOpenError e = r.field("options", false, is_string_array, options); e != ModOpenError::Good) {
        return e;
    }
    if (options != nullptr) {
        for (const json& entry : *options) {
            const std::string& text = entry.get_ref<const std::string&>();
            // Compared with the entries already taken, so the second of two equal texts is the one
            // that fails.
            if (config::Config::find_enum_option_by_key(out.options, text) != out.options.end()) {
                return r.fail(ModOpenError::DuplicateEnumStrings, "options");
            }
            out.options.push_back({static_cast<uint32_t>(out.options.size()), text, text});
        }
    }
    const json* def = nullptr;
    if (const ModOpenError e = r.field("default", false, is_string, def); e != ModOpenError::Good) {
        return e;
    }
    // Without a default, out.default_value keeps its initial value. A default given with no
    // options finds no match and is an error.
    if (def != nullptr) {
        const auto it = config::Config::find_enum_option_by_key(out.options, def->get_ref<const std::string&>());
        if (it == out.options.end()) {
            return r.fail(ModOpenError::InvalidConfigSchemaDefault, "default");
        }
        out.default_value = it->value;
    }
    return ModOpenError::Good;
}

// Every field is optional, and an absent one leaves the matching member of out as it was
// constructed. The first field of the wrong type ends the reading, and its key becomes the error
// detail.
ModOpenError read_number(OptionReader& r, config::ConfigOptionNumber& out) {
    const json* value = nullptr;
    // A limit the schema leaves out stays absent: that side has none.
    const std::pair<const char*, std::optional<double>*> limits[] = {{"min", &out.min}, {"max", &out.max}};
    for (const auto& [key, target] : limits) {
        if (const ModOpenError e = r.field(key, false, is_number, value); e != ModOpenError::Good) {
            return e;
        }
        if (value != nullptr) {
            *target = value->get<double>();
        }
    }
    if (const ModOpenError e = r.field("step", false, is_number, value); e != ModOpenError::Good) {
        return e;
    }
    if (value != nullptr) {
        out.step = value->get<double>();
    }
    if (const ModOpenError e = r.field("precision", false, is_integer, value); e != ModOpenError::Good) {
        return e;
    }
    if (value != nullptr) {
        // The low 32 bits, whether stored signed or unsigned.
        const uint64_t bits =
            value->is_number_unsigned() ? value->get<uint64_t>() : static_cast<uint64_t>(value->get<int64_t>());
        // A value of 4294967297, which is 2^32 + 1, becomes 1, while -1 stays -1.
        out.precision = static_cast<int32_t>(static_cast<uint32_t>(bits));
    }
    if (const ModOpenError e = r.field("percent", false, is_bool, value); e != ModOpenError::Good) {
        return e;
    }
    if (value != nullptr) {
        out.percent = value->get<bool>();
    }
    if (const ModOpenError e = r.field("default", false, is_number, value); e != ModOpenError::Good) {
        return e;
    }
    if (value != nullptr) {
        out.default_value = value->get<double>();
    }
    return ModOpenError::Good;
}

} // namespace

// Nothing reaches config until the whole option has passed, so a failure never leaves a half-read
// option behind. A null config checks the option without storing it.
ModOpenError parse_config_option(const json& option, config::Config* config, std::string& error_detail) {
    OptionReader r{option, error_detail};
    ConfigOption parsed;
    const json* value = nullptr;
    if (ModOpenError e = r.field("id", true, is_string, value); e != ModOpenError::Good) {
        return e;
    }
    // No null test is needed: a required field that returned Good has set the pointer.
    parsed.id = value->get<std::string>();
    if (ModOpenError e = r.field("name", true, is_string, value); e != ModOpenError::Good) {
        return e;
    }
    parsed.name = value->get<std::string>();
    if (ModOpenError e = r.field("description", false, is_string, value); e != ModOpenError::Good) {
        return e;
    }
    if (value != nullptr) {
        parsed.description = value->get<std::string>();
    }
    if (ModOpenError e = r.field("type", true, is_string, value); e != ModOpenError::Good) {
        return e;
    }
    const auto type = option_types().find(value->get<std::string>());
    if (type == option_types().end()) {
        // An unknown type name gives the same error as a type that is not a string.
        return r.fail(ModOpenError::IncorrectConfigSchemaType, "type");
    }
    parsed.type = type->second;

    // Collects the result of whichever case runs. The variant is filled even after an error, which
    // does no harm because parsed is dropped by the test after the switch.
    ModOpenError e = ModOpenError::Good;
    switch (parsed.type) {
        case ConfigOptionType::Enum: {
            config::ConfigOptionEnum details;
            e = read_enum(r, details);
            parsed.variant = std::move(details);
            break;
        }
        case ConfigOptionType::Number: {
            config::ConfigOptionNumber details;
            e = read_number(r, details);
            parsed.variant = details;
            break;
        }
        case ConfigOptionType::String: {
            config::ConfigOptionString details;
            // The assignment keeps the error for the test after the switch, and value is only used
            // when the field is both valid and present.
            if ((e = r.field("default", false, is_string, value)) == ModOpenError::Good && value != nullptr) {
                details.default_value = value->get<std::string>();
            }
            parsed.variant = std::move(details);
            break;
        }
        case ConfigOptionType::Bool: {
            config::ConfigOptionBool details;
            if ((e = r.field("default", false, is_bool, value)) == ModOpenError::Good && value != nullptr) {
                details.default_value = value->get<bool>();
            }
            parsed.variant = details;
            break;
        }
    }
    if (e != ModOpenError::Good) {
        return e;
    }
    if (config != nullptr) {
        config->add_option(parsed);
    }
    return ModOpenError::Good;
}

// True when the key is absent, as a dependency is optional, or when the config accepts it; false
// for a malformed one. A source id that is not yet in the schema counts as malformed, so the order
// in which options are added matters.
bool parse_option_dependency(const json& option, config::Config& config, DependencyKind kind, const std::string& key) {
    const auto it = option.find(key);
    if (it == option.end()) {
        return true;
    }
    if (!it->is_object()) {
        return false;
    }
    const auto source_id = it->find("id");
    if (source_id == it->end() || !source_id->is_string()) {
        return false;
    }
    const config::ConfigSchema& schema = config.get_schema();
    const auto source_index = schema.options_by_id.find(source_id->get<std::string>());
    if (source_index == schema.options_by_id.end()) {
        return false;
    }
    const auto matches = it->find("matches");
    if (matches == it->end()) {
        return false;
    }

    const ConfigOption& source = schema.options[source_index->second];
    std::vector<config::ConfigValue> values;
    // A Bool source takes a single boolean, and an Enum source takes an array of texts. Number and
    // String sources match neither branch and fail at the empty test below.
    if (source.type == ConfigOptionType::Bool && matches->is_boolean()) {
        values.emplace_back(matches->get<bool>());
    } else if (const auto* e = std::get_if<config::ConfigOptionEnum>(&source.variant);
               e != nullptr && source.type == ConfigOptionType::Enum && is_string_array(*matches)) {
        // The first text naming no value ends the list.
        for (const json& text : *matches) {
            // Turns each text into the number the option stores: for options Low, Mid and High,
            // the list ["High", "Low"] gives 2 and 0.
            const auto match = config::Config::find_enum_option_by_key(e->options, text.get_ref<const std::string&>());
            if (match == e->options.end()) {
                break;
            }
            values.emplace_back(match->value);
        }
    }
    // Covers a source of another type, a "matches" of the wrong shape and an empty array alike.
    if (values.empty()) {
        return false;
    }
    const auto dependent = option.find("id");
    if (dependent == option.end() || !dependent->is_string()) {
        return false;
    }
    const std::string& dependent_id = dependent->get_ref<const std::string&>();
    return kind == DependencyKind::Disable ? config.add_option_disabled_dependency(dependent_id, source.id, values)
                                           : config.add_option_hidden_dependency(dependent_id, source.id, values);
}

// The lambda is the acceptance test given to load: a document saved under another mod's id, or
// without a storage object, is refused. The is_string test has to stand before get_ref, which
// fails on a value of another type.
bool parse_mod_config_storage(const std::string& mod_id, config::Config& config) {
    return config.load([&mod_id](const json& document) {
        if (!document.is_object()) {
            return false;
        }
        const auto id = document.find("mod_id");
        const auto storage = document.find("storage");
        return id != document.end() && id->is_string() && id->get_ref<const std::string&>() == mod_id &&
               storage != document.end() && storage->is_object();
    });
}

} // namespace xlate::mods
