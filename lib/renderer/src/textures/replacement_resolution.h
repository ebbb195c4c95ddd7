// Which file of a pack replaces each texture its database lists, with the
// entry's effective load operation and shift. Files no entry reaches are
// never used: a pack replaces only what its database names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "textures/file_system.h"
#include "textures/replacement_database.h"

namespace Glint {

inline constexpr const char* kReplacementDatabaseFile = "glint.json";
inline constexpr const char* kLowMipCacheFile = "glint-low-mip-cache.bin";
inline constexpr const char* kPackArchiveExtension = ".glz";
// Tried in this order for an entry's path.
inline constexpr std::array<const char*, 2> kReplacementImageExtensions = {".dds", ".png"};

class ReplacementResolver {
public:
    ReplacementResolver(const ReplacementDatabase& database, uint32_t packIndex, ReplacementResolvedMap& resolved,
                        ReplacementPreloadSet& preload);

    // Fills the pack's resolved map and preload set; a pack whose hash
    // version is newer than 5 resolves nothing. Entry paths that are
    // absolute, carry a drive or climb out of the pack resolve to nothing.
    static void resolvePaths(const ReplacementDatabase& database, FileSystem& fileSystem, uint32_t packIndex,
                             ReplacementResolvedMap& resolved, ReplacementPreloadSet& preload);
    // The first path resolved for a hash wins.
    void addResolvedPath(uint64_t hash, const std::string& path, ReplacementOperation operation,
                         ReplacementShift shift);

    // Without a final ".dds" or ".png" in any case.
    static std::string stripKnownExtension(const std::string& path);
    // 16 lower-case hexadecimal digits, the text a hash is written as.
    static std::string hashToPath(uint64_t hash);

private:
    void resolveEntryPath(FileSystem& fileSystem, const ReplacementTexture& texture);

    const ReplacementDatabase& database;
    uint32_t packIndex;
    ReplacementResolvedMap& resolved;
    ReplacementPreloadSet& preload;
};

} // namespace Glint
