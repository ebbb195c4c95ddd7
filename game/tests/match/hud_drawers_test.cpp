// The HUD's animated drawers over the set-up's own quads: for chosen frames
// the colour, alpha, scale (the placed width of a 16-texel picture), anchor
// row and position of picture and overlay, and the frame each finishes on;
// a hidden picture layer returns 1 and leaves RDRAM as it was.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/model_records.h"
#include "game/match/camera_records.h"
#include "hud_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::ModelRecord;
using engine::RspVertex;
using xlate::test::regs;

uint32_t word(float f) {
    return std::bit_cast<uint32_t>(f);
}

// What a quad's vertices show: the first corner, the width, the colour.
struct Look {
    // The default zeros serve as an empty expectation: rows written with {} for the overlay are
    // the ones whose test skips that comparison.
    int32_t x0 = 0, y0 = 0, width = 0;
    // Red is in the top byte and alpha in the lowest, so 0xFF00004B is full red at alpha 75. It
    // comes from the first vertex alone.
    uint32_t rgba = 0;
    bool operator==(const Look&) const = default;
};

// Lets gtest print a failed comparison as numbers. The switch back to std::dec matters because the
// base sticks to the stream and would turn later integers hexadecimal.
std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << "{" << l.x0 << ", " << l.y0 << ", w " << l.width << ", " << std::hex << l.rgba << std::dec << "}";
}

// Fills the tables the drawers read with simple multiples, then calls one drawer at a chosen frame
// number and reads the result back from the quad's vertices. The expected positions and widths in
// every test follow from the values written here, so changing a table means working the rows out
// again.
class Drawers : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        brx::test::write_player_setup(ram,
                                      {PositionValues{1, 1}, PositionValues{2, 2}, PositionValues{}, PositionValues{}});
        // Anchor k of a table is k quarters, so the row shows in y.
        for (uint32_t k = 0; k < rom::kZoomAnchors.count; k++) {
            // Quarters are exact in binary, so no rounding enters the expected rows. A picture at
            // scale 1.5 is 24 high, and each further anchor row lifts it by 0.25 x 24 = 6.
            ram.set_f32(rom::kZoomAnchors.address + 4 * k, 0.25f * static_cast<float>(k));
        }
        for (uint32_t k = 0; k < rom::kSlideAnchors.count; k++) {
            ram.set_f32(rom::kSlideAnchors.address + 4 * k, 0.25f * static_cast<float>(k));
        }
        for (uint32_t k = 0; k < rom::kPairNoticeAnchors.count; k++) {
            ram.set_f32(rom::kPairNoticeAnchors.address + 4 * k, 0.25f * static_cast<float>(k));
        }
        for (uint32_t k = 0; k < rom::kCountdownScales.count; k++) {
            ram.set_f32(rom::kCountdownScales.address + 4 * k, 1.0f + 0.25f * static_cast<float>(k));
        }
        for (uint32_t k = 0; k < rom::kTimedScales.count; k++) {
            // Row k gives a width of 8 (k + 1) for a 16-texel picture: 8, 16, 24 and so on.
            // Starting at a half keeps row 0 from collapsing to nothing.
            ram.set_f32(rom::kTimedScales.address + 4 * k, 0.5f * static_cast<float>(k + 1));
        }
        ram.set_f32(rom::kZoomFirstAnchors.address, 0.0f);
        // The zoom banner starts at scale 3 and loses this much per frame: 48 wide at frame 0, 3 -
        // 5 x 0.25 = 1.75 or 28 wide at frame 5, and 24 wide from frame 6.
        ram.set_f64(rom::kHudZoomStep.address, 0.25);
        ram.set_f64(rom::kStartZoomSteps.address, 0.25);
        ram.set_f64(rom::kStartZoomSteps.address + 8, 0.5);
        for (uint32_t k = 0; k < rom::kShakeOffsets.count; k++) {
            // The values 1, 4, 7 and so on differ from entry to entry and are not zero at the
            // start, so reading a neighbouring entry would move the shaken quad and fail its row.
            ram.set_u8(rom::kShakeOffsets.address + k, static_cast<uint8_t>(3 * k + 1));
        }
        // The tests use the quads and layers as this call leaves them. It is made with 2, and the
        // camera cue test relies on that state until it writes a participant count of 3 itself.
        xlate::test::call(xlate::get_function(0x800952EC), ram, regs(2));
    }
    // Follows the quad's record to its vertices. A vertex takes 16 bytes with its colour at byte
    // 12, so v + 48 is the fourth vertex, and its x less the first one's is the placed width.
    Look look(uint32_t quad) const {
        const uint32_t v = xlate::read(ram, quad, ModelRecord::vertices);
        return {xlate::read(ram, v, RspVertex::x), xlate::read(ram, v, RspVertex::y),
                xlate::read(ram, v + 48, RspVertex::x) - xlate::read(ram, v, RspVertex::x), ram.u32(v + 12)};
    }
    // Needed before every draw that should do something: a finishing frame hides both layers, and
    // a drawer whose picture layer is hidden returns 1 at once without drawing.
    void show(uint32_t a, uint32_t b) {
        set_layer_shown(a);
        set_layer_shown(b);
    }
    // The first four arguments travel in registers and the rest on the stack, as the MIPS calling
    // convention has it. The result is v0: 0 while the banner runs, 1 on the frame it finishes or
    // when its picture layer is hidden.
    uint32_t draw(uint32_t routine, uint32_t a, uint32_t b, uint32_t c, uint32_t d, std::vector<uint32_t> stack) {
        xlate::test::CallArgs args = regs(a, b, c, d);
        args.stack = std::move(stack);
        return xlate::test::call(xlate::get_function(routine), ram, args).v0_u32();
    }
};

// One frame to draw and what it must show. The two-participant notice is called without reading a
// result, so its rows carry 0 there and nothing compares it.
struct Row {
    int32_t t;
    uint32_t result;
    Look picture, overlay;
};

TEST_F(Drawers, TheZoomInBannerZoomsTintsHoldsRedAndFades) {
    const uint32_t pl = kCountNoticeLayer.address, ol = kCountNoticeOverlayLayer.address;
    const uint32_t pq = kCountNoticeQuads.at(0), oq = kCountNoticeOverlays.at(0);
    // The stack words are the y as a float, the frame number and the hold choice. The fraction in
    // 10.9 shows that y is cut, not rounded, since rounding would put the first row at 11.
    const auto run = [&](int32_t t, bool long_hold) {
        return draw(0x80092D4C, pl, pq, ol, oq, {word(10.9f), static_cast<uint32_t>(t), long_hold ? 1u : 0u});
    };
    // y 10 (10.9 truncated) less the anchor's row times a quarter of 24.
    const Row short_rows[] = {
        {0, 0, {216, 10, 48, 0xFFFFFF5F}, {}},
        {5, 0, {226, 10, 28, 0xFFFFFFFF}, {}},
        {6, 0, {228, 10, 24, 0xFFFFFFFF}, {228, 4, 24, 0xFFFFFFFF}},
        {17, 0, {228, -2, 24, 0xFFFFFFFF}, {228, -8, 24, 0xFF0F0FFF}},
        {23, 0, {228, -14, 24, 0xFFFFFFFF}, {228, -20, 24, 0xFF0000FF}},
        {24, 0, {228, -26, 24, 0xFFFFFFFF}, {228, -32, 24, 0xFF0000FF}},
        {26, 0, {228, -26, 24, 0xFFFFFF4B}, {228, -32, 24, 0xFF00004B}},
        {27, 1, {228, -38, 24, 0xFFFFFF00}, {228, -44, 24, 0xFF000000}},
    };
    // Rows are independent draws, not a running animation: the frame number is an argument, so
    // frames between them can be skipped.
    for (const Row& r : short_rows) {
        SCOPED_TRACE(r.t);
        show(pl, ol);
        EXPECT_EQ(run(r.t, false), r.result);
        EXPECT_EQ(look(pq), r.picture);
        // The rows for frames 0 and 5 leave the overlay empty, so it is compared only from frame
        // 6, where it takes anchor row 1: 10 - 6 = 4.
        if (r.t >= 6) {
            EXPECT_EQ(look(oq), r.overlay);
        }
        EXPECT_EQ(hidden(ram, pl), r.result == 1);
        EXPECT_EQ(hidden(ram, ol), r.result == 1);
    }
    const Row long_rows[] = {
        {53, 0, {228, -50, 24, 0xFFFFFFFF}, {228, -56, 24, 0xFF0000FF}},
        {56, 0, {228, -62, 24, 0xFFFFFF4B}, {228, -68, 24, 0xFF00004B}},
        {57, 1, {228, -74, 24, 0xFFFFFF00}, {228, -80, 24, 0xFF000000}},
    };
    // The last short row hid both layers, so they must be shown again here. These rows use anchors
    // 10 to 15: row 10 puts the picture at 10 - 60 = -50, row 11 the overlay at -56.
    for (const Row& r : long_rows) {
        SCOPED_TRACE(r.t);
        show(pl, ol);
        EXPECT_EQ(run(r.t, true), r.result);
        EXPECT_EQ(look(pq), r.picture);
        EXPECT_EQ(look(oq), r.overlay);
    }
    // The red hold (its anchor row's y): 6 frames short, 36 long.
    for (const bool long_hold : {false, true}) {
        uint32_t red = 0;
        int32_t end = 0;
        show(pl, ol);
        // The draw sits in the loop condition, so the body sees only frames that returned 0. The
        // hold is counted by the overlay's y, row 5 (-20) when short and row 11 (-56) when long.
        // end is then the first frame that returned 1.
        for (int32_t t = 0; run(t, long_hold) == 0; t++) {
            red += look(oq).y0 == (long_hold ? -56 : -20) ? 1 : 0;
            end = t + 1;
        }
        EXPECT_EQ(red, long_hold ? 36u : 6u);
        EXPECT_EQ(end, long_hold ? 57 : 27);
    }
}

TEST_F(Drawers, TheShortZoomInBannerHoldsTheCameraCueWithTwoParticipants) {
    const uint32_t pl = kCountNoticeLayer.address, ol = kCountNoticeOverlayLayer.address;
    const auto cue = [&] { return xlate::read(ram, kCameraRecord.address, CameraRecord::cue); };
    const auto run = [&](int32_t t, uint32_t long_hold) {
        show(pl, ol);
        draw(0x80092D4C, pl, kCountNoticeQuads.at(0), ol, kCountNoticeOverlays.at(0),
             {word(10.0f), static_cast<uint32_t>(t), long_hold});
    };
    run(0, 0);
    EXPECT_EQ(cue(), 0x15A);
    run(12, 0);
    EXPECT_EQ(cue(), 0x11A);
    run(27, 0);
    EXPECT_EQ(cue(), 0);
    // 7 is none of the values the drawer has just written, so finding it again proves that the
    // long hold leaves the cue alone.
    xlate::write(ram, kCameraRecord.address, CameraRecord::cue, int16_t{7});
    run(3, 1);
    EXPECT_EQ(cue(), 7);
    // With three participants even the short hold must not touch the cue. The 7 is still there
    // from the step before.
    xlate::write(ram, kHudParticipantCount, uint8_t{3});
    run(3, 0);
    EXPECT_EQ(cue(), 7);
}

TEST_F(Drawers, ACountdownDigitTakesItsTintAndHoldFromTheCount) {
    const uint32_t pl = kCountdownLayers.at(1), ol = kCountdownOverlayLayers.at(1);
    const uint32_t pq = kCountdownQuads.at(13), oq = kCountdownOverlays.at(13);
    // The quad is the same for every count. n is a separate argument that picks the tint and the
    // hold, so it need not match the digit drawn.
    const auto run = [&](int32_t t, int32_t n) {
        show(pl, ol);
        return draw(0x800935E8, pl, pq, ol, oq, {word(300.0f), static_cast<uint32_t>(t), static_cast<uint32_t>(n)});
    };
    struct Count {
        uint8_t twenty;
        int32_t n;
        uint32_t tint;
        int32_t hold;
    };
    // The byte twenty moves the colour bands, so one count can differ by mode: 14 is 0xFF0000 with
    // a hold of 88 in the ten count, but 0x00AFFF with 28 in the twenty count.
    const Count counts[] = {
        {0, 10, 0xFF0000, 28}, {0, 9, 0xFF0000, 88},  {0, 14, 0xFF0000, 88}, {0, 8, 0xFF00FF, 88},
        {0, 7, 0xFF00FF, 58},  {0, 5, 0x00AFFF, 58},  {0, 4, 0x00AFFF, 28},  {1, 20, 0xFF0000, 28},
        {1, 19, 0xFF0000, 88}, {1, 16, 0xFF00FF, 58}, {1, 15, 0x00AFFF, 58}, {1, 14, 0x00AFFF, 28},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(testing::Message() << "twenty " << int{c.twenty} << ", count " << c.n);
        xlate::write(ram, engine::kOptions.address, engine::OptionBytes::match[6], c.twenty);
        // Scale 1 + k/4 of row k: 16 wide at scale 1, 20 at 1.25, ...
        EXPECT_EQ(run(0, c.n), 0u);
        EXPECT_EQ(look(pq), (Look{292, 16, 16, 0xFFFFFFFF}));
        EXPECT_EQ(look(oq), (Look{290, 16, 20, 0xFFFFFFFF}));
        EXPECT_EQ(run(29, c.n), 0u);
        // One frame before the tint is complete, each channel has taken 23 steps of a 24th of its
        // distance from 255, divided as integers. For 0xAF: 80 / 24 = 3, so 255 - 69 = 186. For 0:
        // 255 / 24 = 10, so 255 - 230 = 25. Frame 30 then sets the exact tint, which absorbs the
        // lost remainder.
        const auto step = [&](uint32_t shift) { return 255 - 23 * ((255 - ((c.tint >> shift) & 0xFF)) / 24); };
        EXPECT_EQ(look(oq).rgba, (step(16) << 24 | step(8) << 16 | step(0) << 8 | 0xFFu));
        EXPECT_EQ(look(pq).width, 24);
        EXPECT_EQ(run(30, c.n), 0u);
        EXPECT_EQ(look(oq).rgba, c.tint << 8 | 0xFF);
        EXPECT_EQ(run(c.hold + 29, c.n), 0u);
        // The fade takes hold frames with an integer step, and this is one frame before its end.
        // For 28: 255 / 28 = 9, so 255 - 9 x 27 = 12. For 88: 255 - 2 x 87 = 81. The next frame
        // goes straight to 0.
        EXPECT_EQ(look(pq).rgba & 0xFF, static_cast<uint32_t>(255 - (255 / c.hold) * (c.hold - 1)));
        EXPECT_EQ(run(c.hold + 30, c.n), 1u);
        EXPECT_EQ(look(oq).rgba, c.tint << 8);
        // 40 wide is scale 2.5, which is table row 6: 1 + 6 / 4.
        EXPECT_EQ(look(pq).width, 40);
        EXPECT_TRUE(hidden(ram, pl));
    }
}

TEST_F(Drawers, TheSlidingBannerSlidesInShakesAndSettles) {
    const uint32_t pl = kEndBannerLayer.address, ol = kEndBannerOverlayLayer.address;
    const uint32_t pq = kEndBannerQuads.at(5), oq = kEndBannerOverlays.at(5);
    // Anchor rows k: y less 6 (2k) for the picture, less 6 (2k + 1) for the overlay.
    const Row rows[] = {
        {0, 0, {-48, 90, 24, 0xFFFFFFFF}, {504, 84, 24, 0x6F001FFF}},
        {8, 0, {227, 78, 24, 0xFFFFFFFF}, {229, 72, 24, 0x6F001FFF}},
        {12, 0, {215, 78, 24, 0xFFFFFFFF}, {241, 72, 24, 0x6F001FFF}},
        {15, 0, {225, 51, 24, 0xFFFFFFFF}, {230, 51, 24, 0x6F001FFF}},
        {17, 0, {225, 40, 24, 0xFFFFFFFF}, {231, 38, 24, 0xFFFFFFFF}},
        {21, 0, {225, 28, 24, 0xFFFFFFFF}, {231, 26, 24, 0xFFFFFFFF}},
        {29, 0, {225, 28, 24, 0xFFFFFFFF}, {231, 26, 24, 0x7F0F37FF}},
        {53, 0, {225, 16, 24, 0xFFFFFFFF}, {231, 14, 24, 0x6F001FFF}},
        {56, 0, {225, 4, 24, 0xFFFFFF4B}, {231, 2, 24, 0x6F001F4B}},
        {57, 1, {225, -8, 24, 0xFFFFFF00}, {231, -10, 24, 0x6F001F00}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        show(pl, ol);
        EXPECT_EQ(draw(0x80093D18, pl, pq, ol, oq, {static_cast<uint32_t>(r.t)}), r.result);
        EXPECT_EQ(look(pq), r.picture);
        EXPECT_EQ(look(oq), r.overlay);
    }
}

TEST_F(Drawers, TheTimedBannerTintsTwiceAndFadesAfter123Frames) {
    const uint32_t pl = kTimedBannerLayer.address, ol = kTimedBannerOverlayLayer.address;
    const uint32_t pq = kTimedBannerQuads.at(1), oq = kTimedBannerOverlays.at(1);
    // Scale of row p: (p + 1) / 2, about (240, 194).
    const Row rows[] = {
        {0, 0, {236, 190, 8, 0xFFFFFF5F}, {236, 190, 8, 0xFFFFFF5F}},
        {17, 0, {228, 182, 24, 0xFFFFFFFF}, {228, 182, 24, 0xFF0F0FFF}},
        {77, 0, {224, 178, 32, 0xFFFFFFFF}, {224, 178, 32, 0xFF0000FF}},
        {78, 0, {220, 174, 40, 0xFFFFFFFF}, {220, 174, 40, 0xFFFFFFFF}},
        {81, 0, {216, 170, 48, 0xFFFFFFFF}, {216, 170, 48, 0xFFFFFFFF}},
        {119, 0, {212, 166, 56, 0xFFFFFFFF}, {212, 166, 56, 0xFF0000FF}},
        {122, 0, {208, 162, 64, 0xFFFFFF4B}, {208, 162, 64, 0xFF00004B}},
        {123, 1, {204, 158, 72, 0xFFFFFF00}, {204, 158, 72, 0xFF000000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        show(pl, ol);
        EXPECT_EQ(draw(0x800944F8, pl, pq, ol, oq, {static_cast<uint32_t>(r.t)}), r.result);
        EXPECT_EQ(look(pq), r.picture);
        EXPECT_EQ(look(oq), r.overlay);
    }
}

TEST_F(Drawers, TheTwoParticipantNoticeSlidesInTintsAndHidesAfter63Frames) {
    const uint32_t pl = kPairNoticeLayer.address, ol = kPairNoticeOverlayLayer.address;
    // The routine takes no arguments and reads its kind and frame from this record. Kind 1 is what
    // makes it draw quad 1 and overlay 1.
    xlate::write(ram, kPairNotice.address, PairNoticeState::kind, int16_t{1});
    const uint32_t pq = kPairNoticeQuads.at(1), oq = kPairNoticeOverlays.at(1);
    // The picture covers 300 pixels in 12 frames, from x 528 to 228. Each anchor row lifts a quad
    // by 6 from y 130, and at frame 62 both quads use row 9: 130 - 54 = 76.
    const Row rows[] = {
        {0, 0, {528, 130, 24, 0xFFFFFFFF}, {}},
        {12, 0, {228, 124, 24, 0xFFFFFFFF}, {228, 118, 24, 0xFFFFFF5F}},
        {23, 0, {228, 112, 24, 0xFFFFFFFF}, {228, 106, 24, 0x0F5FFFFF}},
        {41, 0, {228, 100, 24, 0xFFFFFFFF}, {228, 94, 24, 0x0057FFFF}},
        {50, 0, {228, 88, 24, 0xFFFFFF9F}, {228, 82, 24, 0x0057FF0F}},
        {62, 0, {228, 76, 24, 0xFFFFFF0F}, {228, 76, 24, 0x0057FF00}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        show(pl, ol);
        xlate::write(ram, kPairNotice.address, PairNoticeState::counter, static_cast<int16_t>(r.t));
        xlate::test::call(func_800984C4, ram, {});
        EXPECT_EQ(look(pq), r.picture);
        if (r.t >= 12) {
            EXPECT_EQ(look(oq), r.overlay);
        }
        EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::counter), r.t + 1);
    }
    // At 63 the routine hides both layers and still adds one, which is why the counter reads 64
    // after the further call that does nothing.
    xlate::write(ram, kPairNotice.address, PairNoticeState::counter, int16_t{63});
    xlate::test::call(func_800984C4, ram, {});
    EXPECT_TRUE(hidden(ram, pl));
    EXPECT_TRUE(hidden(ram, ol));
    // Hidden, it does nothing, its counter included.
    xlate::test::call(func_800984C4, ram, {});
    EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::counter), 64);
}

TEST_F(Drawers, TheStartBannerZoomsSlidesApartAndTurnsThePanelsOn) {
    front_end::test::record_only({0x8000D978});
    xlate::test::call(func_80094B78, ram, {});
    EXPECT_EQ(xlate::read(ram, kStartBannerState), 0);
    for (uint32_t k = 0; k < kStartBannerLayerCount; k++) {
        EXPECT_FALSE(hidden(ram, kStartBannerLayers.at(k))) << k;
    }
    EXPECT_EQ(look(kStartBannerQuads.at(1)), (Look{236, 96, 8, 0xFFFFFF00}));
    EXPECT_EQ(look(kStartBannerOverlays.at(1)), (Look{236, 96, 8, 0xFF000000}));
    // A stale slide, put there to show that the first step clears it. Without it the 0 checked at
    // frame 0 could simply be left over.
    xlate::write(ram, kStartBannerSlide, 9.0f);
    std::vector<Look> at;
    for (int32_t c = 0; c < 46; c++) {
        // Empties the trace before each step, so the two sounds checked at frame 0 can only come
        // from that step.
        front_end::test::reset_trace();
        front_end::test::record_only({0x8000D978});
        xlate::test::call(func_80094CAC, ram, {});
        if (c == 0) {
            ASSERT_EQ(front_end::test::trace().size(), 2u);
            EXPECT_EQ(front_end::test::trace()[0].a0, 0u);
            EXPECT_EQ(front_end::test::trace()[1].a0, 69u);
            EXPECT_EQ(xlate::read(ram, kStartBannerSlide), 0.0f);
            EXPECT_EQ(look(kStartBannerQuads.at(0)), (Look{216, 76, 48, 0xFFFFFF5F}));
            EXPECT_EQ(look(kStartBannerOverlays.at(0)).rgba, 0xFF00005Fu);
        }
        if (c == 5) {
            // The picture has shrunk from 48 by 4 a frame, 48 - 20 = 28, while the overlay still
            // has its starting width of 8.
            EXPECT_EQ(look(kStartBannerQuads.at(0)).width, 28);
            EXPECT_EQ(look(kStartBannerOverlays.at(0)).width, 8);
        }
        if (c == 17) {
            EXPECT_EQ(look(kStartBannerOverlays.at(1)), (Look{228, 88, 24, 0xFF0F0FFF}));
        }
        if (c == 36) {
            // The slide grew by 0, 1, 2 and 3: 6 x 3 apart from the centre.
            EXPECT_EQ(xlate::read(ram, kStartBannerSlide), 6.0f);
            // At rest a 24-wide piece starts at 240 - 12 = 228. A slide of 18 puts the left piece
            // at 210 and the right one at 246.
            EXPECT_EQ(look(kStartBannerQuads.at(1)), (Look{210, 88, 24, 0xFFFFFF7F}));
            EXPECT_EQ(look(kStartBannerQuads.at(2)), (Look{246, 88, 24, 0xFFFFFF7F}));
            EXPECT_EQ(look(kStartBannerOverlays.at(2)).rgba, 0xFF00007Fu);
        }
        // The opening flag holds through frame 44 and falls on the step for frame 45, the last of
        // the 46, so that step is left to the checks after the loop.
        if (c < 45) {
            EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::opening), 1) << c;
        }
    }
    EXPECT_EQ(xlate::read(ram, kStartBannerState), -1);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::opening), 0);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::panels_on), 1);
    for (uint32_t k = 0; k < kStartBannerLayerCount; k++) {
        EXPECT_TRUE(hidden(ram, kStartBannerLayers.at(k))) << k;
    }
    // Restarted, it slides from 0 again.
    xlate::test::call(func_80094B78, ram, {});
    xlate::write(ram, kStartBannerSlide, 50.0f);
    xlate::test::call(func_80094CAC, ram, {});
    EXPECT_EQ(xlate::read(ram, kStartBannerSlide), 0.0f);
}

TEST_F(Drawers, ADrawerWhosePictureLayerIsHiddenReturns1AndWritesNothing) {
    const uint32_t pl = kEndBannerLayer.address, ol = kEndBannerOverlayLayer.address;
    const uint32_t pq = kEndBannerQuads.at(0), oq = kEndBannerOverlays.at(0);
    // Only the overlay is shown, so a drawer that tested the wrong layer, or either of the two,
    // would draw and change memory. The snapshots below have to come after this call because it
    // writes to memory itself.
    set_layer_shown(ol);
    const auto hud = ram.bytes(kClockNodes.address, 0x800F1000 - kClockNodes.address);
    const auto heap = ram.bytes(engine::kHeapArea, engine::kHeapAreaSize);
    struct Drawer {
        uint32_t routine;
        std::vector<uint32_t> stack;
    };
    // Frame 3 is early in every one of these animations, where a shown banner would return 0. The
    // 1 expected here can therefore only come from the hidden picture layer.
    const Drawer drawers[] = {
        {0x80092D4C, {word(10.0f), 3, 0}}, {0x800935E8, {word(10.0f), 3, 10}}, {0x80093D18, {3}}, {0x800944F8, {3}}};
    for (const Drawer& d : drawers) {
        EXPECT_EQ(draw(d.routine, pl, pq, ol, oq, d.stack), 1u) << std::hex << d.routine;
    }
    xlate::test::call(func_800984C4, ram, {});
    EXPECT_EQ(ram.bytes(kClockNodes.address, 0x800F1000 - kClockNodes.address), hud);
    EXPECT_EQ(ram.bytes(engine::kHeapArea, engine::kHeapAreaSize), heap);
}

} // namespace
} // namespace brx::match::test
