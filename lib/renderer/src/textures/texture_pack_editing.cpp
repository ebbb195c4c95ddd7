// Editing the one folder pack the inspector loaded: a file made the
// replacement of a hash, load operations and shifts changed, entries naming
// no file dropped, and the database saved back to "glint.json".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "textures/replacement_resolution.h"
#include "textures/texture_cache.h"
#include "workers/render_worker.h"

namespace Glint {

namespace {

// The host's reason on its own line; false for the caller to return.
bool reportFailure(const std::error_code& error) {
    std::fprintf(stderr, "%s\n", error.message().c_str());
    return false;
}

} // namespace

// Call it without mapMutex: the upload thread needs that mutex to publish a batch, and the upload
// queue shortens only on publishing, so a caller holding it would wait forever. The queue is seen
// empty at one moment; uploads may be queued again once uploadMutex is let go.
void TextureCache::waitForStreamWorkers() {
    waitForStreamIdle(false);
    std::unique_lock lock(uploadMutex);
    uploadFinishedCondition.wait(lock, [this] { return uploadQueue.empty(); });
}

bool TextureCache::replaceTexture(uint64_t hash, const std::string& relativePath, ReplacementShift shift) {
    waitForStreamWorkers();
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    // Editing works on pack 0 alone, so these checks also guard the [0] accesses below.
    // singleFolder is set by openPacks when exactly one pack was given and it is a directory.
    if (!replacements.singleFolder || replacements.resolvedMaps.empty() || replacements.waitingUpdates.empty()) {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readPackFile({0, relativePath, false}, bytes)) {
        return false;
    }
    std::string path = relativePath;
    // Resolved paths use forward slashes, so "ui\logo.png" becomes "ui/logo.png" before it is
    // compared with loaded ones.
    std::replace(path.begin(), path.end(), '\\', '/');
    Texture* loaded = replacements.findLoaded(0, path);
    std::unique_ptr<Texture> decoded;
    // An image that is already loaded is reused, and the file read above then only proves that it
    // can be read. Otherwise it is decoded here, before the database is touched, so a file that
    // cannot be decoded changes nothing.
    if (loaded == nullptr) {
        std::unique_ptr<strata::RenderBuffer> uploadBuffer;
        RenderWorker& loader = *loaderWorker;
        loader.commandList->begin();
        decoded = decodeTexture(loader.device, loader.commandList.get(), bytes.data(), bytes.size(), uploadBuffer,
                                nullptr, nullptr);
        loader.commandList->end();
        if (decoded == nullptr) {
            return false;
        }
        loader.execute();
        // The upload buffer is local to this block and the GPU copies out of it, so the copy has
        // to be finished before the block ends.
        loader.wait();
    }
    ReplacementTexture entry;
    // The database entry names the file without its known extension, while the resolved path below
    // keeps it, since that one is used to find and read the file.
    entry.path = ReplacementResolver::stripKnownExtension(path);
    entry.hashes.glint = ReplacementResolver::hashToPath(hash);
    entry.shift = shift;
    ReplacementDatabase& database = replacements.editableDatabase;
    database.addReplacement(entry);
    const ReplacementResolvedPath resolved = {0,
                                              hash,
                                              path,
                                              database.resolveOperation(path, ReplacementOperation::Auto),
                                              ReplacementOperation::Auto,
                                              database.resolveShift(path, shift),
                                              shift};
    // Later lookups of this hash, for example when its texture is uploaded again, find the new
    // file here.
    replacements.resolvedMaps[0][hash] = resolved;
    {
        std::lock_guard uploadLock(uploadMutex);
        if (loaded != nullptr) {
            // The upload thread finds the image with findLoaded and applies it to the slot
            // directly.
            pendingReplacementUpdates.push_back(resolved);
        } else {
            // A new image takes the way of a streamed one: takeWaitingUpdates adds it to the
            // loaded replacements and pulls the update stored under the same path into that batch.
            // The upload thread cannot get there before the update is stored, because that step
            // needs mapMutex, which is held here.
            streamResults.push_back({std::move(decoded), 0, path, false});
            replacements.waitingUpdates[0].emplace(path, resolved);
        }
    }
    uploadCondition.notify_all();
    return true;
}

// The caller holds mapMutex. The database entry is stored in any case; the resolved record and the
// slots follow only when the hash already resolves to a file in pack 0.
void TextureCache::addReplacement(uint64_t hash, const ReplacementTexture& texture) {
    ReplacementMap& replacements = map.replacementMap;
    replacements.editableDatabase.addReplacement(texture);
    if (replacements.resolvedMaps.empty()) {
        return;
    }
    const auto found = replacements.resolvedMaps[0].find(hash);
    if (found == replacements.resolvedMaps[0].end()) {
        return;
    }
    ReplacementResolvedPath& resolved = found->second;
    // Both forms are kept: the declared values are what the entry says, the resolved ones what the
    // database makes of them for this path, and the upload thread acts on the latter.
    resolved.declaredOperation = texture.operation;
    resolved.declaredShift = texture.shift;
    resolved.resolvedOperation =
        replacements.editableDatabase.resolveOperation(resolved.relativePath, texture.operation);
    resolved.resolvedShift = replacements.editableDatabase.resolveShift(resolved.relativePath, texture.shift);
    // The hash as filter queues updates just for textures whose hash in the pack's version
    // matches; updates already pending stay queued.
    reloadReplacementsLocked(false, hash);
}

void TextureCache::setReplacementOperation(uint64_t hash, ReplacementOperation operation) {
    std::lock_guard lock(mapMutex);
    if (!map.replacementMap.singleFolder) {
        return;
    }
    ReplacementTexture texture = map.replacementMap.editableDatabase.getReplacement(hash);
    // getReplacement hands back an entry with an empty hash when there is none, so an unknown hash
    // is ignored instead of gaining an entry without a file.
    if (!texture.hashes.glint.empty()) {
        texture.operation = operation;
        addReplacement(hash, texture);
    }
}

void TextureCache::setReplacementShift(uint64_t hash, ReplacementShift shift) {
    std::lock_guard lock(mapMutex);
    if (!map.replacementMap.singleFolder) {
        return;
    }
    ReplacementTexture texture = map.replacementMap.editableDatabase.getReplacement(hash);
    if (!texture.hashes.glint.empty()) {
        texture.shift = shift;
        addReplacement(hash, texture);
    }
}

void TextureCache::setReplacementDefaultOperation(ReplacementOperation operation) {
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    if (!replacements.singleFolder || replacements.resolvedMaps.empty()) {
        return;
    }
    replacements.editableDatabase.config.defaultOperation = operation;
    // The default can change the outcome for many entries at once, so the whole resolved map is
    // worked out again, and the filter 0 below queues each cached texture that has a replacement.
    replacements.editableDatabase.resolveOperations(replacements.resolvedMaps[0]);
    reloadReplacementsLocked(false, 0);
}

void TextureCache::setReplacementDefaultShift(ReplacementShift shift) {
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    if (!replacements.singleFolder || replacements.resolvedMaps.empty()) {
        return;
    }
    replacements.editableDatabase.config.defaultShift = shift;
    replacements.editableDatabase.resolveShifts(replacements.resolvedMaps[0]);
    reloadReplacementsLocked(false, 0);
}

void TextureCache::removeUnusedEntries() {
    std::lock_guard lock(mapMutex);
    ReplacementMap& replacements = map.replacementMap;
    if (!replacements.singleFolder || replacements.resolvedMaps.empty()) {
        return;
    }
    const ReplacementResolvedMap& resolved = replacements.resolvedMaps[0];
    std::vector<ReplacementTexture>& textures = replacements.editableDatabase.textures;
    // An entry with a path stays, even if that file is gone. One without a path goes when its hash
    // has no resolved record, or a record without a file.
    std::erase_if(textures, [&](const ReplacementTexture& texture) {
        if (!texture.path.empty()) {
            return false;
        }
        const auto found = resolved.find(texture.hashes.glintValue());
        return found == resolved.end() || found->second.relativePath.empty();
    });
    // The hash map is built from the list just shortened, so it has to be rebuilt before the next
    // lookup by hash.
    replacements.editableDatabase.buildHashMap();
}

// The new text is complete on disk before anything else moves, and the one it
// replaces is copied, not moved, to ".old": at every moment "glint.json" is a
// whole database, and a missing one is read from ".old".
bool TextureCache::saveReplacementDatabase() {
    std::lock_guard lock(mapMutex);
    const ReplacementMap& replacements = map.replacementMap;
    if (!replacements.singleFolder || replacements.packs.empty()) {
        return false;
    }
    const std::filesystem::path folder = replacements.packs[0].path;
    const std::filesystem::path target = folder / kReplacementDatabaseFile;
    std::filesystem::path fresh = target, old = target;
    fresh += ".new";
    old += ".old";
    {
        std::ofstream stream(fresh, std::ios::binary | std::ios::trunc);
        bool written = writeReplacementDatabase(stream, replacements.editableDatabase);
        // Closing flushes the last buffered bytes, so a full disk shows up in the check below and
        // not unnoticed in the destructor.
        stream.close();
        if (!written || !stream) {
            // A failed removal does no harm to the result: the save has failed already, and the
            // next one truncates the leftover.
            std::error_code ignored;
            std::filesystem::remove(fresh, ignored);
            return false;
        }
    }
    std::error_code error;
    // The link itself is examined, not what it points to, so a missing target or a symbolic link
    // gets no ".old" copy.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(target))) {
        // A link planted at ".old" is replaced, not written through.
        std::filesystem::remove(old, error);
        // This call sets the error anew, so a failed removal above, such as of a file that is not
        // there, does not count by itself. If the copy fails, the save stops with "glint.json"
        // untouched.
        std::filesystem::copy_file(target, old, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            return reportFailure(error);
        }
    }
    // The rename puts the finished file in place in one step; when it fails, the former database
    // is still there under its name.
    std::filesystem::rename(fresh, target, error);
    return error ? reportFailure(error) : true;
}

} // namespace Glint
