// The framebuffer manager: the size rules of get, the overlap and recency
// searches, RDRAM hashing and capture, and the discard threshold of the
// RDRAM upload on the test device.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framebuffers/framebuffer_manager.h"
#include "framebuffers_framebuffer_fixture.h"

namespace Glint::test {
namespace {

// Each step of a case asks for this one start address, so repeated calls meet the same record and
// the case can watch it change.
constexpr uint32_t kAddress = 0x10000;

// One get call; reset runs resetTracking before it.
struct GetStep {
    uint32_t width;
    // The expected ends use width << siz >> 1 bytes per row: 320 at siz 2 gives 640, 320 at siz 3
    // gives 1280, and 33 at siz 0 gives 16, dropping the odd half byte.
    uint8_t siz;
    uint32_t height;
    bool reset = false;
};

// The fields from height on are what the record must hold after the last step; the steps before it
// are not checked by themselves.
struct GetCase {
    const char* name;
    std::vector<GetStep> steps;
    uint32_t height;
    uint32_t maxHeight;
    uint32_t addressEnd;
    // A new record counts as changed. When only siz differs this stays false although the record
    // restarts, so it cannot serve as the sign of a restart on its own.
    bool widthChanged;
};

TEST(FramebufferManagerGet, SizeRules) {
    const GetCase cases[] = {
        {"new record", {{320, 2, 240}}, 240, 240, kAddress + 640 * 240, true},
        {"same size grows only", {{320, 2, 100}, {320, 2, 80}}, 100, 100, kAddress + 640 * 100, false},
        {"width change restarts", {{320, 2, 100}, {320, 2, 80}, {256, 2, 60}}, 60, 60, kAddress + 512 * 60, true},
        {"siz change restarts", {{320, 2, 100}, {320, 3, 50}}, 50, 50, kAddress + 1280 * 50, false},
        {"shrinks after reset", {{320, 2, 240}, {320, 2, 120, true}}, 120, 120, kAddress + 640 * 120, false},
        {"4-bit rows are half bytes", {{33, 0, 2}}, 2, 2, kAddress + 16 * 2, true},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(c.name);
        FramebufferManager manager;
        Framebuffer* fb = nullptr;
        for (const GetStep& step : c.steps) {
            if (step.reset) {
                manager.resetTracking();
            }
            if (fb != nullptr) {
                // Plants a non-zero marker before each repeated call, so the final check can tell
                // whether the last get cleared loadedHeight or left it alone.
                fb->loadedHeight = 7;
            }
            fb = &manager.get(kAddress, step.siz, step.width, step.height);
        }
        EXPECT_EQ(manager.size(), 1u);
        EXPECT_EQ(fb->addressStart, kAddress);
        EXPECT_EQ(fb->height, c.height);
        EXPECT_EQ(fb->maxHeight, c.maxHeight);
        EXPECT_EQ(fb->addressEnd, c.addressEnd);
        EXPECT_EQ(fb->widthChanged, c.widthChanged);
        // The || binds tighter than ?:, so 0 is expected after a restart and for a single step,
        // where the marker was never planted. The case that shrinks after a reset still expects 7:
        // a lower height alone does not clear it.
        EXPECT_EQ(fb->loadedHeight, fb->widthChanged || fb->sizChanged || c.steps.size() == 1 ? 0u : 7u);
    }
}

TEST(FramebufferManagerSearch, OverlapsRecencyAndDiscard) {
    FramebufferManager manager;
    Framebuffer& a = manager.get(0x1000, 2, 16, 16); // [0x1000, 0x1200)
    Framebuffer& b = manager.get(0x1100, 2, 16, 16); // [0x1100, 0x1300)
    Framebuffer& c = manager.get(0x4000, 2, 16, 16);

    // find matches start addresses only: 0x1102 lies inside both a and b and still finds nothing.
    EXPECT_EQ(manager.find(0x1100), &b);
    EXPECT_EQ(manager.find(0x1102), nullptr);

    EXPECT_EQ(manager.nextWriteTimestamp(), 1u);
    EXPECT_EQ(manager.nextWriteTimestamp(), 2u);
    EXPECT_EQ(manager.nextWriteTimestamp(), 3u);

    // Both a and b contain 0x1180 to 0x1190, so the timestamp decides and a wins with 2 against 1.
    // From 0x1200, the exclusive end of a, only b is left and wins although it is older.
    a.lastWriteTimestamp = 2;
    b.lastWriteTimestamp = 1;
    EXPECT_EQ(manager.findMostRecentContaining(0x1180, 0x1190), &a);
    EXPECT_EQ(manager.findMostRecentContaining(0x1200, 0x1280), &b);
    // Of equal timestamps the one met later in the map wins; a newer one
    // wins wherever it is met.
    Framebuffer* first = nullptr;
    Framebuffer* later = nullptr;
    // Takes the order from the container itself, so the tie checks below do not depend on which of
    // a and b the map happens to visit first.
    for (const auto& [address, fb] : manager.framebuffers) {
        if (fb.get() == &a || fb.get() == &b) {
            (first == nullptr ? first : later) = fb.get();
        }
    }
    ASSERT_NE(later, nullptr);
    a.lastWriteTimestamp = b.lastWriteTimestamp = 3;
    EXPECT_EQ(manager.findMostRecentContaining(0x1180, 0x1190), later);
    // With 4 against 3 the record met first must survive the visit to the later one, which rules
    // out a search that simply keeps the last match.
    first->lastWriteTimestamp = 4;
    EXPECT_EQ(manager.findMostRecentContaining(0x1180, 0x1190), first);
    later->lastWriteTimestamp = 5;
    EXPECT_EQ(manager.findMostRecentContaining(0x1180, 0x1190), later);
    // Touching the end only is no overlap.
    EXPECT_EQ(manager.findMostRecentContaining(0x4200, 0x4300), nullptr);
    // The range ends where c begins; as ends are exclusive, that is no overlap either.
    EXPECT_EQ(manager.findMostRecentContaining(0x3000, 0x4000), nullptr);

    // The range is a's own, yet a must stay unmarked because it is passed as the writer. b shares
    // 0x1100 to 0x1200 with it, and c lies outside.
    manager.markOverlapping(a, 0x1000, 0x1200);
    EXPECT_FALSE(a.overwritten);
    EXPECT_TRUE(b.overwritten);
    EXPECT_FALSE(c.overwritten);

    // An address inside a framebuffer but not its start removes nothing.
    manager.discard({0x1004, 0x9000});
    EXPECT_EQ(manager.size(), 3u);
    // The record of b leaves the manager here, so the reference b must not be used afterwards; the
    // check looks it up by address instead.
    manager.discard({0x1100});
    EXPECT_EQ(manager.size(), 2u);
    EXPECT_EQ(manager.find(0x1100), nullptr);
}

TEST(FramebufferManagerRAM, HashesAndCapturedRegions) {
    std::vector<uint8_t> rdram(1 << 16, 0x11);
    FramebufferManager manager;
    Framebuffer& stale = manager.get(0x3000, 2, 16, 4);
    // 128 bytes are 4 rows of 16 pixels at 2 bytes, the same size as drawn, so only the reset
    // below sets the two apart.
    stale.ramSize = 128;
    manager.resetTracking(); // stale was not drawn in this frame
    Framebuffer& drawn = manager.get(0x1000, 2, 16, 4);
    drawn.ramSize = 16 * 2 * 4;
    Framebuffer& empty = manager.get(0x2000, 2, 16, 4); // never drawn: ramSize 0

    // Only drawn gets a hash: stale was not requested since the reset, and empty has no RAM size.
    // Both keep 0, which is why the next check reports them as changed.
    manager.storeRAMHashes(rdram.data());
    EXPECT_NE(drawn.ramHash, 0u);
    EXPECT_EQ(stale.ramHash, 0u);

    std::vector<Framebuffer*> changed;
    manager.checkRAMHashes(rdram.data(), changed, false);
    // The empty range hashes differently from the initial 0.
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_NE(std::find(changed.begin(), changed.end(), &empty), changed.end());
    EXPECT_NE(std::find(changed.begin(), changed.end(), &stale), changed.end());

    // Passing true stores the new hashes, so the second call finds no difference. The list still
    // held two entries before, so its being empty also shows that the check clears it first.
    manager.checkRAMHashes(rdram.data(), changed, true);
    manager.checkRAMHashes(rdram.data(), changed, true);
    EXPECT_TRUE(changed.empty());
    // Offset 127 is the last byte of drawn's 128, so the hash has to cover the range right to its
    // end.
    rdram[0x1000 + 127] = 0x22;
    manager.checkRAMHashes(rdram.data(), changed, true);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], &drawn);

    // A range past the RDRAM window hashes as the empty range.
    Framebuffer none;
    none.addressStart = 0x20000000;
    none.ramSize = 0x100;
    EXPECT_EQ(framebufferRAMHash(none, rdram.data()), framebufferRAMHash(Framebuffer{}, rdram.data()));

    RAMSnapshot snapshot;
    snapshot.init();
    manager.captureRAM(snapshot, rdram.data(), 0);
    // Keeps the bytes as they were at the first capture, including the 0x22 just written, before
    // the memset below replaces them in RDRAM.
    std::vector<uint8_t> atPairZero(rdram.begin() + 0x1000, rdram.begin() + 0x1080);
    std::memset(rdram.data() + 0x1000, 0x33, 128);
    manager.captureRAM(snapshot, rdram.data(), 2);

    // Nothing was captured at 1, so the lookup falls back to the capture made at 0, and it must
    // not see the 0x33 bytes of the later one.
    const auto region = snapshot.findRegion(1, 0x1000);
    ASSERT_TRUE(region.has_value());
    ASSERT_EQ(region->length, 128u);
    EXPECT_EQ(std::memcmp(snapshot.regionData(*region), atPairZero.data(), 128), 0);
    const auto later = snapshot.findRegion(2, 0x1000);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(snapshot.regionData(*later)[5], 0x33);
}

using FramebufferManagerUploadTest = FramebufferTest;

// A 16 x 8 16-bit image uploads 256 changed bytes on its first upload.
TEST_F(FramebufferManagerUploadTest, DiscardThresholdIsAQuarterOfTheRAMSize) {
    struct Case {
        const char* name;
        uint32_t ramSize;
        bool allowDiscard;
        bool discarded;
    };
    // The upload changes 16 * 2 * 8 = 256 bytes. Four times that is 1024, which reaches a RAM size
    // of 1024 but not 1028. The last case is far above a quarter and is held back by the flag
    // alone.
    const Case cases[] = {
        {"exactly a quarter", 1024, true, true},
        {"one byte less", 1028, true, false},
        {"never without allowDiscard", 256, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager makes this the first upload of the framebuffer in each case, so all 256
        // bytes count as changed every time.
        FramebufferManager manager;
        Framebuffer& fb = manager.get(0x8000, 2, 16, 8);
        fb.ramSize = c.ramSize;
        std::vector<Framebuffer*> list = {&fb};
        std::vector<FramebufferOperation> operations(1);
        operations[0].type = FramebufferOperationType::CreateTileCopy;
        std::vector<uint32_t> discards;
        FramebufferManager::uploadRAM(worker_.get(), list.data(), list.size(), pool(), rdram_.data(), c.allowDiscard,
                                      operations, discards, library_.get());
        EXPECT_EQ(fb.changedBytes, 256);
        // A pending tile copy stays in front of the new change operation.
        ASSERT_GE(operations.size(), 1u);
        EXPECT_EQ(operations[0].type, FramebufferOperationType::CreateTileCopy);
        if (c.discarded) {
            // A discarded framebuffer is only reported by its start address; no change operation
            // is added, so the list keeps just the tile copy.
            EXPECT_EQ(discards, std::vector<uint32_t>{0x8000});
            EXPECT_EQ(operations.size(), 1u);
        } else {
            EXPECT_TRUE(discards.empty());
            ASSERT_EQ(operations.size(), 2u);
            EXPECT_EQ(operations[1].type, FramebufferOperationType::WriteChanges);
            EXPECT_EQ(operations[1].address, 0x8000u);
            const FramebufferChange* change = pool().find(operations[1].id);
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->width, 32u);
            EXPECT_EQ(change->height, 32u);
        }
        // The recorded upload may still use the pool's resources, so it is flushed before the pool
        // is reset for the next case.
        flush();
        pool().reset();
    }
}

} // namespace
} // namespace Glint::test
