/*
 * Moves the user's settings between memory and a JSON file, and answers questions about the
 * graphics API. A load parses the text into a document, reads its "configuration" object key by
 * key over the defaults, and copies the result out only when the whole read succeeded; validate()
 * then forces the values into range. A save builds the text in memory and hands it to the
 * safe-file layer together with the same parse check the load uses. The name tables tie both
 * directions together, so a change to a setting touches its table, toJson(), fromJson() and
 * validate().
 */
#include "utilities/user_configuration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "utilities/graphics_api_host.h"
#include "utilities/user_paths.h"
#include "xlate/safe_file.h"

namespace Glint {

namespace {

using json = nlohmann::json;
using Config = UserConfiguration;

// In these tables a name's position is the number of its enumerator, for writing, reading and
// clamping alike. A new enumerator therefore needs its name at the matching position, and the
// table's length sets the highest value validate() lets through.
constexpr const char* kGraphicsAPINames[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
constexpr const char* kResolutionNames[] = {"Original", "WindowIntegerScale", "Manual"};
constexpr const char* kAntialiasingNames[] = {"None", "MSAA2X", "MSAA4X", "MSAA8X"};
constexpr const char* kFilteringNames[] = {"Nearest", "Linear", "AntiAliasedPixelScaling"};
constexpr const char* kAspectRatioNames[] = {"Original", "Expand", "Manual"};
constexpr const char* kUpscale2DNames[] = {"Original", "ScaledOnly", "All"};
constexpr const char* kRefreshRateNames[] = {"Original", "Display", "Manual"};
constexpr const char* kInternalColorFormatNames[] = {"Standard", "High", "Automatic"};
constexpr const char* kHardwareResolveNames[] = {"Disabled", "Enabled", "Automatic"};

// A settings file is small; the limit keeps a stray huge file from being read whole.
constexpr std::size_t kMaxFileSize = 4u << 20;

// A value outside the table is written as the first name, so an unvalidated configuration cannot
// index past the end: an antialiasing of 7 becomes "None".
template <typename E, std::size_t N>
const char* enumString(E value, const char* const (&names)[N]) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : names[0];
}

// Goes to the nearest end of the table, unlike enumString: with four names, 7 becomes 3 and -1
// becomes 0. N cannot be deduced from the argument, so callers pass the size of the matching name
// table.
template <typename E, std::size_t N>
E clampEnum(E value) {
    return static_cast<E>(std::clamp<int32_t>(static_cast<int32_t>(value), 0, static_cast<int32_t>(N) - 1));
}

// Reads the keys of one object, each over its default. The first type error
// stops the reading and keeps its text.
class Reader {
public:
    // Keeps references to both arguments, so the object and the error string must outlive the
    // reader. The string is written only on a type error.
    Reader(const json& object, std::string& error) : object_(object), error_(error) {}

    bool failed() const { return failed_; }

    // A missing key gives the fallback, while a present but unknown value gives enumerator 0,
    // which may differ from the fallback. For "resolution", the string "Manual" gives 2, but the
    // number 2 gives 0. Neither case counts as a failure, so a misspelt name does not reject the
    // file.
    template <typename E, std::size_t N>
    void enumeration(const char* key, E& field, E fallback, const char* const (&names)[N]) {
        field = fallback;
        const json* value = find(key);
        if (value == nullptr) {
            return;
        }
        // Anything but one of the strings, a number included, is value 0.
        field = static_cast<E>(0);
        if (!value->is_string()) {
            return;
        }
        const std::string& text = value->get_ref<const std::string&>();
        for (std::size_t i = 0; i < N; i++) {
            if (text == names[i]) {
                field = static_cast<E>(i);
                return;
            }
        }
    }

    // Accepts every JSON number and saturates it to the int32_t range: 5000000000 becomes
    // 2147483647, and 2.9 becomes 2 because fractions are cut toward zero. The limits that belong
    // to each setting are applied later by validate().
    void integer(const char* key, int32_t& field, int32_t fallback) {
        field = fallback;
        const json* value = find(key);
        if (value == nullptr) {
            return;
        }
        constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
        constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
        // Tested first because is_number_integer() is true for unsigned values too. Reading one
        // above the int64_t maximum as signed would turn it negative and clamp it to the wrong
        // end.
        if (value->is_number_unsigned()) {
            field = static_cast<int32_t>(std::min<uint64_t>(value->get<uint64_t>(), kMax));
        } else if (value->is_number_integer()) {
            field = static_cast<int32_t>(std::clamp<int64_t>(value->get<int64_t>(), kMin, kMax));
        } else if (value->is_number_float()) {
            // Clamped while still a double: converting 1e20 itself is undefined.
            field = static_cast<int32_t>(std::trunc(std::clamp<double>(value->get<double>(), kMin, kMax)));
        } else {
            typeError(key, "number", *value);
        }
    }

    void real(const char* key, double& field, double fallback) {
        field = fallback;
        const json* value = find(key);
        if (value == nullptr) {
            return;
        }
        // Integers count as numbers here, so a hand-written 2 reads as 2.0.
        if (value->is_number()) {
            field = value->get<double>();
        } else {
            typeError(key, "number", *value);
        }
    }

    void boolean(const char* key, bool& field, bool fallback) {
        field = fallback;
        const json* value = find(key);
        if (value == nullptr) {
            return;
        }
        // No conversion from numbers: 1 or 0 in place of true or false is a type error and fails
        // the whole read.
        if (value->is_boolean()) {
            field = value->get<bool>();
        } else {
            typeError(key, "boolean", *value);
        }
    }

private:
    const json* find(const char* key) const {
        // After a type error each key looks missing, so the remaining fields get their fallbacks
        // and a later error cannot replace the first one's text.
        if (failed_) {
            return nullptr;
        }
        const auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    void typeError(const char* key, const char* expected, const json& value) {
        failed_ = true;
        // A string under "displayBuffering" gives: "displayBuffering": type must be number, but is
        // string.
        error_ = std::string("\"") + key + "\": type must be " + expected + ", but is " + value.type_name();
    }

    const json& object_;
    std::string& error_;
    bool failed_ = false;
};

// The parser's own DOM builder, keeping the text of a parse error instead
// of throwing it.
class ParseErrorText {
public:
    // The false turns off the builder's own exceptions. The events below pass straight through to
    // it, and it fills `result` as they arrive, so a failed parse can leave a partial document
    // there.
    explicit ParseErrorText(json& result) : builder_(result, false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const std::string& text) {
        return builder_.number_float(value, text);
    }
    bool string(std::string& value) { return builder_.string(value); }
    bool binary(json::binary_t& value) { return builder_.binary(value); }
    bool start_object(std::size_t size) { return builder_.start_object(size); }
    bool key(std::string& value) { return builder_.key(value); }
    bool end_object() { return builder_.end_object(); }
    bool start_array(std::size_t size) { return builder_.start_array(size); }
    bool end_array() { return builder_.end_array(); }
    // Returning false makes sax_parse stop and return false. The text is copied because the
    // exception object belongs to the parser and is gone after the call.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        text = error.what();
        return false;
    }

    std::string text;

private:
    nlohmann::detail::json_sax_dom_parser<json> builder_;
};

std::string objectTypeError(const char* what, const json& value) {
    return std::string(what) + ": type must be object, but is " + value.type_name();
}

} // namespace

void UserConfiguration::toJson(nlohmann::ordered_json& out) const {
    // Starts from an empty object, which drops whatever `out` held. ordered_json keeps insertion
    // order, so the file lists the keys in the order of the lines below. The keys must match those
    // in fromJson(), where a missing one quietly becomes the default.
    out = nlohmann::ordered_json::object();
    // The stored choice is written as it is: "Automatic" stays in the file and is not replaced by
    // the API that resolveGraphicsAPI() picks.
    out["graphicsAPI"] = enumString(graphicsAPI, kGraphicsAPINames);
    out["resolution"] = enumString(resolution, kResolutionNames);
    out["displayBuffering"] = displayBuffering;
    out["antialiasing"] = enumString(antialiasing, kAntialiasingNames);
    out["resolutionMultiplier"] = resolutionMultiplier;
    out["downsampleMultiplier"] = downsampleMultiplier;
    out["filtering"] = enumString(filtering, kFilteringNames);
    out["aspectRatio"] = enumString(aspectRatio, kAspectRatioNames);
    out["aspectTarget"] = aspectTarget;
    out["extAspectRatio"] = enumString(extAspectRatio, kAspectRatioNames);
    out["extAspectTarget"] = extAspectTarget;
    out["upscale2D"] = enumString(upscale2D, kUpscale2DNames);
    out["threePointFiltering"] = threePointFiltering;
    out["refreshRate"] = enumString(refreshRate, kRefreshRateNames);
    out["refreshRateTarget"] = refreshRateTarget;
    out["internalColorFormat"] = enumString(internalColorFormat, kInternalColorFormatNames);
    out["hardwareResolve"] = enumString(hardwareResolve, kHardwareResolveNames);
    out["idleWorkActive"] = idleWorkActive;
    out["developerMode"] = developerMode;
}

// Overwrites each field, with the default where the key is absent, so no earlier value survives.
// Unknown keys are ignored. On false the object holds a mix of values read before the error and
// defaults after it, which is why parseConfiguration() reads into a temporary. Ranges are not
// checked here.
bool UserConfiguration::fromJson(const nlohmann::json& in, std::string& error) {
    if (!in.is_object()) {
        error = objectTypeError("\"configuration\"", in);
        return false;
    }
    const Config defaults;
    Reader read(in, error);
    read.enumeration("graphicsAPI", graphicsAPI, defaults.graphicsAPI, kGraphicsAPINames);
    read.enumeration("resolution", resolution, defaults.resolution, kResolutionNames);
    read.integer("displayBuffering", displayBuffering, defaults.displayBuffering);
    read.enumeration("antialiasing", antialiasing, defaults.antialiasing, kAntialiasingNames);
    read.real("resolutionMultiplier", resolutionMultiplier, defaults.resolutionMultiplier);
    read.integer("downsampleMultiplier", downsampleMultiplier, defaults.downsampleMultiplier);
    read.enumeration("filtering", filtering, defaults.filtering, kFilteringNames);
    read.enumeration("aspectRatio", aspectRatio, defaults.aspectRatio, kAspectRatioNames);
    read.real("aspectTarget", aspectTarget, defaults.aspectTarget);
    read.enumeration("extAspectRatio", extAspectRatio, defaults.extAspectRatio, kAspectRatioNames);
    read.real("extAspectTarget", extAspectTarget, defaults.extAspectTarget);
    read.enumeration("upscale2D", upscale2D, defaults.upscale2D, kUpscale2DNames);
    read.boolean("threePointFiltering", threePointFiltering, defaults.threePointFiltering);
    read.enumeration("refreshRate", refreshRate, defaults.refreshRate, kRefreshRateNames);
    read.integer("refreshRateTarget", refreshRateTarget, defaults.refreshRateTarget);
    read.enumeration("internalColorFormat", internalColorFormat, defaults.internalColorFormat,
                     kInternalColorFormatNames);
    read.enumeration("hardwareResolve", hardwareResolve, defaults.hardwareResolve, kHardwareResolveNames);
    read.boolean("idleWorkActive", idleWorkActive, defaults.idleWorkActive);
    read.boolean("developerMode", developerMode, defaults.developerMode);
    return !read.failed();
}

// Brings each ranged setting into its limits and can be repeated without further change. The
// two-way switches need no check. loadConfiguration() calls it, but the stream functions do not,
// so a caller of loadFromStream() gets the numbers as they were read.
void UserConfiguration::validate() {
    graphicsAPI = clampEnum<GraphicsAPI, std::size(kGraphicsAPINames)>(graphicsAPI);
    // Metal has a name in the table, so a file can ask for it, but isGraphicsAPIAvailable()
    // refuses it on every host. Automatic lets resolveGraphicsAPI() choose instead.
    if (graphicsAPI == GraphicsAPI::Metal) {
        graphicsAPI = GraphicsAPI::Automatic;
    }
    resolution = clampEnum<Resolution, std::size(kResolutionNames)>(resolution);
    // Held as an integer but reduced to two states: 5 becomes 1 and -3 becomes 0.
    displayBuffering = displayBuffering > 0 ? 1 : 0;
    antialiasing = clampEnum<Antialiasing, std::size(kAntialiasingNames)>(antialiasing);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    filtering = clampEnum<Filtering, std::size(kFilteringNames)>(filtering);
    aspectRatio = clampEnum<AspectRatio, std::size(kAspectRatioNames)>(aspectRatio);
    aspectTarget = std::clamp(aspectTarget, kMinAspectTarget, 100.0);
    extAspectRatio = clampEnum<AspectRatio, std::size(kAspectRatioNames)>(extAspectRatio);
    extAspectTarget = std::clamp(extAspectTarget, kMinAspectTarget, 100.0);
    upscale2D = clampEnum<Upscale2D, std::size(kUpscale2DNames)>(upscale2D);
    refreshRate = clampEnum<RefreshRate, std::size(kRefreshRateNames)>(refreshRate);
    // A target of 5 is raised to 10 and one of 5000 lowered to 1000, whichever refresh rate mode
    // is selected.
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    internalColorFormat = clampEnum<InternalColorFormat, std::size(kInternalColorFormatNames)>(internalColorFormat);
    hardwareResolve = clampEnum<HardwareResolve, std::size(kHardwareResolveNames)>(hardwareResolve);
}

uint32_t UserConfiguration::msaaSampleCount() const {
    return msaaSampleCountOf(antialiasing);
}

uint32_t msaaSampleCountOf(UserConfiguration::Antialiasing antialiasing) {
    switch (antialiasing) {
        case UserConfiguration::Antialiasing::MSAA2X:
            return 2;
        case UserConfiguration::Antialiasing::MSAA4X:
            return 4;
        case UserConfiguration::Antialiasing::MSAA8X:
            return 8;
        // None, and a number outside the enumeration, both mean one sample per pixel, so the
        // result is never 0 even before validate().
        default:
            return 1;
    }
}

namespace {

// The load without its report: what the file, its backup and the write's
// backup step all count as usable.
bool parseConfiguration(std::istream& stream, Config& configuration, std::string& error) {
    json document;
    ParseErrorText parser(document);
    // The parse is strict by default: text after the closing brace is an error, and so is an empty
    // stream. Failure comes back as false rather than as an exception, with the reason in
    // parser.text.
    if (!json::sax_parse(stream, &parser)) {
        error = parser.text.empty() ? "the stream could not be read" : parser.text;
        return false;
    }
    if (!document.is_object()) {
        error = objectTypeError("the document", document);
        return false;
    }
    // Read into a temporary so that `configuration` stays untouched on every false return.
    Config loaded;
    const auto member = document.find("configuration");
    // A document without a "configuration" member is accepted and means all defaults, so `{}`
    // loads. A member that is present must be an object and free of type errors.
    if (member != document.end() && !loaded.fromJson(*member, error)) {
        return false;
    }
    configuration = loaded;
    return true;
}

} // namespace

bool UserConfiguration::loadFromStream(UserConfiguration& configuration, std::istream& stream) {
    std::string error;
    if (parseConfiguration(stream, configuration, error)) {
        // A stream that went bad gives false even though the text parsed; `configuration` then
        // holds the parsed values, not the defaults.
        return !stream.bad();
    }
    std::fprintf(stderr, "JSON parsing error: %s\n", error.c_str());
    // A failed parse resets the caller's object to the defaults, whereas loadConfiguration()
    // leaves its argument alone when it returns false.
    configuration = Config();
    return false;
}

bool UserConfiguration::saveToStream(const UserConfiguration& configuration, std::ostream& stream) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    // Indexing creates the member as null, and toJson() then turns it into an object. This is the
    // wrapper that parseConfiguration() looks for.
    configuration.toJson(document["configuration"]);
    stream << document.dump(4) << '\n';
    // Flushed before the check so that an error in writing out buffered text shows in bad().
    stream.flush();
    return !stream.bad();
}

// A concrete choice is returned unchanged, even when the host lacks it; isGraphicsAPIAvailable()
// answers that question. Only Automatic is resolved, so the result is never Automatic.
UserConfiguration::GraphicsAPI resolveGraphicsAPI(UserConfiguration::GraphicsAPI api) {
    if (api != UserConfiguration::GraphicsAPI::Automatic) {
        return api;
    }
    static std::once_flag once;
    static UserConfiguration::GraphicsAPI resolved = UserConfiguration::GraphicsAPI::Automatic;
    // The host is asked on the first Automatic request and the answer is kept for the process.
    // Threads arriving meanwhile wait in call_once, so none can read `resolved` before it is set.
    std::call_once(once, [] {
        // A host without Direct3D 12 is not asked for it, so set-up neither
        // tries nor reports a fallback there.
        const bool vulkan = hostPrefersVulkan() || !hostHasDirect3D12();
        // With hostPrefersVulkan() and hostHasDirect3D12() both false, as on Linux, the second
        // half of the test decides for Vulkan. Direct3D 12 is picked only when the host has it and
        // does not prefer Vulkan.
        resolved = vulkan ? UserConfiguration::GraphicsAPI::Vulkan : UserConfiguration::GraphicsAPI::D3D12;
    });
    return resolved;
}

bool isGraphicsAPIAvailable(UserConfiguration::GraphicsAPI api) {
    switch (api) {
        case UserConfiguration::GraphicsAPI::Metal:
            return false;
        case UserConfiguration::GraphicsAPI::D3D12:
            return hostHasDirect3D12();
        // Vulkan and Automatic count as available without asking the host; no device is probed
        // here.
        default:
            return true;
    }
}

namespace {
// The load's own check; the copy it accepts leaves its configuration in `parsed` when given.
xlate::FileFormat configurationFileFormat(Config* parsed) {
    // The returned check holds the `parsed` pointer, so the configuration it points to must live
    // as long as the format is in use. It is written only for bytes that parse, so a rejected copy
    // leaves no trace in it.
    return {kMaxFileSize, [parsed](std::span<const uint8_t> bytes) {
                std::istringstream stream(std::string(bytes.begin(), bytes.end()));
                Config configuration;
                std::string error;
                if (!parseConfiguration(stream, configuration, error)) {
                    return false;
                }
                if (parsed != nullptr) {
                    *parsed = configuration;
                }
                return true;
            }};
}
} // namespace

// False means `configuration` was not touched, so the caller's values stay in force. That covers a
// disabled file, empty paths, and a file and backup that both proved unusable.
bool loadConfiguration(bool useConfigurationFile, const UserPaths& paths, UserConfiguration& configuration) {
    if (!useConfigurationFile || paths.isEmpty()) {
        return false;
    }
    Config parsed;
    const xlate::SafeReadResult file =
        xlate::open_input_file_with_backup(paths.configurationPath, configurationFileFormat(&parsed));
    if (file.source == xlate::ReadSource::None) {
        // A file that is simply absent, as on a first run, returns false without a message; only
        // one that is present but unusable is reported.
        if (file.target_present) {
            std::fprintf(stderr, "%s could not be read, nor its backup copy.\n",
                         paths.configurationPath.string().c_str());
        }
        return false;
    }
    if (file.source == xlate::ReadSource::Backup) {
        std::fprintf(stderr, "%s could not be used; its backup copy was read.\n",
                     paths.configurationPath.string().c_str());
    }
    configuration = parsed;
    // The parse check accepts out-of-range numbers, so they are corrected here instead of causing
    // the file to be rejected in favour of its backup.
    configuration.validate();
    return true;
}

bool saveConfiguration(bool useConfigurationFile, const UserPaths& paths, const UserConfiguration& configuration) {
    // The order matters: createUserFolder() runs last, so no folder is created when the file is
    // disabled or the paths are empty.
    if (!useConfigurationFile || paths.isEmpty() || !createUserFolder(paths)) {
        return false;
    }
    // The whole text is built in memory first, so a failure in producing it returns before the
    // existing file is touched.
    std::ostringstream stream;
    if (!UserConfiguration::saveToStream(configuration, stream)) {
        return false;
    }
    // The null pointer asks for the check alone, as nothing needs the parsed values of a copy that
    // is being replaced.
    const xlate::SafeWriteResult written =
        xlate::write_file_with_backup(paths.configurationPath, stream.str(), configurationFileFormat(nullptr));
    if (!written) {
        std::fprintf(stderr, "Saving %s failed: %s\n", paths.configurationPath.string().c_str(),
                     written.text().c_str());
        return false;
    }
    return true;
}

} // namespace Glint
