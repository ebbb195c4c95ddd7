// VI register values, crop insets, history and output viewport.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "vi/vi.h"
#include "workload/draw_records.h"

namespace Glint::test {

namespace {

// Checks the numbers derived from raw video interface register words: crop insets, framebuffer
// address, picture size, scales, frame rate and the output viewport with its scissor. picture16
// supplies a 320 pixel wide, 16-bit picture, and the tests change a field or two of it to isolate
// one rule at a time. Its vStart spans 0x1FF - 0x25 = 474 half-lines, or 237 lines, which the
// height rule turns into 240. The last test covers draw record helpers and uses no registers.
VIRegisters picture16(uint32_t origin, bool serrate, uint32_t vCurrent) {
    VIRegisters vi;
    vi.status = 2 | (serrate ? 0x40u : 0u);
    vi.origin = origin;
    vi.width = 320;
    vi.vCurrent = vCurrent;
    vi.hStart = 0x006C02EC;
    vi.vStart = 0x002501FF;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

TEST(VIRegisters, CropInsetsFromText) {
    struct Case {
        const char* text;
        CropInsets expected;
    };
    // One number applies to all four sides and four numbers set one side each. Two or three
    // numbers, text that is no number and a null pointer all give the default 4, 4, 4, 8 instead
    // of a partly filled result.
    const std::vector<Case> cases = {
        {nullptr, {4, 4, 4, 8}},   {"0", {0, 0, 0, 0}},       {"2,2", {4, 4, 4, 8}},         {"1,2,3", {4, 4, 4, 8}},
        {"1,2,3,4", {1, 2, 3, 4}}, {"garbage", {4, 4, 4, 8}}, {"2.5", {2.5, 2.5, 2.5, 2.5}},
    };
    for (const Case& c : cases) {
        const CropInsets got = parseCropInsets(c.text);
        const char* name = c.text ? c.text : "(unset)";
        EXPECT_EQ(got.left, c.expected.left) << name;
        EXPECT_EQ(got.top, c.expected.top) << name;
        EXPECT_EQ(got.right, c.expected.right) << name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << name;
    }
}

TEST(VIRegisters, DefaultCroppedRect) {
    // croppedRect takes no insets, so a value set in the environment would change the numbers
    // below. They come from the defaults over a 320 by 240 picture: x = 4/320, y = 4/240, width =
    // 1 - 8/320 and height = 1 - 12/240.
    if (std::getenv("BRX_CROP") != nullptr) {
        GTEST_FAIL() << "BRX_CROP must be unset for this test";
    }
    const VIRect r = VIRegisters::croppedRect();
    EXPECT_FLOAT_EQ(r.x, 0.0125f);
    EXPECT_FLOAT_EQ(r.y, 0.016666668f);
    EXPECT_FLOAT_EQ(r.width, 0.975f);
    EXPECT_FLOAT_EQ(r.height, 0.95f);
    const VIRect u = VIRegisters::uncroppedRect();
    EXPECT_EQ(u.width, 1.0f);
    EXPECT_EQ(u.height, 1.0f);
}

TEST(VIRegisters, FramebufferAddress) {
    struct Case {
        const char* name;
        VIRegisters vi;
        uint32_t expected;
    };
    VIRegisters blank = picture16(0x100000, false, 0);
    blank.status = 1;
    VIRegisters rgba32 = picture16(0x100000, false, 0);
    rgba32.status = 3;
    // The address is the origin less one line, 320 * 2 = 640 bytes at 16 bits and 320 * 4 = 1280
    // at 32. With serrate set and vCurrent odd, two lines come off. An origin of 600 is smaller
    // than one line and stays as it is, because the unsigned subtraction would wrap.
    const std::vector<Case> cases = {
        {"16-bit", picture16(0x100000, false, 0), 0x100000 - 640},
        {"serrate odd field", picture16(0x100000, true, 1), 0x100000 - 1280},
        {"serrate even field", picture16(0x100000, true, 0), 0x100000 - 640},
        {"origin below a line", picture16(600, false, 0), 600},
        {"type 1 keeps origin", blank, 0x100000},
        {"32-bit", rgba32, 0x100000 - 1280},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vi.framebufferAddress(), c.expected) << c.name;
    }
}

TEST(VIRegisters, VideoHeightsRoundToFour) {
    struct Case {
        uint32_t lines;
        uint32_t expected;
    };
    // The height is the next multiple of four above the line count, even when the count is already
    // a multiple: 235 gives 236, but 236 gives 240.
    const std::vector<Case> cases = {{232, 236}, {233, 236}, {234, 236}, {235, 236}, {236, 240},
                                     {237, 240}, {238, 240}, {239, 240}, {240, 244}};
    for (const Case& c : cases) {
        VIRegisters vi = picture16(0x100000, false, 0);
        // vStart counts half-lines, hence the factor of two: 232 lines end at 0x25 + 464.
        vi.vStart = 0x00250000 | (0x25 + 2 * c.lines);
        const VIResolution r = vi.videoResolution();
        EXPECT_EQ(r.width, 320u) << c.lines;
        EXPECT_EQ(r.height, c.expected) << c.lines;
    }
    EXPECT_EQ(picture16(0x100000, false, 0).videoResolution().height, 240u);
    // Without a width, or with a vertical start equal to its end, the resolution is zero. The
    // round-up must not turn an empty picture into one four lines high.
    VIRegisters empty = picture16(0x100000, false, 0);
    empty.width = 0;
    EXPECT_EQ(empty.videoResolution().height, 0u);
    empty = picture16(0x100000, false, 0);
    empty.vStart = 0x00250025;
    EXPECT_EQ(empty.videoResolution().width, 0u);
}

TEST(VIRegisters, DerivedValues) {
    VIRegisters vi = picture16(0x100000, false, 0);
    // The low half is the scale, 0x400 / 0x200 = 2, and the high half is the offset, 0x100 / 0x400
    // = 0.25.
    vi.xScale = 0x01000200;
    EXPECT_FLOAT_EQ(vi.horizontalScale(), 2.0f);
    EXPECT_FLOAT_EQ(vi.horizontalOffset(), 0.25f);
    EXPECT_FLOAT_EQ(vi.verticalScale(), 1.0f);
    EXPECT_EQ(vi.gamma(), 1.0f);
    vi.status |= 0x08;
    EXPECT_FLOAT_EQ(vi.gamma(), 0.45454544f);
    EXPECT_TRUE(vi.isDisplayActive());
    EXPECT_EQ(vi.framebufferPixelSize(), 2u);
    VIRegisters other = vi;
    // These six bits lie above the start field of hStart, so the output geometry still matches,
    // while differsFrom compares them and reports a change.
    other.hStart |= 0xFC000000;
    EXPECT_TRUE(vi.sameOutputGeometry(other));
    EXPECT_TRUE(vi.differsFrom(other));
    other.width = 640;
    EXPECT_FALSE(vi.sameOutputGeometry(other));
    VIRegisters off = vi;
    // A horizontal start of zero is enough to make the display inactive, though the end is still
    // set.
    off.hStart = 0x000002EC;
    EXPECT_FALSE(off.isDisplayActive());
    const auto words = vi.words();
    EXPECT_FALSE(VIRegisters::fromWords(words).differsFrom(vi));
}

TEST(VIHistory, GameFramerate) {
    struct Case {
        std::vector<uint32_t> counts;
        uint32_t expected;
    };
    // A rate is reported only when the latest three intervals agree: 60 / 2 = 30. The leading 3 in
    // the four-entry case has dropped out of consideration, two entries are too few, and zero
    // intervals give 0 instead of a division by zero.
    const std::vector<Case> cases = {{{}, 0},         {{2, 2, 2}, 30},    {{2, 2, 3}, 0}, {{0, 0, 0}, 0},
                                     {{1, 1, 1}, 60}, {{3, 2, 2, 2}, 30}, {{2, 2}, 0}};
    for (const Case& c : cases) {
        VIHistory history;
        for (uint32_t n : c.counts) {
            history.pushFrameInterval(n);
        }
        EXPECT_EQ(history.gameFramerate(), c.expected) << c.counts.size();
    }
    VIHistory history;
    VIRegisters a = picture16(0x1000, false, 0);
    history.push(a, 7);
    EXPECT_EQ(history.current().origin, 0x1000u);
    EXPECT_EQ(history.currentValue(), 7u);
}

TEST(VIOutputViewport, FitsAndCrops) {
    // The default insets 4, 4, 4, 8.
    const VIRect crop{4.0f / 320, 4.0f / 240, 1.0f - 8.0f / 320, 1.0f - 12.0f / 240};
    const VIRegisters vi = picture16(0x100000, false, 0);
    // The window is already 4:3, so the viewport fills it and each picture pixel covers four
    // window pixels. The scissor is 4 * 4 = 16 at the left and top, 1280 - 16 = 1264 at the right
    // and 960 - 8 * 4 = 928 at the bottom.
    const VIOutputViewport a = computeVIOutputViewport(1280, 960, vi, 1, 1, 1, false, crop);
    EXPECT_EQ(a.viewport.x, 0.0f);
    EXPECT_EQ(a.viewport.y, 0.0f);
    EXPECT_EQ(a.viewport.width, 1280.0f);
    EXPECT_EQ(a.viewport.height, 960.0f);
    EXPECT_EQ(a.scissor.left, 16);
    EXPECT_EQ(a.scissor.top, 16);
    EXPECT_EQ(a.scissor.right, 1264);
    EXPECT_EQ(a.scissor.bottom, 928);
    // At 1080 lines a 4:3 picture is 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side. The
    // insets scale with the fitted picture, not the window: 4/320 * 1440 = 18.
    const VIOutputViewport b = computeVIOutputViewport(1920, 1080, vi, 1, 1, 1, false, crop);
    EXPECT_EQ(b.viewport.x, 240.0f);
    EXPECT_EQ(b.viewport.y, 0.0f);
    EXPECT_EQ(b.viewport.width, 1440.0f);
    EXPECT_EQ(b.viewport.height, 1080.0f);
    EXPECT_EQ(b.scissor.left, 240 + 18);
    EXPECT_EQ(b.scissor.top, 18);
    // The black-border setting keeps the 4:3 fit.
    const VIOutputViewport c = computeVIOutputViewport(1920, 1080, vi, 2, 2, 1, true, crop);
    EXPECT_EQ(c.viewport.x, 240.0f);
    EXPECT_EQ(c.viewport.width, 1440.0f);
    // The default-crop overload matches when BRX_CROP is unset.
    const VIOutputViewport d = computeVIOutputViewport(1280, 960, vi, 1, 1, 1, false);
    EXPECT_EQ(d.scissor.right, 1264);
}

TEST(DrawRecords, UnitScalePairAndStatus) {
    struct Case {
        uint16_t dsdx;
        uint16_t dtdy;
        bool expected;
    };
    // Both steps must have magnitude 0x0400, with either sign: 0xFC00 read as a signed 16-bit
    // value is -1024. One matching step is not enough.
    const std::vector<Case> cases = {{0x0400, 0xFC00, true},  {0x0400, 0x0400, true},  {0xFC00, 0xFC00, true},
                                     {0x0400, 0x0800, false}, {0x0200, 0x0400, false}, {0x0000, 0x0400, false}};
    for (const Case& c : cases) {
        DrawCall call;
        call.dsdx = static_cast<int16_t>(c.dsdx);
        call.dtdy = static_cast<int16_t>(c.dtdy);
        EXPECT_EQ(isUnitScalePair(call), c.expected) << std::hex << c.dsdx << " " << c.dtdy;
    }
    DrawStatus status;
    status.setAll(0x80000000u);
    EXPECT_TRUE(status.isBitSet(31));
    EXPECT_FALSE(status.isBitSet(30));
    EXPECT_TRUE(status.isAnySet());
    status.clear();
    EXPECT_FALSE(status.isAnySet());
}

} // namespace

} // namespace Glint::test
