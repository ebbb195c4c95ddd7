/*
 * Keeps the slots of cached textures and the reference and memory books of the replacement images
 * shown in their place. A texture gets its slot in add; replace attaches an image to that slot,
 * use answers lookups and moves the slot to the front of the use list, and getEvictionCandidates
 * removes slots starting from the back. ReplacementMap owns the images while slots hold bare
 * pointers, and a counted reference keeps an unpinned image from being unloaded by
 * enforceMemoryBudget. Eviction, the budget and clear do not destroy textures but move them into
 * deferred lists, since their pointers may still be in use.
 */
#include "textures/texture_map.h"

#include <algorithm>
// The streaming state on the stack, not allocated.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Glint {

uint64_t ReplacementMap::loadedKey(uint32_t packIndex, const std::string& relativePath) {
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    // Writing the bytes out one by one makes the key independent of the machine's byte order. The
    // fixed four-byte prefix also keeps the index and the path from running into each other.
    const uint8_t index[4] = {uint8_t(packIndex), uint8_t(packIndex >> 8), uint8_t(packIndex >> 16),
                              uint8_t(packIndex >> 24)};
    XXH3_64bits_update(&state, index, sizeof(index));
    XXH3_64bits_update(&state, relativePath.data(), relativePath.size());
    return XXH3_64bits_digest(&state);
}

void ReplacementMap::addLoadedTexture(std::unique_ptr<Texture> texture, uint32_t packIndex,
                                      const std::string& relativePath, bool unpinned) {
    // Finds the entry or creates an empty one. The old texture must be unhooked before the
    // assignment below destroys it, because the index and the unreferenced list know it by its
    // address.
    LoadedTexture& entry = loadedTextures[loadedKey(packIndex, relativePath)];
    if (entry.texture != nullptr) {
        // The entry is reused: its old texture leaves every list first.
        if (const auto indexed = textureIndex.find(entry.texture.get()); indexed != textureIndex.end()) {
            if (entry.references == 0) {
                unreferenced.erase(entry.unreferencedPosition);
            }
            textureIndex.erase(indexed);
        }
    }
    entry.packIndex = packIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    entry.references = 0;
    Texture* loaded = entry.texture.get();
    // Only unpinned textures enter the list, the index and cachedMemory. A pinned one is in none
    // of them, so the budget cannot pick it and reference calls pass it by.
    if (unpinned) {
        unreferenced.push_front(loaded);
        entry.unreferencedPosition = unreferenced.begin();
        // The pointer to the entry stays valid when loadedTextures grows, since std::unordered_map
        // does not move its elements on a rehash; only erasing the entry ends it.
        textureIndex[loaded] = &entry;
        cachedMemory += loaded->memory;
    }
}

Texture* ReplacementMap::findLoaded(uint32_t packIndex, const std::string& relativePath) const {
    const auto found = loadedTextures.find(loadedKey(packIndex, relativePath));
    return found != loadedTextures.end() ? found->second.texture.get() : nullptr;
}

// Pinned textures are not in the index and take no count.
void ReplacementMap::addReference(Texture* texture) {
    const auto found = textureIndex.find(texture);
    if (found == textureIndex.end()) {
        return;
    }
    LoadedTexture& entry = *found->second;
    // An indexed texture is in the unreferenced list exactly while its count is 0. Only the first
    // reference takes it out and adds its memory to usedMemory; a second one just raises the
    // count.
    if (entry.references == 0) {
        unreferenced.erase(entry.unreferencedPosition);
        usedMemory += texture->memory;
    }
    entry.references++;
}

void ReplacementMap::releaseReference(Texture* texture) {
    const auto found = textureIndex.find(texture);
    // The test for 0 keeps the unsigned count from wrapping on a release without a matching
    // reference.
    if (found == textureIndex.end() || found->second->references == 0) {
        return;
    }
    LoadedTexture& entry = *found->second;
    if (--entry.references == 0) {
        // Released textures go to the front and the budget takes from the back, so the one idle
        // longest is unloaded first.
        unreferenced.push_front(texture);
        entry.unreferencedPosition = unreferenced.begin();
        usedMemory -= std::min(usedMemory, texture->memory);
    }
}

void ReplacementMap::enforceMemoryBudget(TextureList& deferred) {
    // Referenced textures are not in the list, so cachedMemory can stay above the budget once the
    // list is empty. With a budget of 100, 130 cached and idle textures of 20 and 25 at the back,
    // both go: 110 is still too much, 85 fits.
    while (cachedMemory > memoryBudget && !unreferenced.empty()) {
        Texture* texture = unreferenced.back();
        unreferenced.pop_back();
        const auto indexed = textureIndex.find(texture);
        LoadedTexture& entry = *indexed->second;
        // The path is taken out of the pack's requested set together with its texture, so the set
        // does not name an image that was unloaded.
        if (entry.packIndex < requestedPaths.size()) {
            requestedPaths[entry.packIndex].erase(entry.relativePath);
        }
        cachedMemory -= std::min(cachedMemory, texture->memory);
        // Only ownership moves here, so the address stays valid as the key of the index. The entry
        // itself is erased last because its pack and path are still needed for loadedKey.
        deferred.push_back(std::move(entry.texture));
        textureIndex.erase(indexed);
        loadedTextures.erase(loadedKey(entry.packIndex, entry.relativePath));
    }
}

// Unloaded packs leave their resolved maps until the next load; with no
// hash version in use they replace nothing.
bool ReplacementMap::hasReplacement(uint64_t hash) const {
    if (hashVersionsInUse.empty()) {
        return false;
    }
    for (auto pack = resolvedMaps.rbegin(); pack != resolvedMaps.rend(); ++pack) {
        if (pack->contains(hash)) {
            return true;
        }
    }
    return false;
}

// Slots of a TextureMap may still point at these textures afterwards, so their pointers have to be
// dropped before the caller destroys what is in deferred.
void ReplacementMap::clear(TextureList& deferred) {
    for (auto& [key, entry] : loadedTextures) {
        deferred.push_back(std::move(entry.texture));
    }
    for (auto& [path, lowMip] : lowMipTextures) {
        deferred.push_back(std::move(lowMip.texture));
    }
    loadedTextures.clear();
    textureIndex.clear();
    unreferenced.clear();
    lowMipTextures.clear();
    requestedPaths.clear();
    waitingUpdates.clear();
    packs.clear();
    hashVersionsInUse.clear();
    singleFolder = false;
    usedMemory = 0;
    cachedMemory = 0;
    generation++;
}

// Slot numbers index all the per-slot vectors alike, so a new slot must grow every one of them. A
// freed slot is returned as it was left, and add fills it in; its version is not reset, so it
// keeps rising across reuse.
uint32_t TextureMap::takeSlot() {
    if (!tables.freeIndices.empty()) {
        const uint32_t slot = tables.freeIndices.back();
        tables.freeIndices.pop_back();
        return slot;
    }
    const uint32_t slot = uint32_t(textures.size());
    textures.emplace_back();
    sizes.push_back({0.0f, 0.0f, 0.0f});
    replacements.push_back(nullptr);
    replacementSizes.push_back({0.0f, 0.0f, 0.0f});
    shiftHalf.push_back(false);
    holdsReference.push_back(false);
    scales.push_back({1.0f, 1.0f});
    hashes.push_back(0);
    creationFrames.push_back(0);
    // The list's end marks a slot without a place in the use list; for std::list it stays valid
    // through inserts and erases.
    usePositions.push_back(useList.end());
    tables.versions.push_back(0);
    tables.textures.emplace_back();
    return slot;
}

void TextureMap::add(uint64_t hash, uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    const uint32_t slot = takeSlot();
    // If the hash was already held, its former slot can no longer be looked up but stays in the
    // use list until eviction removes it.
    hashIndex[hash] = slot;
    // The raw pointers and the sizes must be read before the texture is moved into its slot below.
    tables.textures[slot] = {texture->texture.get(), texture->tmem.get(), nullptr};
    sizes[slot] = {float(texture->width), float(texture->height), 1.0f};
    textures[slot] = std::move(texture);
    replacements[slot] = nullptr;
    shiftHalf[slot] = false;
    holdsReference[slot] = false;
    scales[slot] = {1.0f, 1.0f};
    hashes[slot] = hash;
    tables.versions[slot]++;
    creationFrames[slot] = creationFrame;
    tables.setVersion++;
    useList.push_front({slot, creationFrame});
    usePositions[slot] = useList.begin();
}

void TextureMap::replace(uint64_t hash, Texture* replacement, bool half, bool takeReference) {
    const auto found = hashIndex.find(hash);
    if (found == hashIndex.end()) {
        return;
    }
    const uint32_t slot = found->second;
    // Showing the same image again only updates the half shift: no second reference is taken and
    // no version rises.
    if (replacements[slot] == replacement) {
        shiftHalf[slot] = half;
        return;
    }
    if (replacements[slot] != nullptr && holdsReference[slot]) {
        replacementMap.releaseReference(replacements[slot]);
    }
    replacements[slot] = replacement;
    shiftHalf[slot] = half;
    holdsReference[slot] = takeReference;
    const Texture& own = *textures[slot];
    // Scale is replacement size over own size: a 256 x 128 image for a 32 x 32 texture gives 8 and
    // 4.
    scales[slot] = {float(replacement->width) / float(own.width), float(replacement->height) / float(own.height)};
    replacementSizes[slot] = {float(replacement->width), float(replacement->height), float(replacement->mipmaps)};
    tables.textures[slot].replacement = replacement->texture.get();
    tables.versions[slot]++;
    tables.setVersion++;
    if (takeReference) {
        replacementMap.addReference(replacement);
    }
}

bool TextureMap::use(uint64_t hash, uint64_t frame, TextureLookup& lookup) {
    lookup.scale[0] = lookup.scale[1] = 1.0f;
    lookup.hasMipmaps = false;
    lookup.shiftHalf = false;
    const auto found = hashIndex.find(hash);
    if (found == hashIndex.end()) {
        lookup.slot = 0;
        return false;
    }
    const uint32_t slot = found->second;
    lookup.slot = slot;
    // A relaxed load is enough because the flag stands alone and no other data is published
    // through it.
    const bool replaced = replacementsEnabled.load(std::memory_order_relaxed) && replacements[slot] != nullptr;
    lookup.hasReplacement = replaced;
    const std::array<float, 3>& size = replaced ? replacementSizes[slot] : sizes[slot];
    std::copy(size.begin(), size.end(), lookup.size);
    if (replaced) {
        lookup.scale[0] = scales[slot][0];
        lookup.scale[1] = scales[slot][1];
        // A single mip level does not count as having mipmaps.
        lookup.hasMipmaps = replacementSizes[slot][2] >= 2.0f;
        lookup.shiftHalf = shiftHalf[slot];
    }
    // Moved, not reallocated: a lookup allocates nothing.
    if (usePositions[slot] != useList.end()) {
        // splice relinks the node without invalidating its iterator, so usePositions[slot] needs
        // no update.
        useList.splice(useList.begin(), useList, usePositions[slot]);
        usePositions[slot]->lastUse = frame;
    } else {
        useList.push_front({slot, frame});
        usePositions[slot] = useList.begin();
    }
    return true;
}

// The caller has already erased the slot's node from the use list. The hash is read before it is
// zeroed, and the replacement's reference is given back so that the budget can unload the image.
void TextureMap::removeSlot(uint32_t slot, std::vector<uint64_t>& removed) {
    deferredDeletion.push_back(std::move(textures[slot]));
    tables.textures[slot] = {};
    scales[slot] = {1.0f, 1.0f};
    const uint64_t hash = hashes[slot];
    hashes[slot] = 0;
    creationFrames[slot] = 0;
    tables.freeIndices.push_back(slot);
    usePositions[slot] = useList.end();
    // A later add of the same hash took the index entry over: it stays.
    if (const auto found = hashIndex.find(hash); found != hashIndex.end() && found->second == slot) {
        hashIndex.erase(found);
    }
    removed.push_back(hash);
    if (replacements[slot] != nullptr && holdsReference[slot]) {
        replacementMap.releaseReference(replacements[slot]);
    }
    replacements[slot] = nullptr;
    shiftHalf[slot] = false;
    holdsReference[slot] = false;
}

bool TextureMap::getEvictionCandidates(uint64_t frame, std::vector<uint64_t>& removed) {
    removed.clear();
    auto element = useList.end();
    while (element != useList.begin()) {
        --element;
        // Copied because the erase below destroys the node.
        const UseEntry entry = *element;
        const uint64_t age = entry.lastUse - creationFrames[entry.slot];
        // The longer a texture was in use, the longer it may idle. Created at frame 100 and last
        // used at 110, it has a limit of 10 and goes at frame 120; one used only in its creation
        // frame goes after 8 frames, and one used over 1000 frames after 128.
        const uint64_t limit = std::clamp<uint64_t>(age, 8, 128);
        if (frame - entry.lastUse < limit) {
            // The list is ordered by last use, so everything further ahead was used in this frame
            // too. A slot that is merely within its limit does not end the walk, since a more
            // recently used one can have a shorter limit.
            if (frame == entry.lastUse) {
                break;
            }
            continue;
        }
        element = useList.erase(element);
        removeSlot(entry.slot, removed);
    }
    return !removed.empty();
}

void TextureMap::decrementLock() {
    // Calls must pair with incrementLock. Textures evicted while the counter is 0 wait for the end
    // of the next bracket.
    if (--lockCounter == 0) {
        deferredDeletion.clear();
    }
}

void TextureMap::clearReplacements() {
    for (uint32_t slot = 0; slot < slotCount(); slot++) {
        if (replacements[slot] == nullptr) {
            continue;
        }
        replacements[slot] = nullptr;
        shiftHalf[slot] = false;
        // The reference is dropped without releaseReference, so the counts in ReplacementMap stay
        // raised unless its clear empties those books as well.
        holdsReference[slot] = false;
        scales[slot] = {1.0f, 1.0f};
        tables.textures[slot].replacement = nullptr;
        tables.versions[slot]++;
    }
    tables.setVersion++;
}

void TextureMap::setReplacementsEnabled(bool enabled) {
    // The flag is kept twice: the atomic serves use, the copy travels with the tables.
    // Replacements stay attached to their slots, so switching back on needs no reload.
    replacementsEnabled.store(enabled);
    tables.useReplacements = enabled;
}

} // namespace Glint
