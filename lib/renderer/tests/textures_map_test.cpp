// The texture map without a device: eviction ages, the walk's end, slot
// reuse, deferred destruction and the replacement books.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "textures/texture_map.h"

namespace Glint::test {
namespace {

// A texture with its measures only and no device image behind it. `memory` matters just to the
// tests that look at the replacement memory counts.
std::unique_ptr<Texture> textureOf(uint32_t width, uint32_t height, uint64_t memory = 0) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    texture->memory = memory;
    return texture;
}

// Collects the hashes that leave at `frame` and checks that the return value agrees with the list.
// The call really removes them, so the tests ask about the earlier frame first.
std::vector<uint64_t> evicted(TextureMap& map, uint64_t frame) {
    std::vector<uint64_t> hashes;
    const bool any = map.getEvictionCandidates(frame, hashes);
    EXPECT_EQ(any, !hashes.empty());
    return hashes;
}

// The limit is the time between creation and last use, held between 8 and 128 frames. A texture
// leaves once it has been idle for that many frames.
TEST(TextureMapTest, TexturesLeaveAfterTheirAgeClampedToEightToOneHundredTwentyEightFrames) {
    struct Case {
        uint64_t created, lastUsed, keptAt, removedAt;
    };
    // Third case: created at 50 and used at 60 gives a limit of 10, so it stays at 69 (idle for 9)
    // and leaves at 70. In the second case 500 is cut to 128, and 500 + 128 = 628.
    const Case cases[] = {
        {100, 103, 110, 111}, // age 3: limit 8
        {0, 500, 627, 628},   // age 500: limit 128
        {50, 60, 69, 70},     // age 10: its own
        {7, 7, 14, 15},       // never used again: limit 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "created " << c.created << " last used " << c.lastUsed);
        TextureMap map;
        map.add(0xA1, c.created, textureOf(8, 8));
        TextureLookup lookup;
        ASSERT_TRUE(map.use(0xA1, c.lastUsed, lookup));
        EXPECT_TRUE(evicted(map, c.keptAt).empty());
        EXPECT_EQ(evicted(map, c.removedAt), std::vector<uint64_t>{0xA1});
        EXPECT_FALSE(map.use(0xA1, c.removedAt, lookup));
        // An evicted hash is reported once and not again in later frames.
        EXPECT_TRUE(evicted(map, c.removedAt + 200).empty());
    }
}

// The walk starts at the least recently used texture and ends at the first one used in the current
// frame, even if a texture due to leave lies behind it.
TEST(TextureMapTest, TheWalkStopsAtATextureUsedThisFrame) {
    TextureMap map;
    map.add(0xA, 0, textureOf(8, 8));
    map.add(0xB, 20, textureOf(8, 8));
    TextureLookup lookup;
    // A moves in front of B with an old frame: the walk ends at B first.
    ASSERT_TRUE(map.use(0xA, 5, lookup));
    // A was last used at frame 5 and its limit is 8, so it is overdue after 15 idle frames. B,
    // added at frame 20, still hides it.
    EXPECT_TRUE(evicted(map, 20).empty());
    // One frame later B no longer ends the walk; it stays for its own limit, and A is reached.
    EXPECT_EQ(evicted(map, 21), std::vector<uint64_t>{0xA});
}

TEST(TextureMapTest, FreedSlotsAreReusedLastFreedFirstAndKeepTheirVersions) {
    TextureMap map;
    map.add(0x1, 0, textureOf(8, 8));
    map.add(0x2, 1, textureOf(8, 8));
    map.add(0x3, 100, textureOf(8, 8));
    // Least recently used first: slot 0, then slot 1.
    EXPECT_EQ(evicted(map, 100), (std::vector<uint64_t>{0x1, 0x2}));
    // Freed slots are pushed in eviction order and taken from the back, so the next texture gets
    // slot 1 and the one after it slot 0.
    EXPECT_EQ(map.tables.freeIndices, (std::vector<uint32_t>{0, 1}));
    map.add(0x4, 100, textureOf(16, 4));
    TextureLookup lookup;
    ASSERT_TRUE(map.use(0x4, 100, lookup));
    EXPECT_EQ(lookup.slot, 1u);
    // The slot's version runs on from its previous texture instead of starting over, which lets a
    // change of content be noticed although the slot number is the same.
    EXPECT_EQ(map.tables.versions[1], 2u);
    EXPECT_EQ(lookup.size[0], 16.0f);
    EXPECT_EQ(lookup.size[1], 4.0f);
    map.add(0x5, 100, textureOf(8, 8));
    ASSERT_TRUE(map.use(0x5, 100, lookup));
    EXPECT_EQ(lookup.slot, 0u);
    // Five textures were added, but the table grew to three slots.
    EXPECT_EQ(map.slotCount(), 3u);
}

// The second add gives the hash a new slot while the old texture still waits in slot 0. Evicting
// the old one must not erase the hash, which by then points to slot 1.
TEST(TextureMapTest, AHashAddedAgainKeepsItsNewSlotWhenTheOldOneIsEvicted) {
    TextureMap map;
    map.add(0xD, 0, textureOf(8, 8));
    map.add(0xD, 20, textureOf(8, 8));
    EXPECT_EQ(evicted(map, 20), std::vector<uint64_t>{0xD});
    TextureLookup lookup;
    ASSERT_TRUE(map.use(0xD, 21, lookup));
    EXPECT_EQ(lookup.slot, 1u);
}

// Locks nest. While the counter is above zero an evicted texture leaves the map but is kept in
// deferredDeletion, and only the last decrement destroys it.
TEST(TextureMapTest, DeferredTexturesAreDestroyedWhenTheLockCounterReturnsToZero) {
    TextureMap map;
    map.add(0x1, 0, textureOf(8, 8));
    map.incrementLock();
    map.incrementLock();
    EXPECT_EQ(evicted(map, 50).size(), 1u);
    map.decrementLock();
    EXPECT_EQ(map.deferredDeletion.size(), 1u);
    map.decrementLock();
    EXPECT_TRUE(map.deferredDeletion.empty());
}

TEST(TextureMapTest, AnAbsentHashLooksUpAsSlotZero) {
    TextureMap map;
    map.add(0x1, 0, textureOf(8, 8));
    map.add(0x2, 0, textureOf(8, 8));
    TextureLookup lookup;
    // A leftover value, to show that a failed lookup writes the slot. Slot 0 belongs to a real
    // texture here, so the return value and not the slot tells whether the hash was found.
    lookup.slot = 7;
    EXPECT_FALSE(map.use(0x3, 1, lookup));
    EXPECT_EQ(lookup.slot, 0u);
    TextureMap empty;
    EXPECT_TRUE(evicted(empty, 10).empty());
}

TEST(TextureMapTest, ReplacementsScaleTheLookupUnlessSwitchedOff) {
    TextureMap map;
    map.add(0x1, 0, textureOf(32, 16));
    auto replacement = textureOf(128, 32, 4096);
    replacement->mipmaps = 3;
    // The map of replacements takes ownership, so the test fetches the plain pointer again by
    // folder index and path.
    map.replacementMap.addLoadedTexture(std::move(replacement), 0, "a.png", true);
    Texture* loaded = map.replacementMap.findLoaded(0, "a.png");
    ASSERT_NE(loaded, nullptr);
    // Gives the texture a reference to the replacement: its 4096 bytes now count as used and it
    // leaves the unreferenced list.
    map.replace(0x1, loaded, true, true);
    EXPECT_EQ(map.replacementMap.usedMemory, 4096u);
    EXPECT_TRUE(map.replacementMap.unreferenced.empty());
    TextureLookup lookup;
    ASSERT_TRUE(map.use(0x1, 1, lookup));
    EXPECT_TRUE(lookup.hasReplacement);
    EXPECT_TRUE(lookup.hasMipmaps);
    EXPECT_TRUE(lookup.shiftHalf);
    // Replacement size over original size: 128 / 32 = 4 across and 32 / 16 = 2 down.
    EXPECT_EQ(lookup.scale[0], 4.0f);
    EXPECT_EQ(lookup.scale[1], 2.0f);
    EXPECT_EQ(lookup.size[0], 128.0f);
    // The same replacement again changes the shift only.
    const uint32_t version = map.tables.versions[0];
    map.replace(0x1, loaded, false, true);
    EXPECT_EQ(map.tables.versions[0], version);
    ASSERT_TRUE(map.use(0x1, 2, lookup));
    EXPECT_FALSE(lookup.shiftHalf);

    // Switching off hides replacements from lookups but does not release them; the reference lasts
    // until the eviction below.
    map.setReplacementsEnabled(false);
    ASSERT_TRUE(map.use(0x1, 3, lookup));
    EXPECT_FALSE(lookup.hasReplacement);
    EXPECT_EQ(lookup.size[0], 32.0f);
    EXPECT_EQ(lookup.scale[0], 1.0f);
    EXPECT_FALSE(map.tables.useReplacements);

    // Eviction gives the reference back.
    EXPECT_EQ(evicted(map, 200), std::vector<uint64_t>{0x1});
    // The replacement is no longer used but stays loaded, on the unreferenced list, where the
    // memory budget may unload it.
    EXPECT_EQ(map.replacementMap.usedMemory, 0u);
    EXPECT_EQ(map.replacementMap.unreferenced.size(), 1u);
}

TEST(TextureMapTest, TheBudgetUnloadsUnreferencedTexturesOnly) {
    ReplacementMap books;
    books.requestedPaths.resize(1);
    books.requestedPaths[0] = {"a.png", "b.png", "p.png"};
    books.addLoadedTexture(textureOf(4, 4, 100), 0, "a.png", true);
    books.addLoadedTexture(textureOf(4, 4, 200), 0, "b.png", true);
    auto pinned = textureOf(4, 4, 300);
    // Added with false, so it is not on the unreferenced list and the budget cannot unload it. The
    // test enters its 300 bytes in both counters itself.
    books.addLoadedTexture(std::move(pinned), 0, "p.png", false);
    books.usedMemory += 300;
    books.cachedMemory += 300;
    TextureList deferred;
    // A budget of zero asks for everything to go, so whatever remains was protected and not merely
    // within the limit.
    books.memoryBudget = 0;
    books.enforceMemoryBudget(deferred);
    // Unloaded textures are handed to the caller's list instead of being destroyed on the spot.
    // Their paths leave the requested set too, while p.png keeps its path and its 300 bytes.
    EXPECT_EQ(deferred.size(), 2u);
    EXPECT_EQ(books.cachedMemory, 300u);
    EXPECT_EQ(books.requestedPaths[0], std::unordered_set<std::string>{"p.png"});
    EXPECT_NE(books.findLoaded(0, "p.png"), nullptr);
    EXPECT_EQ(books.findLoaded(0, "a.png"), nullptr);
}

} // namespace
} // namespace Glint::test
