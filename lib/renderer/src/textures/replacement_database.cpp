/*
 * Converts a pack's replacement database between JSON and memory, looks textures up by hash and
 * settles which operation and shift each one gets. Reading goes through small typed helpers that
 * throw on a wrong type; readReplacementDatabase catches that, while a direct call to fromJson
 * lets it through. The textures vector holds the entries and textureIndexByHash maps hashes to
 * positions in it, so the two must change together. Resolution takes the texture's own setting
 * first, then the last matching filter, then the pack's default.
 */
#include "textures/replacement_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace Glint {

using json = nlohmann::json;

namespace {

// A text's position is the number of its enum value, for reading and writing alike, so the order
// here has to follow the enums.
constexpr std::array<const char*, 2> kAutoPathTexts = {"glint", "rice"};
constexpr std::array<const char*, 4> kOperationTexts = {"preload", "stream", "stall", "auto"};
constexpr std::array<const char*, 3> kShiftTexts = {"none", "half", "auto"};

template <size_t N>
const char* textOf(const std::array<const char*, N>& texts, uint32_t value) {
    return value < N ? texts[value] : texts[0];
}

// Every member read goes through these: an object checked as one, a missing
// key taking its default, a present key of the wrong type throwing.
const json::object_t& objectOf(const json& value) {
    return value.get_ref<const json::object_t&>();
}

// The pointer reaches into the parsed document and lasts only as long as it does.
const json* member(const json::object_t& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

std::string textAt(const json::object_t& object, const char* key, const std::string& fallback) {
    const json* value = member(object, key);
    return value ? value->get_ref<const std::string&>() : fallback;
}

uint32_t numberAt(const json::object_t& object, const char* key, uint32_t fallback) {
    const json* value = member(object, key);
    return value ? value->get<uint32_t>() : fallback;
}

const json::array_t* arrayAt(const json::object_t& object, const char* key) {
    const json* value = member(object, key);
    return value ? &value->get_ref<const json::array_t&>() : nullptr;
}

// Exact texts only; another text or another type is the first value.
template <typename Enumeration, size_t N>
Enumeration enumerationAt(const json::object_t& object, const char* key, Enumeration fallback,
                          const std::array<const char*, N>& texts) {
    const json* value = member(object, key);
    // Only a missing key takes the caller's fallback: without "defaultOperation" a pack gets
    // stream, with a misspelt value it gets preload.
    if (!value) {
        return fallback;
    }
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        for (uint32_t i = 0; i < N; i++) {
            if (text == texts[i]) {
                return Enumeration(i);
            }
        }
    }
    return Enumeration(0);
}

std::string forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

template <typename Filter, typename Value>
Value lastMatch(const std::vector<Filter>& filters, Value Filter::*value, const std::string& path, Value result) {
    for (const Filter& filter : filters) {
        if (wildcardMatches(path, filter.wildcard)) {
            result = filter.*value;
        }
    }
    return result;
}

} // namespace

const char* replacementAutoPathText(ReplacementAutoPath autoPath) {
    return textOf(kAutoPathTexts, uint32_t(autoPath));
}

const char* replacementOperationText(ReplacementOperation operation) {
    return textOf(kOperationTexts, uint32_t(operation));
}

const char* replacementShiftText(ReplacementShift shift) {
    return textOf(kShiftTexts, uint32_t(shift));
}

// Packs written before version 3 meant full-size replacements, so their
// default shift is none.
ReplacementConfiguration ReplacementConfiguration::fromJson(const json& value) {
    const json::object_t& object = objectOf(value);
    ReplacementConfiguration config;
    config.configurationVersion = numberAt(object, "configurationVersion", 1);
    config.autoPath = enumerationAt(object, "autoPath", ReplacementAutoPath::Glint, kAutoPathTexts);
    config.defaultOperation = enumerationAt(object, "defaultOperation", ReplacementOperation::Stream, kOperationTexts);
    const ReplacementShift shiftDefault =
        config.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None;
    config.defaultShift = enumerationAt(object, "defaultShift", shiftDefault, kShiftTexts);
    config.hashVersion = numberAt(object, "hashVersion", 1);
    return config;
}

json ReplacementConfiguration::toJson() const {
    // The version written is fixed at 3, so defaultShift has to be written out as well: a reader
    // would otherwise take half for a pack whose value is none.
    return {{"autoPath", replacementAutoPathText(autoPath)},
            {"configurationVersion", 3},
            {"defaultOperation", replacementOperationText(defaultOperation)},
            {"defaultShift", replacementShiftText(defaultShift)},
            {"hashVersion", hashVersion}};
}

// strtoull stops at the first character that is not hexadecimal and gives 0 for an empty text.
// Case and leading zeros do not matter: "00ff" and "FF" both give 255.
uint64_t ReplacementHashes::glintValue() const {
    return std::strtoull(glint.c_str(), nullptr, 16);
}

ReplacementTexture ReplacementTexture::fromJson(const json& value) {
    const json::object_t& object = objectOf(value);
    ReplacementTexture texture;
    texture.path = textAt(object, "path", "");
    if (const json* hashes = member(object, "hashes")) {
        const json::object_t& names = objectOf(*hashes);
        // The presence of "glint" decides, even when its text is empty; "glintv1" is read only
        // without it, and toJson writes just "glint".
        texture.hashes.glint = member(names, "glint") ? textAt(names, "glint", "") : textAt(names, "glintv1", "");
        texture.hashes.rice = textAt(names, "rice", "");
    }
    texture.operation = enumerationAt(object, "operation", ReplacementOperation::Auto, kOperationTexts);
    texture.shift = enumerationAt(object, "shift", ReplacementShift::Auto, kShiftTexts);
    return texture;
}

json ReplacementTexture::toJson() const {
    json value = {{"path", path}, {"hashes", {{"glint", hashes.glint}, {"rice", hashes.rice}}}};
    // Auto is what fromJson gives for a missing key, so leaving it out reads back the same.
    if (operation != ReplacementOperation::Auto) {
        value["operation"] = replacementOperationText(operation);
    }
    if (shift != ReplacementShift::Auto) {
        value["shift"] = replacementShiftText(shift);
    }
    return value;
}

bool wildcardMatches(std::string_view path, std::string_view wildcard) {
    size_t p = 0;
    size_t w = 0;
    size_t starW = std::string_view::npos;
    size_t starP = 0;
    while (p < path.size()) {
        if (w < wildcard.size() && wildcard[w] == '*') {
            starW = w++;
            starP = p;
        } else if (w < wildcard.size() && (wildcard[w] == '?' || wildcard[w] == path[p])) {
            w++;
            p++;
        } else if (starW != std::string_view::npos) {
            // Only the latest star is retried, since a longer run for an earlier one could not
            // help; each retry lets it take one more character.
            w = starW + 1;
            p = ++starP;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest; anything else left over means the path was too short.
    while (w < wildcard.size() && wildcard[w] == '*') {
        w++;
    }
    return w == wildcard.size();
}

ReplacementDatabase ReplacementDatabase::defaults(const json& value) {
    ReplacementDatabase database;
    database.fromJson(value);
    return database;
}

// Replaces everything held before; a missing list ends up empty. An exception part way leaves the
// database partly replaced.
void ReplacementDatabase::fromJson(const json& value) {
    const json::object_t& object = objectOf(value);
    const json* configuration = member(object, "configuration");
    config = configuration ? ReplacementConfiguration::fromJson(*configuration) : ReplacementConfiguration{};
    textures.clear();
    if (const json::array_t* entries = arrayAt(object, "textures")) {
        for (const json& entry : *entries) {
            textures.push_back(ReplacementTexture::fromJson(entry));
        }
    }
    operationFilters.clear();
    if (const json::array_t* filters = arrayAt(object, "operationFilters")) {
        for (const json& filter : *filters) {
            const json::object_t& fields = objectOf(filter);
            // Slashes are unified here, so the paths matched against filters need '/' too.
            operationFilters.push_back(
                {forwardSlashes(textAt(fields, "wildcard", "")),
                 enumerationAt(fields, "operation", ReplacementOperation::Stream, kOperationTexts)});
        }
    }
    shiftFilters.clear();
    if (const json::array_t* filters = arrayAt(object, "shiftFilters")) {
        for (const json& filter : *filters) {
            const json::object_t& fields = objectOf(filter);
            shiftFilters.push_back({forwardSlashes(textAt(fields, "wildcard", "")),
                                    enumerationAt(fields, "shift", ReplacementShift::Half, kShiftTexts)});
        }
    }
    extraFiles.clear();
    if (const json::array_t* files = arrayAt(object, "extraFiles")) {
        for (const json& file : *files) {
            extraFiles.push_back(file.get_ref<const std::string&>());
        }
    }
    // The map holds positions, so it is built once the last texture is in.
    buildHashMap();
    // The version's effect is already in defaultShift: a version 2 file without that key has a
    // shift of none by now and keeps it when saved as 3.
    config.configurationVersion = 3;
}

json ReplacementDatabase::toJson() const {
    // An explicit array, as an empty list would otherwise be written as null, which arrayAt
    // rejects.
    json entries = json::array();
    for (const ReplacementTexture& texture : textures) {
        entries.push_back(texture.toJson());
    }
    json operations = json::array();
    for (const ReplacementOperationFilter& filter : operationFilters) {
        operations.push_back(
            {{"wildcard", filter.wildcard}, {"operation", replacementOperationText(filter.operation)}});
    }
    json shifts = json::array();
    for (const ReplacementShiftFilter& filter : shiftFilters) {
        shifts.push_back({{"wildcard", filter.wildcard}, {"shift", replacementShiftText(filter.shift)}});
    }
    return {{"configuration", config.toJson()},
            {"textures", std::move(entries)},
            {"operationFilters", std::move(operations)},
            {"shiftFilters", std::move(shifts)},
            {"extraFiles", extraFiles}};
}

// Replaces in place when the hash is known, so the position of a texture does not change;
// otherwise appends and records the new position.
uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    const uint64_t hash = texture.hashes.glintValue();
    const auto found = textureIndexByHash.find(hash);
    if (found != textureIndexByHash.end()) {
        textures[found->second] = texture;
        return found->second;
    }
    const uint32_t index = uint32_t(textures.size());
    textureIndexByHash[hash] = index;
    textures.push_back(texture);
    return index;
}

// Returns a copy; an unknown hash gives a default texture, not an error.
ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto found = textureIndexByHash.find(hash);
    return found == textureIndexByHash.end() ? ReplacementTexture{} : textures[found->second];
}

// When two textures share a hash the later one is found. An empty hash is skipped, as it would
// read as 0 and be found under that value.
void ReplacementDatabase::buildHashMap() {
    textureIndexByHash.clear();
    for (uint32_t i = 0; i < textures.size(); i++) {
        if (!textures[i].hashes.glint.empty()) {
            textureIndexByHash[textures[i].hashes.glintValue()] = i;
        }
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& path,
                                                           ReplacementOperation operation) const {
    if (operation != ReplacementOperation::Auto) {
        return operation;
    }
    return lastMatch(operationFilters, &ReplacementOperationFilter::operation, path, config.defaultOperation);
}

ReplacementShift ReplacementDatabase::resolveShift(const std::string& path, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) {
        return shift;
    }
    return lastMatch(shiftFilters, &ReplacementShiftFilter::shift, path, config.defaultShift);
}

// Works from the declared value, which it leaves alone, so it can run again after the filters or
// the default change.
void ReplacementDatabase::resolveOperations(ReplacementResolvedMap& resolved) const {
    for (auto& [hash, entry] : resolved) {
        entry.resolvedOperation = resolveOperation(entry.relativePath, entry.declaredOperation);
    }
}

void ReplacementDatabase::resolveShifts(ReplacementResolvedMap& resolved) const {
    for (auto& [hash, entry] : resolved) {
        entry.resolvedShift = resolveShift(entry.relativePath, entry.declaredShift);
    }
}

bool readReplacementDatabase(std::string_view text, ReplacementDatabase& database) {
    try {
        // Read into a separate object, so a failure leaves the caller's database as it was.
        ReplacementDatabase read;
        read.fromJson(json::parse(text));
        database = std::move(read);
        return true;
    } catch (const json::exception& error) {
        std::fprintf(stderr, "JSON parsing error: %s\n", error.what());
        return false;
    }
}

bool writeReplacementDatabase(std::ostream& stream, const ReplacementDatabase& database) {
    try {
        // dump throws on text that is not valid UTF-8; it builds the whole text first, so nothing
        // has been written by then.
        stream << database.toJson().dump(4) << '\n';
    } catch (const json::exception& error) {
        std::fprintf(stderr, "JSON writing error: %s\n", error.what());
        return false;
    }
    stream.flush();
    return !stream.bad();
}

} // namespace Glint
