/*
 * Turns the JSON bytes of a mod's manifest into a ModManifest and, when a Config is given, fills
 * that with the mod's options. The whole document is parsed first; a reader then takes the keys in
 * a fixed order, and the first failure ends the work with an error code and, for a bad key or
 * value, a detail text. Fields are written as they are read, so after an error the manifest may be
 * partly filled and must not be used. The reader only borrows the document and the detail string,
 * so both have to outlive it.
 */
#include "xlate/mods/manifest.h"

#include <optional>

#include "xlate/file_name.h"

namespace xlate::mods {

using nlohmann::json;

namespace {

// Comments and trailing commas are refused (the parser's defaults); a leading
// byte-order mark is skipped by it. Too deep a document is dropped unbuilt.
std::optional<json> parse_document(std::span<const char> bytes) {
    // Returning false from the callback merely drops that one value and parsing goes on, so a
    // document with a missing branch could still look valid. The flag remembers the drop and lets
    // the whole document be refused.
    bool too_deep = false;
    const json::parser_callback_t limit_depth = [&too_deep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxManifestDepth) {
            // The outermost container starts at depth 0, so a limit of 3 would accept three nested
            // levels and refuse the fourth.
            too_deep = true;
            return false;
        }
        return true;
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the test below
    // catches.
    json document = json::parse(bytes.begin(), bytes.end(), limit_depth, /*allow_exceptions=*/false);
    if (too_deep || document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

// Each reader returns Good or the error of its key, with the detail set.
class ManifestReader {
public:
    ManifestReader(const json& root, std::string& detail) : root_(root), detail_(detail) {}

    ModOpenError fail(ModOpenError error, const std::string& detail) {
        detail_ = detail;
        return error;
    }

    ModOpenError required_string(const char* key, std::string& out) {
        const auto it = root_.find(key);
        if (it == root_.end()) {
            return fail(ModOpenError::MissingManifestField, key);
        }
        if (!it->is_string()) {
            return fail(ModOpenError::IncorrectManifestFieldType, key);
        }
        out = it->get<std::string>();
        return ModOpenError::Good;
    }

    // An absent key leaves out untouched, so the value it held before the call stands. A JSON null
    // counts as present and fails as a wrong type.
    ModOpenError optional_string(const char* key, std::string& out) {
        const auto it = root_.find(key);
        if (it == root_.end()) {
            return ModOpenError::Good;
        }
        if (!it->is_string()) {
            return fail(ModOpenError::IncorrectManifestFieldType, key);
        }
        out = it->get<std::string>();
        return ModOpenError::Good;
    }

    ModOpenError optional_bool(const char* key, bool& out) {
        const auto it = root_.find(key);
        if (it == root_.end()) {
            return ModOpenError::Good;
        }
        if (!it->is_boolean()) {
            return fail(ModOpenError::IncorrectManifestFieldType, key);
        }
        out = it->get<bool>();
        return ModOpenError::Good;
    }

    // The detail depends on the fault: a missing or mistyped key gives the key's name, while a
    // string that is no version gives the string itself with the caller's invalid code.
    ModOpenError version(const char* key, ModOpenError invalid, Version& out) {
        std::string text;
        if (const ModOpenError e = required_string(key, text); e != ModOpenError::Good) {
            return e;
        }
        if (!Version::from_string(text, out)) {
            return fail(invalid, text);
        }
        return ModOpenError::Good;
    }

    // Appends to out without clearing it, and elements ahead of a bad one stay there, so callers
    // drop the result on an error.
    ModOpenError string_array(const char* key, bool required, std::vector<std::string>& out) {
        const auto it = root_.find(key);
        if (it == root_.end()) {
            return required ? fail(ModOpenError::MissingManifestField, key) : ModOpenError::Good;
        }
        if (!it->is_array()) {
            return fail(ModOpenError::IncorrectManifestFieldType, key);
        }
        for (const json& element : *it) {
            if (!element.is_string()) {
                return fail(ModOpenError::IncorrectManifestFieldType, key);
            }
            out.push_back(element.get<std::string>());
        }
        return ModOpenError::Good;
    }

    // Runs once for the required list and once for the optional one, both feeding the same vector;
    // the optional flag is what tells the entries apart later.
    ModOpenError dependencies(const char* key, bool optional, ModManifest& manifest) {
        std::vector<std::string> texts;
        if (const ModOpenError e = string_array(key, false, texts); e != ModOpenError::Good) {
            return e;
        }
        for (const std::string& text : texts) {
            Dependency dependency;
            if (!parse_dependency_string(text, dependency)) {
                return fail(ModOpenError::InvalidDependencyString, text);
            }
            dependency.optional = optional;
            // The size before the push is the index the new entry is about to get: after two
            // required dependencies, the first optional one is filed under 2. This must come
            // before the push, whose move may empty the id.
            manifest.dependencies_by_id.emplace(dependency.mod_id, manifest.dependencies.size());
            manifest.dependencies.push_back(std::move(dependency));
        }
        return ModOpenError::Good;
    }

    ModOpenError native_libraries(std::vector<NativeLibraryManifest>& out) {
        const auto it = root_.find("native_libraries");
        if (it == root_.end()) {
            return ModOpenError::Good;
        }
        if (!it->is_object()) {
            return fail(ModOpenError::IncorrectManifestFieldType, "native_libraries");
        }
        // Object members iterate in ascending byte order of their keys.
        for (const auto& [name, exports] : it->items()) {
            // An empty export array is accepted, and the library is then listed with no exports.
            NativeLibraryManifest library{name, {}};
            if (!exports.is_array()) {
                return fail(ModOpenError::IncorrectManifestFieldType, "native_libraries");
            }
            for (const json& e : exports) {
                if (!e.is_string()) {
                    return fail(ModOpenError::IncorrectManifestFieldType, "native_libraries");
                }
                library.exports.push_back(e.get<std::string>());
            }
            out.push_back(std::move(library));
        }
        return ModOpenError::Good;
    }

    // Works in two passes: the first parses each option, the second links options to those that
    // disable or hide them. Splitting them means the config already holds the outcome of the whole
    // first pass when links are resolved, whatever order the options are listed in.
    ModOpenError config_schema(config::Config* config) {
        const auto it = root_.find("config_schema");
        if (it == root_.end()) {
            return ModOpenError::Good;
        }
        if (!it->is_object()) {
            return fail(ModOpenError::IncorrectManifestFieldType, "config_schema");
        }
        const auto options = it->find("options");
        if (options == it->end()) {
            return fail(ModOpenError::MissingConfigSchemaField, "options");
        }
        if (!options->is_array()) {
            return fail(ModOpenError::IncorrectManifestFieldType, "options");
        }
        for (const json& option : *options) {
            if (const ModOpenError e = parse_config_option(option, config, detail_); e != ModOpenError::Good) {
                return e;
            }
        }
        // Without a config the options have still been checked by the first pass, but there is
        // nothing to attach the links to.
        if (config == nullptr) {
            return ModOpenError::Good;
        }
        for (const json& option : *options) {
            if (!parse_option_dependency(option, *config, DependencyKind::Disable, "disabled_from")) {
                return fail(ModOpenError::InvalidDisableOptionDependency, "disabled_from");
            }
            if (!parse_option_dependency(option, *config, DependencyKind::Hidden, "hidden_from")) {
                return fail(ModOpenError::InvalidHiddenOptionDependency, "hidden_from");
            }
        }
        return ModOpenError::Good;
    }

private:
    const json& root_;
    std::string& detail_;
};

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Accepts "*" and "." as whole ids, else a letter or underscore followed by letters, digits and
// underscores: "mod_2" passes, "2mod" and "my-mod" do not. Plain character ranges keep the result
// independent of the locale.
bool is_dependency_id(const std::string& id) {
    if (id == "*" || id == ".") {
        return true;
    }
    if (id.empty() || !(is_ascii_letter(id.front()) || id.front() == '_')) {
        return false;
    }
    for (char c : id) {
        if (!(is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

// Splits at the first colon, so "foo:1.2.0" gives the id "foo" and the version text "1.2.0".
// Without a colon, substr takes the whole text as the id and the version keeps its default. out is
// written only on success.
bool parse_dependency_string(const std::string& text, Dependency& out) {
    const std::size_t colon = text.find(':');
    Dependency parsed;
    parsed.mod_id = text.substr(0, colon);
    if (!is_dependency_id(parsed.mod_id)) {
        return false;
    }
    if (colon != std::string::npos && !Version::from_string(text.substr(colon + 1), parsed.version)) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

ModOpenError parse_manifest(ModManifest& manifest, std::span<const char> bytes, std::string& error_detail,
                            config::Config* config) {
    // Some failures below set no detail, so text left from an earlier call must not survive.
    error_detail.clear();
    const std::optional<json> document = parse_document(bytes);
    if (!document) {
        return ModOpenError::FailedToParseManifest;
    }
    // Text such as "[]" is valid JSON but has no keys to look up.
    if (!document->is_object()) {
        return ModOpenError::InvalidManifestSchema;
    }
    ManifestReader reader(*document, error_detail);
    ModOpenError e = ModOpenError::Good;

    std::string game_id;
    if ((e = reader.required_string("game_id", game_id)) != ModOpenError::Good) {
        return e;
    }
    manifest.game_ids = {game_id};
    if ((e = reader.required_string("id", manifest.mod_id)) != ModOpenError::Good) {
        return e;
    }
    // The id names the settings file and save folder: it must stay one plain name.
    if (check_file_name(manifest.mod_id) != FileNameError::None) {
        // A string that is no usable file name shares the error code of a mistyped id.
        return reader.fail(ModOpenError::IncorrectManifestFieldType, "id");
    }
    // The chain stops at the first reader that does not return Good and leaves its code in e, so
    // the order here decides which of several faults is reported: with display_name missing and a
    // bad version, only display_name is named. Required dependencies are read before optional ones
    // and so take the lower indexes.
    if ((e = reader.required_string("display_name", manifest.display_name)) != ModOpenError::Good ||
        (e = reader.optional_string("description", manifest.description)) != ModOpenError::Good ||
        (e = reader.optional_string("short_description", manifest.short_description)) != ModOpenError::Good ||
        (e = reader.version("version", ModOpenError::InvalidVersionString, manifest.version)) != ModOpenError::Good ||
        (e = reader.string_array("authors", true, manifest.authors)) != ModOpenError::Good ||
        (e = reader.version("minimum_xlate_version", ModOpenError::InvalidMinimumVersionString,
                            manifest.minimum_xlate_version)) != ModOpenError::Good ||
        (e = reader.optional_bool("enabled_by_default", manifest.enabled_by_default)) != ModOpenError::Good ||
        (e = reader.optional_bool("custom_gamemode", manifest.custom_gamemode)) != ModOpenError::Good ||
        (e = reader.dependencies("dependencies", false, manifest)) != ModOpenError::Good ||
        (e = reader.dependencies("optional_dependencies", true, manifest)) != ModOpenError::Good ||
        (e = reader.native_libraries(manifest.native_libraries)) != ModOpenError::Good) {
        return e;
    }
    // Comes last, so a manifest that fails on an earlier key leaves the config untouched.
    return reader.config_schema(config);
}

} // namespace xlate::mods
