/*
 * Turns a Config's option values into a JSON document and back, and keeps that document in a file
 * with a backup. Saving writes the document it is given; loading parses the first usable copy,
 * converts each member by its option's type and tells listeners. Members that are missing or of
 * the wrong type become defaults, so one bad entry does not spoil the rest. Mod configs wrap their
 * options in a "storage" object beside ids and versions, while other configs store them at the top
 * level.
 */
#include "xlate/settings_files.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "xlate/config_store.h"
#include "xlate/runtime.h"
#include "xlate/safe_file.h"
#include "xlate/version.h"

namespace xlate::config {

using nlohmann::json;

// Indents by four spaces. Invalid UTF-8 is replaced, where the default handler would throw.
std::string dump_settings_document(const json& document) {
    return document.dump(4, ' ', false, json::error_handler_t::replace);
}

// Gives nothing for a syntax error, for too deep nesting and for a top level that is not an
// object.
std::optional<json> parse_settings_document(std::span<const uint8_t> bytes) {
    // The parser itself keeps its nesting on the heap; a value too deep is
    // dropped before it is built, and the whole document refused.
    bool too_deep = false;
    // The outermost object has depth 0, so kMaxSettingsDepth levels are accepted. Were the limit
    // 3, containers at depths 0, 1 and 2 would pass and one at depth 3 would be refused.
    const json::parser_callback_t limit_depth = [&too_deep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxSettingsDepth) {
            // Returning false alone would only drop this value and leave a document that looks
            // complete.
            too_deep = true;
            return false;
        }
        return true;
    };
    json document = json::parse(bytes.begin(), bytes.end(), limit_depth, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows up as a discarded value.
    if (too_deep || document.is_discarded() || !document.is_object()) {
        return std::nullopt;
    }
    return document;
}

FileFormat settings_file_format() {
    // A copy is usable only if it parses in full, so a damaged target gives way to its backup.
    return FileFormat{kMaxSettingsFileSize,
                      [](std::span<const uint8_t> bytes) { return parse_settings_document(bytes).has_value(); }};
}

// Converting a double outside the int32 range is undefined, so the limits are tested first. 3e9
// gives 2147483647, -7.9 is cut to -7 and NaN gives 0.
int32_t saturate_to_int32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

namespace {

// The inverse of value_from_json. A value whose type does not match the option ends as a discarded
// member, which to_json leaves out.
json member_for(const ConfigOption& option, const ConfigValue& value) {
    switch (option.type) {
    case ConfigOptionType::Enum:
        if (const auto* e = std::get_if<ConfigOptionEnum>(&option.variant); e && std::holds_alternative<uint32_t>(value)) {
            // Enums are stored by key, so a file stays valid when the numbers behind the keys
            // change. A value with no matching option is not written.
            const auto it = Config::find_enum_option_by_value(e->options, std::get<uint32_t>(value));
            if (it != e->options.end()) {
                return it->key;
            }
        }
        break;
    case ConfigOptionType::Number:
        if (const auto* n = std::get_if<ConfigOptionNumber>(&option.variant);
            n && std::holds_alternative<double>(value)) {
            const double v = std::get<double>(value);
            // Precision 0 writes an integer: 5.0 appears as 5, and 2.9 is cut to 2.
            return n->precision == 0 ? json(saturate_to_int32(v)) : json(v);
        }
        break;
    case ConfigOptionType::String:
        if (const auto* s = std::get_if<std::string>(&value)) {
            return *s;
        }
        break;
    case ConfigOptionType::Bool:
        if (const auto* b = std::get_if<bool>(&value)) {
            return *b;
        }
        break;
    }
    // No member: the next load gives the default.
    return json(json::value_t::discarded);
}

} // namespace

// Does not fail on a bad member: a wrong type, an unknown enum key or the null that stands for a
// missing member gives the option's default.
ConfigValue Config::value_from_json(const ConfigOption& option, const json& member) const {
    const ConfigValue fallback = default_value_of(option);
    switch (option.type) {
    case ConfigOptionType::Enum:
        if (const auto* e = std::get_if<ConfigOptionEnum>(&option.variant); e && member.is_string()) {
            const auto it = find_enum_option_by_key(e->options, member.get_ref<const std::string&>());
            if (it != e->options.end()) {
                return it->value;
            }
        }
        return fallback;
    case ConfigOptionType::Number:
        if (const auto* n = std::get_if<ConfigOptionNumber>(&option.variant); n && member.is_number()) {
            // is_number also accepts integers, so a stored 5 is read back as 5.0.
            double v = member.get<double>();
            // A hand-edited file may hold anything; the limits the option has hold.
            if (n->min) {
                // Either limit may be absent. With limits 0 and 100, a stored 250 becomes 100 and
                // -5 becomes 0.
                v = std::max(v, *n->min);
            }
            if (n->max) {
                v = std::min(v, *n->max);
            }
            return v;
        }
        return fallback;
    case ConfigOptionType::String:
        return member.is_string() ? ConfigValue(member.get<std::string>()) : fallback;
    case ConfigOptionType::Bool:
        return member.is_boolean() ? ConfigValue(member.get<bool>()) : fallback;
    }
    return std::monostate{};
}

// An empty result means there is no file name; save and load then explain it by checking id_.
std::filesystem::path Config::get_file_path() const {
    if (file_name_.empty()) {
        return {};
    }
    const std::filesystem::path folder = mod_config_ ? get_config_path() / kModConfigFolder : get_config_path();
    return folder / file_name_;
}

json Config::to_json() const {
    json storage = json::object();
    for (const ConfigOption& option : schema_.options) {
        const ConfigValue value = get_option_value(option.id);
        json member;
        // A writer registered for the option takes the place of the conversion by type. It can
        // leave the member out by returning a discarded value.
        if (const auto it = json_writers_.find(option.id); it != json_writers_.end()) {
            member = it->second(value);
        } else {
            member = member_for(option, value);
        }
        if (!member.is_discarded()) {
            storage[option.id] = std::move(member);
        }
    }
    if (!mod_config_) {
        return storage;
    }
    return json{{"mod_id", id_},
                {"mod_version", mod_version_},
                {"xlate_version", get_project_version().to_string()},
                {"storage", std::move(storage)}};
}

// Returns whether the file was written. save_callback runs in either case, so it must not be taken
// as a sign of success.
bool Config::save(const json& document) {
    const std::filesystem::path path = get_file_path();
    bool ok = false;
    if (path.empty()) {
        std::fprintf(stderr, "[brx] Settings of \"%s\" not saved: %s\n", id_.c_str(),
                     file_name_error_text(check_file_name(id_)));
    } else if (const SafeWriteResult result =
                   write_file_with_backup(path, dump_settings_document(document), settings_file_format());
               !result) {
        std::fprintf(stderr, "[brx] Could not save \"%s\": %s\n", path.string().c_str(), result.text().c_str());
    } else {
        ok = true;
    }
    if (save_callback) {
        save_callback();
    }
    return ok;
}

// Returns false only without a path or when the validator refuses the document. A missing or
// broken file counts as loaded, with defaults.
bool Config::load(const DocumentValidator& validator) {
    const std::filesystem::path path = get_file_path();
    if (path.empty()) {
        std::fprintf(stderr, "[brx] Settings of \"%s\" not loaded: %s\n", id_.c_str(),
                     file_name_error_text(check_file_name(id_)));
        return false;
    }

    // The parse that finds a copy usable keeps its document.
    std::optional<json> document;
    // Called for the target and, if that is refused, for the backup. Each call overwrites
    // document, so it belongs to the copy tested last and is set whenever a source was found.
    const FileFormat format{kMaxSettingsFileSize, [&document](std::span<const uint8_t> bytes) {
                                document = parse_settings_document(bytes);
                                return document.has_value();
                            }};
    const SafeReadResult read = open_input_file_with_backup(path, format);

    if (read.target_unavailable) {
        std::fprintf(stderr, "[brx] \"%s\" could not be read at the moment (%s); it is kept and %s\n",
                     path.string().c_str(), read.target_error.c_str(),
                     read.source == ReadSource::Backup ? "its backup was loaded" : "the defaults are used");
    }
    if (read.source == ReadSource::None) {
        if (read.target_broken()) {
            // Kept for the user: the save below would replace it.
            std::string error;
            const std::filesystem::path kept = set_aside_unreadable_file(path, error);
            std::fprintf(stderr, "[brx] \"%s\" and its backup are not readable settings; the defaults are used; %s\n",
                         path.string().c_str(),
                         kept.empty() ? ("it could not be set aside: " + error).c_str()
                                      : ("it is kept as \"" + kept.string() + "\"").c_str());
        }
        if (requires_confirmation_) {
            discard_pending_changes();
        }
        // The first start writes the defaults; a file that may read again later is left alone.
        if (!mod_config_ && !read.target_unavailable) {
            apply_pending_changes();
        }
        // This path ends without the load_callback call made at the end of a load from a file.
        finish_load();
        return true;
    }
    if (read.source == ReadSource::Backup && read.target_broken()) {
        std::fprintf(stderr, "[brx] \"%s\" is not readable; its backup was loaded\n", path.string().c_str());
    }

    // Runs before an option is assigned, so a refusal leaves the current values alone. It sees the
    // whole document, including a mod's id and versions.
    if (validator && !validator(*document)) {
        return false;
    }
    static const json kEmpty = json::object();
    const json* storage = &*document;
    if (mod_config_) {
        const auto it = document->find("storage");
        // A mod document without a "storage" object is read as an empty one. kEmpty is static so
        // that the pointer stays valid.
        storage = (it != document->end() && it->is_object()) ? &*it : &kEmpty;
    }

    for (std::size_t i = 0; i < schema_.options.size(); ++i) {
        const ConfigOption& option = schema_.options[i];
        const auto member_it = storage->find(option.id);
        // A missing member is passed as null, so a registered reader is called for it too and
        // picks the value itself.
        const json member = member_it != storage->end() ? *member_it : json(nullptr);
        ConfigValue value;
        if (const auto it = json_readers_.find(option.id); it != json_readers_.end()) {
            value = it->second(member);
        } else {
            value = value_from_json(option, member);
        }
        values_[option.id] = value;
        if (requires_confirmation_) {
            // Pending values follow the loaded ones; otherwise an older edit could later be
            // applied over the file's value.
            pending_values_[option.id] = value;
        }
        // Runs inside the loop, while options later in the schema still hold their earlier values.
        notify(i, value, value, OptionChangeContext::Load);
    }
    // Pending and current values agree again.
    changed_.clear();
    finish_load();
    if (load_callback) {
        load_callback();
    }
    return true;
}

} // namespace xlate::config
