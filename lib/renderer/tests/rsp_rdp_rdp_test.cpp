// The RDP model: draw-status bits marked only on change, colour and depth
// conversions, the stacks, the scissor and the RDRAM window of images.
#include <gtest/gtest.h>

#include <functional>

#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "workload/workload.h"

namespace Glint::test {
namespace {

using xlate::test::Rdram;

// Turns an attribute's ordinal into its mask, so a test can compare the whole drawStatus.mask and
// catch a stray bit as well as a lacking one. The ordinal must stay below 32, the width of the
// shifted value.
uint32_t bit(DrawAttribute attribute) {
    return 1u << static_cast<uint32_t>(attribute);
}

class RDPTest : public ::testing::Test {
protected:
    RDP& rdp() { return *state_.rdp; }

    // Members are built in declaration order, so the memory and the interrupt word must stand
    // above state_, whose initialiser takes their addresses.
    Rdram rdram_;
    uint32_t miInterrupt_ = 0;
    State state_{rdram_.base(), &miInterrupt_, nullptr};
};

// Each setter runs twice with the same arguments: the first call must raise exactly its own bit,
// the second none. The first arguments therefore have to differ from the values a new State starts
// with. The two image setters expect no bit at all; their changes show in colorImageChanged and
// depthImageChanged instead.
TEST_F(RDPTest, SettersMarkOnlyOnChange) {
    const struct {
        const char* name;
        std::function<void(RDP&)> set;
        uint32_t bits;
    } cases[] = {
        {"combine", [](RDP& r) { r.setCombine(0xFC121824FF33FFFFull); }, bit(DrawAttribute::Combine)},
        {"other mode", [](RDP& r) { r.setOtherMode(0x00382C30, 0x00550078); }, bit(DrawAttribute::OtherMode)},
        {"env colour", [](RDP& r) { r.setEnvColor(0x11223344); }, bit(DrawAttribute::EnvColor)},
        {"prim colour", [](RDP& r) { r.setPrimColor(3, 4, 0x11223344); }, bit(DrawAttribute::PrimColor)},
        {"prim depth", [](RDP& r) { r.setPrimDepth(100, 2); }, bit(DrawAttribute::PrimDepth)},
        {"blend colour", [](RDP& r) { r.setBlendColor(0x01020304); }, bit(DrawAttribute::BlendColor)},
        {"fog colour", [](RDP& r) { r.setFogColor(0x01020304); }, bit(DrawAttribute::FogColor)},
        {"fill colour", [](RDP& r) { r.setFillColor(0xFFFEFFFE); }, bit(DrawAttribute::FillColor)},
        {"convert",
         [](RDP& r) {
             r.setConvert({1, 2, 3, 4, 5, 6});
         },
         bit(DrawAttribute::ConvertK)},
        {"key R", [](RDP& r) { r.setKeyR(10, 20, 30); }, bit(DrawAttribute::Key)},
        {"key GB", [](RDP& r) { r.setKeyGB(10, 20, 30, 40, 50); }, bit(DrawAttribute::Key)},
        {"tile", [](RDP& r) { r.setTile(2, 0, 2, 8, 0, 0, 0, 5, 0, 0, 5, 0); }, bit(DrawAttribute::Texture)},
        {"tile size", [](RDP& r) { r.setTileSize(2, 0, 0, 124, 124); }, bit(DrawAttribute::Texture)},
        {"texture image", [](RDP& r) { r.setTextureImage(0, 2, 32, 0x00200000); }, bit(DrawAttribute::Texture)},
        {"tile replacement", [](RDP& r) { r.setTileReplacement(1, 0xABCDEF); }, bit(DrawAttribute::Texture)},
        {"extended flags", [](RDP& r) { r.setExtendedFlags12(2); }, bit(DrawAttribute::ExtendedDrawFlags)},
        {"scissor", [](RDP& r) { r.setScissor(0, 0, 0, 1280, 960); }, bit(DrawAttribute::Scissor)},
        {"colour image", [](RDP& r) { r.setColorImage(0, 2, 320, 0x00100000); }, 0},
        {"depth image", [](RDP& r) { r.setDepthImage(0x00180000); }, 0},
    };
    for (const auto& c : cases) {
        uint32_t miInterrupt = 0;
        // A new State for each case keeps an earlier setter from leaving a value that would turn
        // this one's first call into no change, as with the three tile cases that share the
        // Texture bit.
        State state(rdram_.base(), &miInterrupt, nullptr);
        // Marks present after construction would otherwise be counted as the setter's.
        state.drawStatus.clear();
        c.set(*state.rdp);
        EXPECT_EQ(state.drawStatus.mask, c.bits) << c.name;
        state.drawStatus.clear();
        c.set(*state.rdp);
        // Only the scissor marks every time it is set.
        const uint32_t again = c.bits == bit(DrawAttribute::Scissor) ? c.bits : 0;
        EXPECT_EQ(state.drawStatus.mask, again) << c.name << " again";
    }
}

TEST_F(RDPTest, ColourImageTwiceChangesOnce) {
    rdp().setColorImage(0, 2, 320, 0x00100000);
    EXPECT_TRUE(rdp().colorImageChanged);
    // The test lowers the flag itself; without this the next check would read the result of the
    // first call.
    rdp().colorImageChanged = false;
    rdp().setColorImage(0, 2, 320, 0x00100000);
    EXPECT_FALSE(rdp().colorImageChanged);
    rdp().setColorImage(0, 2, 640, 0x00100000);
    EXPECT_TRUE(rdp().colorImageChanged);
    EXPECT_EQ(rdp().colorImage.width, 640u);
}

TEST_F(RDPTest, Conversions) {
    // The two LOD bytes use different divisors: 255 / 256 = 0.99609375 and 31 / 32 = 0.96875.
    // Colour bytes are divided by 255, red in the top byte, so 0x80 in green gives 128 / 255.
    rdp().setPrimColor(255, 31, 0xFF800000);
    EXPECT_EQ(rdp().primLOD().x, 0.99609375f);
    EXPECT_EQ(rdp().primLOD().y, 0.96875f);
    EXPECT_EQ(rdp().primColor().x, 1.0f);
    EXPECT_EQ(rdp().primColor().y, 128.0f / 255.0f);
    EXPECT_EQ(rdp().primColor().w, 0.0f);

    rdp().setPrimDepth(0xFFFF, 0xFFFF);
    EXPECT_EQ(rdp().primDepth().x, 1.0f); // bit 15 is dropped
    EXPECT_EQ(rdp().primDepth().y, 1.0f);
    // With bit 15 dropped 0x8000 leaves 0, whereas 0xFFFF above leaves 0x7FFF, the largest depth,
    // which maps to 1.
    rdp().setPrimDepth(0x8000, 0);
    EXPECT_EQ(rdp().primDepth().x, 0.0f);

    // A marker value placed before both key setters, to show that neither writes the fourth lane.
    rdp().keyCenter.w = 9.0f;
    rdp().setKeyR(255, 51, 7);
    // Green centre, scale and width come first, then blue centre and scale: 102 / 255 = 0.4 lands
    // in keyScale.y and 255 / 255 = 1 in keyCenter.z.
    rdp().setKeyGB(0, 102, 7, 255, 255);
    EXPECT_EQ(rdp().keyCenter.x, 1.0f);
    EXPECT_EQ(rdp().keyScale.y, 0.4f);
    EXPECT_EQ(rdp().keyCenter.z, 1.0f);
    EXPECT_EQ(rdp().keyCenter.w, 9.0f); // the fourth lane is left alone
}

TEST_F(RDPTest, FogPushSetPopRestoresThePushedValue) {
    rdp().setFogColor(0x10203040);
    // Held by value, so the later set and pop can't alter what the test compares with.
    const Vector4 pushed = rdp().fogColor();
    rdp().pushFogColor();
    rdp().setFogColor(0xFFFFFFFF);
    EXPECT_EQ(rdp().fogColor().x, 1.0f);
    // Drops the marks of the sets above, so the mask read next shows what the pop alone raises.
    state_.drawStatus.clear();
    rdp().popFogColor();
    EXPECT_EQ(rdp().fogColor(), pushed);
    EXPECT_EQ(state_.drawStatus.mask, bit(DrawAttribute::FogColor));
    state_.drawStatus.clear();
    rdp().popFogColor(); // at level 1: nothing
    EXPECT_EQ(state_.drawStatus.mask, 0u);
    // fogColorIndex counts levels and starts at 1. Twenty pushes are meant to exceed the depth,
    // and the index must stop at kStackDepth rather than run past the array.
    for (int i = 0; i < 20; i++) {
        rdp().pushFogColor();
    }
    EXPECT_EQ(rdp().fogColorIndex, RDP::kStackDepth);
}

TEST_F(RDPTest, ScissorStartsAt2048PixelsAndFollowsItsAlignment) {
    // Rectangles are kept in quarter pixels: 8192 / 4 = 2048.
    EXPECT_EQ(rdp().scissor(), FixedPointRect(0, 0, 8192, 8192));
    EXPECT_EQ(rdp().scissor().width(false, false), 2048);
    EXPECT_EQ(rdp().scissor().height(false, false), 2048);

    rdp().setColorImage(0, 2, 320, 0x00100000);
    AlignRecord align;
    align.originLeft = 1024;
    align.originRight = 1024;
    align.maxX = 2000;
    // The push gives the extended scissor a level of its own, so the pop can show that level 0
    // kept both its rectangle and its unset origin.
    rdp().pushScissor();
    // An origin is in 1024ths of the colour image width: 1024 / 1024 * 320 pixels * 4 = 1280
    // quarter pixels. The left edge becomes 0 + 1280, the right 1280 + 1280 = 2560, which maxX
    // then cuts to 2000.
    rdp().setScissorExtended(1, 0, 0, 1280, 960, align);
    EXPECT_EQ(rdp().scissor(), FixedPointRect(1280, 0, 2000, 960));
    EXPECT_EQ(rdp().scissorMode(), 1u);
    EXPECT_EQ(rdp().scissorOriginLeftStack[1], 1024u);
    rdp().popScissor();
    EXPECT_EQ(rdp().scissor(), FixedPointRect(0, 0, 8192, 8192));
    EXPECT_EQ(rdp().scissorOriginLeftStack[0], RDP::kOriginNone);
}

TEST_F(RDPTest, ImagesOutsideTheRDRAMWindowAreSkipped) {
    state_.extendedRDRAM = true;
    rdp().setColorImage(0, 2, 320, 0x80100000);
    EXPECT_EQ(rdp().colorImage.address, 0x00100000u);
    rdp().setColorImage(0, 2, 320, 0xC0000000); // 1 GiB: past the 512 MiB window
    // The refused call leaves the previous address in place; it neither clears nor wraps it.
    EXPECT_EQ(rdp().colorImage.address, 0x00100000u);
    // Without its top bit this is 0x20000000, exactly 512 MiB and so the first address past the
    // window. The depth address keeps its initial 0 and the change flag stays down.
    rdp().setDepthImage(0xA0000000);
    EXPECT_EQ(rdp().depthImageAddress, 0u);
    EXPECT_FALSE(rdp().depthImageChanged);
    state_.extendedRDRAM = false;
    rdp().setTextureImage(0, 2, 32, 0xC1234567); // 24 bits without extended addressing
    EXPECT_EQ(rdp().textureImage.address, 0x00234567u);
}

TEST_F(RDPTest, FullSyncResetsOnlyTheExtendedAlignment) {
    rdp().setEnvColor(0xFF000000);
    rdp().setExtendedFlag0(true);
    rdp().setExtendedFlag3(true);
    // Flag 0 is bit 0 and flag 3 is bit 3: 1 + 8 = 9.
    EXPECT_EQ(rdp().extendedDrawFlags, 9u);
    rdp().setRectFlag(3);
    AlignRecord align;
    align.offsetLeft = 4;
    rdp().setRectAlign(align);
    // Clears the extended flags, the rectangle flag and the rectangle alignment together, while
    // ordinary colour state such as the environment colour survives.
    rdp().resetExtended();
    EXPECT_EQ(rdp().extendedDrawFlags, 0u);
    EXPECT_EQ(rdp().rectFlag, 0u);
    EXPECT_EQ(rdp().rectAlign.offsetLeft, 0);
    EXPECT_EQ(rdp().envColor().x, 1.0f);
}

} // namespace
} // namespace Glint::test
