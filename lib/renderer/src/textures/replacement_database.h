// A texture pack's database ("glint.json") in memory: which image replaces
// which texture hash, and how each replacement loads. Reading never fails on
// an unknown enumeration text; a value of the wrong JSON type refuses the
// whole document with the JSON library's type error.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "utilities/key_hash_bucket.h"

namespace Glint {

// How an entry without a path names its image file.
enum class ReplacementAutoPath : uint32_t { Glint = 0, Rice = 1 };
// When a replacement loads: with the pack, in the background, or before the
// texture is used; auto asks the filters.
enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
// A half-texel shift of the replacement; auto asks the filters.
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };

// The JSON texts; a value outside the table gives the table's first text.
const char* replacementAutoPathText(ReplacementAutoPath autoPath);
const char* replacementOperationText(ReplacementOperation operation);
const char* replacementShiftText(ReplacementShift shift);

struct ReplacementConfiguration {
    ReplacementAutoPath autoPath = ReplacementAutoPath::Glint;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = 3;
    uint32_t hashVersion = 5;

    static ReplacementConfiguration fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;
};

struct ReplacementHashes {
    std::string glint; // 16 lower-case hexadecimal digits when the system writes it
    std::string rice;  // compared as text only

    // `glint` read as base 16 the way strtoull reads it; 0 when unreadable.
    uint64_t glintValue() const;
};

struct ReplacementTexture {
    std::string path; // empty: found by its automatic name
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;

    static ReplacementTexture fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;
};

struct ReplacementOperationFilter {
    std::string wildcard; // '/' between names
    ReplacementOperation operation = ReplacementOperation::Stream;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;
};

// One texture hash's answer in one pack.
struct ReplacementResolvedPath {
    uint32_t fileSystemIndex = 0; // the pack
    uint64_t hash = 0;
    std::string relativePath; // with its extension, '/' between names
    ReplacementOperation resolvedOperation = ReplacementOperation::Auto;
    ReplacementOperation declaredOperation = ReplacementOperation::Auto;
    ReplacementShift resolvedShift = ReplacementShift::Auto;
    ReplacementShift declaredShift = ReplacementShift::Auto;
};

using ReplacementResolvedMap = std::unordered_map<uint64_t, ReplacementResolvedPath, KeyHashBucket>;
using ReplacementPreloadSet = std::unordered_set<std::string>;

// The whole path against the whole wildcard: '*' any run (also across '/'),
// '?' one byte, anything else itself, case counting.
bool wildcardMatches(std::string_view path, std::string_view wildcard);

class ReplacementDatabase {
public:
    // A database that was never read, then filled from `json`.
    static ReplacementDatabase defaults(const nlohmann::json& json = nlohmann::json::object());
    // Every member from `json`, missing keys taking their defaults; throws
    // the JSON library's exception for a wrong type, leaving this database
    // partly filled (readReplacementDatabase keeps the previous one).
    void fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    // Overwrites the entry already holding the hash, else appends one; an
    // empty `glint` text counts as hash 0. Returns the entry's index.
    uint32_t addReplacement(const ReplacementTexture& texture);
    // A copy of the entry of that hash, or an empty entry.
    ReplacementTexture getReplacement(uint64_t hash) const;
    // Every entry with a `glint` text, the later of two with one hash winning.
    void buildHashMap();

    // A declared value other than auto stands; auto takes the default, then
    // each matching filter in order, so the last matching filter wins.
    ReplacementOperation resolveOperation(const std::string& path, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& path, ReplacementShift shift) const;
    // Every entry's resolved value again from its path and declared value.
    void resolveOperations(ReplacementResolvedMap& resolved) const;
    void resolveShifts(ReplacementResolvedMap& resolved) const;

    ReplacementConfiguration config;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<uint64_t, uint32_t, KeyHashBucket> textureIndexByHash;
};

// Parses the text of "glint.json" into `database`. A text that is not JSON or
// holds a wrong type prints "JSON parsing error: <reason>" to standard error,
// returns false and leaves `database` as it was.
bool readReplacementDatabase(std::string_view text, ReplacementDatabase& database);
// Writes the database indented by 4 spaces with a final newline and flushes;
// false when the stream went bad or the JSON could not be written ("JSON
// writing error: <reason>" on standard error).
bool writeReplacementDatabase(std::ostream& stream, const ReplacementDatabase& database);

} // namespace Glint
