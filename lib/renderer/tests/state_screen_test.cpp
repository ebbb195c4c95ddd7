// The screen update over the real State and rings nobody drains: which VI
// ticks queue a present entry, what the entry copies, and Present Early
// handing the present to the full sync.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "glint/render_hooks.h"
#include "queues/present_queue.h"
#include "queues/workload_queue.h"
#include "rsp_rdp/rdp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "utilities/emulator_configuration.h"
#include "utilities/user_configuration.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

constexpr uint32_t kImage = 0x200000;
constexpr uint32_t kWidth = 320;

// A 320 x 240 16-bit picture of the image at `address`; the origin register
// points one line past the first shown line.
VIRegisters picture(uint32_t originHighBits = 0) {
    VIRegisters vi;
    vi.status = 2;
    vi.width = kWidth;
    vi.origin = originHighBits | (kImage + kWidth * 2);
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (37u << 16) | 511u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class ScreenUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        State::ExternalContext context;
        context.workloadQueue = &workloads_;
        context.presentQueue = &presents_;
        context.emulatorConfig = &emulator_;
        context.enhancementConfig = &enhancement_;
        context.userConfig = &user_;
        emulator_.renderToRAM = false;
        state_.setup(context);
    }
    uint32_t queued() const { return presents_.writeCursor.load(); }
    const PresentEntry& entry(uint32_t index) const { return presents_.entries[index]; }

    xlate::test::Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    WorkloadQueue workloads_;
    PresentQueue presents_;
    EmulatorConfiguration emulator_;
    EnhancementConfiguration enhancement_;
    UserConfiguration user_;
    State state_{rdram_.base(), &miInterrupt_, nullptr};
};

TEST_F(ScreenUpdateTest, IdenticalTicksQueueOnePresentAndAChangedImageAnother) {
    ASSERT_EQ(picture().videoResolution().height, 240u);
    state_.updateScreen(picture(), false);
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(entry(0).vi, picture());
    EXPECT_EQ(entry(0).presentId, 1u);
    EXPECT_EQ(entry(0).ramCopy.size(), kWidth * 240 * 2);

    state_.updateScreen(picture(), false);
    EXPECT_EQ(queued(), 1u) << "nothing visible changed";

    // The game's CPU draws into the shown image: the copy differs.
    rdram_.base()[kImage + 100] = 0x5A;
    state_.updateScreen(picture(), false);
    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(entry(1).ramCopy[100], 0x5A);
    EXPECT_EQ(entry(1).presentId, 2u);
    EXPECT_EQ(state_.presentId, 2u);
}

TEST_F(ScreenUpdateTest, TheOriginsUpperByteIsNotPartOfTheAddress) {
    rdram_.base()[kImage] = 0xA5;
    state_.updateScreen(picture(0xFF000000), false);
    ASSERT_EQ(queued(), 1u);
    ASSERT_FALSE(entry(0).ramCopy.empty());
    EXPECT_EQ(entry(0).ramCopy[0], 0xA5);
}

TEST_F(ScreenUpdateTest, ABlankDisplayCopiesNothingAndQueuesOnlyOnAChange) {
    VIRegisters blank = picture();
    blank.status = 0;
    state_.updateScreen(blank, false);
    ASSERT_EQ(queued(), 1u); // the registers changed
    EXPECT_TRUE(entry(0).ramCopy.empty());
    state_.updateScreen(blank, false);
    EXPECT_EQ(queued(), 1u);
}

TEST_F(ScreenUpdateTest, PresentEarlyLeavesThePresentToTheFullSync) {
    enhancement_.presentationMode = EnhancementConfiguration::PresentationMode::PresentEarly;
    state_.updateScreen(picture(), false);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(state_.viHistory.current(), picture());

    // A workload that drew the shown image presents it as it is handed over.
    RDP& rdp = *state_.rdp;
    rdp.setColorImage(0, 2, kWidth, kImage);
    rdp.setScissor(0, 0, 0, kWidth << 2, 240 << 2);
    rdp.setOtherMode(3u << 20, 0);
    rdp.fillRect(0, 0, 1276, 956);
    rdp.fillRect(0, 0, 16, 16);
    state_.fullSync();
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(entry(0).workloadId, 1u);
    EXPECT_EQ(entry(0).vi, picture());

    // A workload of another image presents nothing.
    rdp.setColorImage(0, 2, kWidth, 0x300000);
    rdp.fillRect(0, 0, 1276, 956);
    rdp.fillRect(0, 0, 16, 16);
    state_.fullSync();
    EXPECT_EQ(queued(), 1u);
}

bool uiShown = false;
bool uiShownHook() {
    return uiShown;
}

// While the game shows no new picture the UI still gets frames: a shown UI
// is presented again at every tick once ten ticks went by without one.
class StalledGameTest : public ScreenUpdateTest {
protected:
    void SetUp() override {
        ScreenUpdateTest::SetUp();
        setRenderRedrawHook(&uiShownHook);
    }
    void TearDown() override {
        setRenderRedrawHook(nullptr);
        uiShown = false;
    }
    // Presents queued by `ticks` ticks of an unchanged picture; each is
    // taken off the ring at once, as the present thread would.
    uint64_t presentsIn(int ticks) {
        const uint64_t before = state_.presentId;
        for (int i = 0; i < ticks; i++) {
            state_.updateScreen(picture(), false);
            presents_.retireCursor.store(presents_.writeCursor.load());
        }
        return state_.presentId - before;
    }
    const PresentEntry& latest() const { return entry(presents_.latestIndex()); }
};

TEST_F(StalledGameTest, AShownUiIsPresentedOnlyOnceTheGameStalls) {
    EXPECT_EQ(presentsIn(1), 1u);
    EXPECT_EQ(presentsIn(30), 0u) << "no UI shown";

    uiShown = true;
    EXPECT_EQ(presentsIn(5), 5u) << "the game stalled long before";
    EXPECT_EQ(latest().vi, picture());
    EXPECT_EQ(latest().presentId, state_.presentId);
    EXPECT_EQ(latest().workloadId, state_.workloadId);

    // A picture of the game's own starts the wait again.
    rdram_.base()[kImage + 8] = 0x11;
    EXPECT_EQ(presentsIn(1), 1u);
    EXPECT_EQ(presentsIn(10), 0u);
    EXPECT_EQ(presentsIn(3), 3u);

    uiShown = false;
    EXPECT_EQ(presentsIn(10), 0u);
}

// An open inspector redraws like a shown UI: its tab clicks over a still
// title must reach the screen.
TEST_F(StalledGameTest, AnOpenInspectorIsPresentedOnceTheGameStalls) {
    EXPECT_EQ(presentsIn(1), 1u);
    presents_.inspector = std::make_unique<Inspector>();
    EXPECT_EQ(presentsIn(10), 0u) << "developer mode is off";
    user_.developerMode = true;
    EXPECT_EQ(presentsIn(3), 3u);
    presents_.inspector.reset();
    EXPECT_EQ(presentsIn(10), 0u);
}

TEST_F(StalledGameTest, PresentEarlyStillPresentsAShownUiWithoutFullSyncs) {
    enhancement_.presentationMode = EnhancementConfiguration::PresentationMode::PresentEarly;
    uiShown = true;
    EXPECT_EQ(presentsIn(10), 0u);
    EXPECT_EQ(presentsIn(2), 2u);
    EXPECT_EQ(latest().vi, picture());
}

} // namespace
} // namespace Glint::test
