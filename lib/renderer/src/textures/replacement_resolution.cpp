/*
 * Decides which image file of a pack stands in for each texture hash its database lists, and with
 * which load operation and shift. An entry with a path is tried against the file system with the
 * known extensions; an entry without one is looked up in an index of the pack's image names, built
 * once per call. Both routes end in addResolvedPath, which keeps the first answer for a hash and
 * fills the caller's resolved map and preload set. Paths reach it with '/' between names, the form
 * the database's wildcard filters expect.
 */
#include "textures/replacement_resolution.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "textures/file_system_directory.h"
#include "textures/tmem_hasher.h"

namespace Glint {

namespace {

std::string forwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// The suffix must already be lower case, since only the text's tail is folded before the
// comparison.
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && lowerCase(text.substr(text.size() - suffix.size())) == suffix;
}

bool isImageFile(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string extension = lowerCase(name.substr(dot));
    return std::find(kReplacementImageExtensions.begin(), kReplacementImageExtensions.end(), extension) !=
           kReplacementImageExtensions.end();
}

// The glint key is the name before its first '.'; the rice key sits between
// the first '#' and the last '_'. Empty when the name has no key.
std::string automaticKey(const std::string& name, ReplacementAutoPath autoPath) {
    if (autoPath == ReplacementAutoPath::Rice) {
        const size_t hash = name.find('#');
        const size_t underscore = name.rfind('_');
        // A '_' ahead of the '#' leaves no key between them, and the length below would wrap
        // around: in "a_b#c" the '#' is at 3 and the '_' at 1. A name such as
        // "GAME#1A2B#0#2_all.png" gives "1a2b#0#2".
        if (hash == std::string::npos || underscore == std::string::npos || hash >= underscore) {
            return {};
        }
        return lowerCase(name.substr(hash + 1, underscore - hash - 1));
    }
    const size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : lowerCase(name.substr(0, dot));
}

// Key -> relative path of every image file, a later file of a key winning.
std::unordered_map<std::string, std::string> automaticNames(FileSystem& fileSystem, ReplacementAutoPath autoPath) {
    std::unordered_map<std::string, std::string> names;
    for (FileSystemIterator file = fileSystem.begin(), end = fileSystem.end(); !(file == end); ++file) {
        const std::string path = forwardSlashes(*file);
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!isImageFile(name) || leavesPack(path)) {
            continue;
        }
        const std::string key = automaticKey(name, autoPath);
        // Keeping the empty key out means an entry without hash text finds no file instead of an
        // unrelated one.
        if (!key.empty()) {
            names[key] = path;
        }
    }
    return names;
}

} // namespace

ReplacementResolver::ReplacementResolver(const ReplacementDatabase& database, uint32_t packIndex,
                                         ReplacementResolvedMap& resolved, ReplacementPreloadSet& preload)
    : database(database), packIndex(packIndex), resolved(resolved), preload(preload) {}

void ReplacementResolver::resolvePaths(const ReplacementDatabase& database, FileSystem& fileSystem, uint32_t packIndex,
                                       ReplacementResolvedMap& resolved, ReplacementPreloadSet& preload) {
    // Hashes of a newer version than this renderer computes would match nothing.
    if (database.config.hashVersion > kTextureHashVersion) {
        return;
    }
    ReplacementResolver resolver(database, packIndex, resolved, preload);
    const ReplacementAutoPath autoPath = database.config.autoPath;
    const std::unordered_map<std::string, std::string> names = automaticNames(fileSystem, autoPath);
    for (const ReplacementTexture& texture : database.textures) {
        if (!texture.path.empty()) {
            resolver.resolveEntryPath(fileSystem, texture);
            continue;
        }
        const std::string& key = autoPath == ReplacementAutoPath::Rice ? texture.hashes.rice : texture.hashes.glint;
        const auto found = names.find(key);
        if (found != names.end()) {
            // The rice text only finds the file; the result is stored under the glint value in
            // either mode, since that is the hash the map is keyed by.
            resolver.addResolvedPath(texture.hashes.glintValue(), found->second, texture.operation, texture.shift);
        }
    }
}

// ".dds" first, then ".png"; the file system's canonical form is what the
// map keeps, and it must stay inside the pack as well.
void ReplacementResolver::resolveEntryPath(FileSystem& fileSystem, const ReplacementTexture& texture) {
    // An extension written in the entry is dropped, so "wood.png" tries "wood.dds" before
    // "wood.png", and a pack can gain DDS files without a change to its database.
    const std::string stem = stripKnownExtension(forwardSlashes(texture.path));
    for (const char* extension : kReplacementImageExtensions) {
        const std::string candidate = stem + extension;
        if (leavesPack(candidate)) {
            return;
        }
        const std::string canonical = forwardSlashes(fileSystem.makeCanonical(candidate));
        if (!canonical.empty() && !leavesPack(canonical) && fileSystem.exists(canonical)) {
            addResolvedPath(texture.hashes.glintValue(), canonical, texture.operation, texture.shift);
            return;
        }
    }
}

void ReplacementResolver::addResolvedPath(uint64_t hash, const std::string& path, ReplacementOperation operation,
                                          ReplacementShift shift) {
    // The test comes before the preload insert, so a path that loses to an earlier one is not
    // preloaded on its account.
    if (resolved.contains(hash)) {
        return;
    }
    ReplacementResolvedPath entry;
    entry.fileSystemIndex = packIndex;
    entry.hash = hash;
    entry.relativePath = path;
    entry.resolvedOperation = database.resolveOperation(path, operation);
    // The declared value is kept beside the effective one so that resolveOperations can work the
    // answer out again when a default or a filter changes.
    entry.declaredOperation = operation;
    entry.resolvedShift = database.resolveShift(path, shift);
    entry.declaredShift = shift;
    if (entry.resolvedOperation == ReplacementOperation::Preload) {
        preload.insert(path);
    }
    resolved.emplace(hash, std::move(entry));
}

std::string ReplacementResolver::stripKnownExtension(const std::string& path) {
    // At most one extension goes: "a.png.dds" becomes "a.png".
    for (const char* extension : kReplacementImageExtensions) {
        if (endsWithNoCase(path, extension)) {
            return path.substr(0, path.size() - std::char_traits<char>::length(extension));
        }
    }
    return path;
}

std::string ReplacementResolver::hashToPath(uint64_t hash) {
    // Room for sixteen digits and the terminating zero; 0x1A2B becomes "0000000000001a2b".
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace Glint
