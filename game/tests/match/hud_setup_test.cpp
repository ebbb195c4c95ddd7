// The HUD's quads, layer nodes, set-up, frame draw and release: the command
// words of plain and image quads, the palette's IA16 conversion, the quad
// placer's truncation points, the objects the set-up creates hidden and in
// which order it loads their pictures, the drawers each frame runs and the
// heap given back whole by the release.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/scene.h"
#include "game/system_library/matrix_kit.h"
#include "hud_fixture.h"
#include "list_opening.h"
#include "testsupport/rdp_model.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::ModelRecord;
using front_end::test::trace;
using front_end::test::TracedCall;
using xlate::test::regs;
using xlate::test::sx;

// The first count notice quad and its layer serve as the sample objects. Tests that use them alone
// build them by hand with the quad and node routines, without the whole HUD set-up.
constexpr uint32_t kQuad = kCountNoticeQuads.address;
constexpr uint32_t kNode = kCountNoticeLayer.address;
constexpr uint32_t kOpening = 0x80610000;

// The set-up, frame and release through the function lookup: the binary
// links calls of them by name to their recorders, for the scene's tests.
xlate_func_t* hud_routine(uint32_t address) {
    return xlate::get_function(address);
}

uint32_t word(float f) {
    return std::bit_cast<uint32_t>(f);
}

class Hud : public HudFixture {
protected:
    uint32_t list_of(uint32_t quad) const { return xlate::read(ram, quad, ModelRecord::display_list); }
    uint32_t sub_list_of(uint32_t quad) const { return xlate::read(ram, quad, ModelRecord::face_list); }
    // The first four arguments go in registers and the rest on the stack, in the placer's order:
    // anchor x and y, scale x and y, then the four colour bytes. Passing f or rgba short would
    // shift what follows.
    void place(uint32_t node, uint32_t quad, int32_t x, int32_t y, std::vector<float> f, std::vector<uint32_t> rgba) {
        xlate::test::CallArgs args = regs(node, quad, sx(static_cast<uint32_t>(x)), sx(static_cast<uint32_t>(y)));
        for (const float v : f) {
            args.stack.push_back(word(v));
        }
        args.stack.insert(args.stack.end(), rgba.begin(), rgba.end());
        xlate::test::call(func_80092AE4, ram, args);
    }
    void set_up(uint32_t count) { xlate::test::call(hud_routine(0x800952EC), ram, regs(count)); }
    void release() { xlate::test::call(hud_routine(0x80095B80), ram, {}); }
    // Walks the quad's list as a caller would reach it, with the quad's own four vertices declared
    // as its vertex block. The quad must have been built first, since both addresses are read from
    // it.
    xlate::test::DisplayListWalk walk(uint32_t quad) {
        xlate::test::DisplayListRules rules;
        rules.vertex_blocks = {{xlate::read(ram, quad, ModelRecord::vertices), kQuadVertexBytes}};
        return front_end::test::walk_called_list(ram, list_of(quad), kOpening, rules);
    }
};

TEST_F(Hud, APlainQuadsSubListAndListAreTheShadedQuadsWords) {
    xlate::test::call(func_800926E8, ram, regs(kQuad));
    const uint32_t vertices = xlate::read(ram, kQuad, ModelRecord::vertices);
    const uint32_t sub = sub_list_of(kQuad);
    // The vertex command loads four vertices, 64 bytes, and the next draws two triangles, 0 1 2
    // and 2 1 3, which share the diagonal. The palette mode is set before the draw and put back
    // after it.
    EXPECT_EQ(list_words(sub, 6),
              (std::vector<uint32_t>{0xBA000E02, 0x00008000, 0x0400103F, vertices & 0x1FFFFFFF, 0xB1000204, 0x00040206,
                                     0xE7000000, 0, 0xBA000E02, 0x00008000, 0xB8000000, 0}));
    // The last command jumps to the sub-list without a return, so the sub-list's end command ends
    // the whole list.
    EXPECT_EQ(list_words(list_of(kQuad), 3),
              (std::vector<uint32_t>{0xB900031D, 0x0F0A4000, 0xFCFFFFFF, 0xFFFE793C, 0x06010000, sub - 0x80000000}));
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::loaded), 1);
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::face_count), 2);
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::vertex_count), 4);
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::texture_width), 1);
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::texture_height), 1);
    // The texture size is 1 x 1, so the scales are the size in pixels: 8 wide and 4 high.
    place(0, kQuad, 10, 20, {0.0f, 0.0f, 8.0f, 4.0f}, {1, 2, 3, 4});
    const auto w = walk(kQuad);
    ASSERT_TRUE(w.ok()) << w.error;
    // Without a sub-list the list ends after the combiner.
    xlate::write(ram, kQuad, ModelRecord::face_list, 0u);
    xlate::test::call(func_80092660, ram, regs(kQuad));
    EXPECT_EQ(ram.u32(list_of(kQuad) + 16), 0xB8000000u);
}

TEST_F(Hud, AnImageQuadIsPatchedToTranslucentTexelTimesShadeOverAnIa16Palette) {
    xlate::test::call(func_800926E8, ram, regs(kQuad));
    // Changes words of the lists that the call before it built, so the order of the two matters.
    // The sub-list's palette mode goes from 0x8000 to 0xC000, in step with the converted palette.
    xlate::test::call(func_80092A00, ram, regs(kQuad, 649, 648, 0));
    EXPECT_EQ(xlate::read(ram, kQuad, ModelRecord::texture_width), static_cast<int16_t>(kImageSide));
    EXPECT_EQ(list_words(list_of(kQuad), 2), (std::vector<uint32_t>{0xB900031D, 0x00504240, 0xFC121824, 0xFF33FFFF}));
    EXPECT_EQ(list_words(sub_list_of(kQuad), 1), (std::vector<uint32_t>{0xBA000E02, 0x0000C000}));
    const uint32_t palette = xlate::read(ram, kQuad, ModelRecord::palette);
    place(kNode, kQuad, 100, 50, {0.0f, 0.0f, 1.0f, 1.0f}, {255, 0, 0, 200});
    EXPECT_EQ(xlate::read(ram, kNode, engine::SceneNode::display_list), list_of(kQuad));
    const auto w = walk(kQuad);
    ASSERT_TRUE(w.ok()) << w.error;
    const uint32_t texels = xlate::read(ram, kQuad, ModelRecord::texels);
    // Declares the memory the list reads: the texels at half a byte each, 16 colours of two bytes,
    // and the vertices.
    xlate::test::RdpModel model(ram, {{texels, 8 + kImageSide * kImageSide / 2},
                                      {palette, 32},
                                      {xlate::read(ram, kQuad, ModelRecord::vertices), kQuadVertexBytes}});
    const auto run = model.run(w.commands);
    ASSERT_TRUE(run.ok()) << run.error;
    for (uint32_t k = 0; k < 16; k++) {
        EXPECT_EQ(model.palette_colour(k), ram.u16(palette + 2 * k)) << k;
        // The high byte is the intensity, full in all 16 entries: the picture's shape comes from
        // the low byte, the alpha, and its colour from the vertices.
        EXPECT_EQ(model.palette_colour(k) & 0xFF00, 0xFF00) << k;
    }
    // The four-bit image as loaded, a row of 16 texels to a 64-bit word;
    // odd rows have their halves swapped.
    for (uint32_t y = 0; y < kImageSide; y++) {
        // A tile's line counts 64-bit words, hence the 8. In row 1 the swapped halves put texel 8
        // first, so the high four bits read (8 + 1) & 15 = 9.
        const uint32_t row = model.tile(0).tile.line * 8 * y;
        EXPECT_EQ(model.tmem(row) >> 4, image_texel((y & 1) != 0 ? 8 : 0, y)) << y;
    }
    ASSERT_EQ(model.triangles().size(), 2u);
    // The first triangle has the top left, bottom left and top right corners, so together they
    // give both edges on each axis.
    const auto& first = model.triangles()[0].vertices;
    EXPECT_EQ(first[0].x, 100);
    EXPECT_EQ(first[0].y, 50);
    EXPECT_EQ(first[0].s, 32);
    EXPECT_EQ(first[1].y, 66);
    // Coordinates are in 1/32 texel and run from 32 to (16 - 1) * 32 - 1 = 479, one texel in from
    // either side of the picture.
    EXPECT_EQ(first[1].t, 15 * 32 - 1);
    EXPECT_EQ(first[2].x, 116);
    // The placer's 255, 0, 0, 200 packed into one word; 200 is 0xC8.
    EXPECT_EQ(first[2].colour, 0xFF0000C8u);
}

TEST_F(Hud, ThePaletteBecomesFullIntensityWithTheChannelsFiveBitsAsAlpha) {
    constexpr uint32_t kPalette = 0x80600000;
    struct Row {
        uint16_t entry;
        uint16_t red, green, blue;
    };
    // A channel of 0 gives alpha 0; otherwise the alpha is the five bits times 8, plus 7. In
    // 0x8C63 each channel is 17, and 17 * 8 + 7 = 143 (0x8F). The entry's own lowest bit makes no
    // difference: 0x07C0 has it clear and its full green still gives 0xFF.
    const Row rows[] = {
        {0xF801, 0xFFFF, 0xFF00, 0xFF00}, {0x07C0, 0xFF00, 0xFFFF, 0xFF00}, {0x003E, 0xFF00, 0xFF00, 0xFFFF},
        {0x0841, 0xFF0F, 0xFF0F, 0xFF00}, {0x8C63, 0xFF8F, 0xFF8F, 0xFF8F}, {0x0000, 0xFF00, 0xFF00, 0xFF00},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0x0042, 0xFF00, 0xFF0F, 0xFF0F},
    };
    for (uint32_t channel = 0; channel < 3; channel++) {
        // The conversion overwrites the palette in place, so it is filled again for each channel.
        // Eight rows written twice cover its 16 entries.
        for (uint32_t k = 0; k < 16; k++) {
            ram.set_u16(kPalette + 2 * k, rows[k % 8].entry);
        }
        xlate::test::call(func_8009290C, ram, regs(kPalette, channel));
        for (uint32_t k = 0; k < 16; k++) {
            const Row& r = rows[k % 8];
            const uint16_t want = channel == 0 ? r.red : channel == 1 ? r.green : r.blue;
            EXPECT_EQ(ram.u16(kPalette + 2 * k), want) << std::hex << r.entry << " channel " << channel;
        }
    }
}

// Left edges truncated in single precision, right edges in double: a scale a
// step above 1 brings the left edge to 231.999999 (232 in single), one a
// step below 1 the right edge to 247.9999995 (248 in single).
TEST_F(Hud, ThePlacerTruncatesTheNearEdgesInSingleAndTheFarOnesInDouble) {
    struct Row {
        const char* name;
        int16_t w;
        int32_t x;
        float ax, sx;
        int32_t x0, x1;
    };
    // The nearest floats on either side of 1. Half the width is 8, so each moves an edge by less
    // than a millionth of a pixel, which single precision near 240 can't hold and double can.
    const float above = std::nextafter(1.0f, 2.0f);
    const float below = std::nextafter(1.0f, 0.0f);
    // Truncation is toward zero, not down: 15 wide centred on 0 spans -7.5 to 7.5 and becomes -7
    // to 7. For the last row 5 * 1.5 = 7.5, so 240 - 3.75 = 236.25 gives 236 and 243.75 gives 243.
    const Row rows[] = {
        {"ax 0 starts at x", 16, 100, 0.0f, 1.0f, 100, 116},
        {"ax 0 odd width", 15, 100, 0.0f, 1.0f, 100, 115},
        {"centred odd width", 15, 240, 0.5f, 1.0f, 232, 247},
        {"centred even width", 16, 240, 0.5f, 1.0f, 232, 248},
        {"centred at 0 truncates toward 0", 15, 0, 0.5f, 1.0f, -7, 7},
        {"left edge in single", 16, 240, 0.5f, above, 232, 248},
        {"right edge in double", 16, 240, 0.5f, below, 232, 247},
        {"scaled odd width", 5, 240, 0.5f, 1.5f, 236, 243},
    };
    // The quad is built once; each row then replaces just its texture size, and the vertices stay
    // at the same address.
    xlate::test::call(func_800926E8, ram, regs(kQuad));
    const uint32_t v = xlate::read(ram, kQuad, ModelRecord::vertices);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        xlate::write(ram, kQuad, ModelRecord::texture_width, r.w);
        xlate::write(ram, kQuad, ModelRecord::texture_height, r.w);
        // Both axes get the same point, anchor, scale and size, so one pair of edges in a row
        // checks x and y together.
        place(0, kQuad, r.x, r.x, {r.ax, r.ax, r.sx, r.sx}, {9, 8, 7, 6});
        const int32_t s = (r.w - 1) * 32 - 1;
        // Position, then texture coordinates, in vertex order: top left, bottom left, top right,
        // bottom right.
        const int32_t want[4][4] = {{r.x0, r.x0, 32, 32}, {r.x0, r.x1, 32, s}, {r.x1, r.x0, s, 32}, {r.x1, r.x1, s, s}};
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t at = v + 16 * k;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::x), want[k][0]) << k;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::y), want[k][1]) << k;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::s), want[k][2]) << k;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::t), want[k][3]) << k;
            EXPECT_EQ(ram.u32(at + 12), 0x09080706u) << k;
        }
    }
}

TEST_F(Hud, ALayerNodeIsAHiddenFixedNodeOverTheScreensViewAndProjection) {
    xlate::test::call(func_800927EC, ram, regs(kNode));
    EXPECT_EQ(xlate::read(ram, kNode, engine::SceneNode::layer), 5);
    EXPECT_EQ(xlate::read(ram, kNode, engine::SceneNode::fixed), 1);
    EXPECT_TRUE(hidden(ram, kNode));
    const uint32_t record = xlate::read(ram, kNode, engine::SceneNode::first_record);
    // The value write_hud_tables put into the overlay's layer word, so the routine must read it
    // from there.
    EXPECT_EQ(ram.u32(xlate::address_of(record, engine::DrawRecord::depth_bias)), 0x40000000u);
    EXPECT_EQ(xlate::read(ram, record, engine::DrawRecord::view_position[2]), 100.0f);
    // The fixture starts the draw list empty, so the 1 is this node having entered itself.
    EXPECT_EQ(ram.u16(engine::kDrawListCount.address), 1u);
    // The kit's own view and projection of the screen, multiplied.
    constexpr uint32_t kView = 0x80600000, kProjection = 0x80600040, kProduct = 0x80600080;
    // Three floats follow the matrix address in registers and the others go on the stack.
    xlate::test::CallArgs view = regs(kView, word(0.0f), word(240.0f), word(-1.0f));
    view.stack = {word(0.0f), word(240.0f), word(0.0f), word(0.0f), word(-1.0f), word(0.0f)};
    xlate::test::call(func_8001C020, ram, view);
    xlate::test::CallArgs projection = regs(kProjection, word(0.0f), word(480.0f), word(0.0f));
    projection.stack = {word(240.0f), word(-1.0f), word(10.0f), word(1.0f)};
    xlate::test::call(func_8001C7B0, ram, projection);
    xlate::test::call(func_80002004, ram, regs(kView, kProjection, kProduct));
    for (uint32_t k = 0; k < 16; k++) {
        // Compared without a tolerance: the expected matrix comes from the game's own matrix
        // routines, so the floats must match exactly.
        EXPECT_EQ(xlate::read(ram, kNode, engine::SceneNode::draw_matrix[k]), xlate::rd_f32(ram, kProduct + 4 * k))
            << k;
    }
}

TEST_F(Hud, AClockNodeHoldsAnEmptySpriteListBehindAHiddenRecord) {
    const uint32_t node = kClockNodes.at(0);
    xlate::test::call(func_800925E0, ram, regs(node));
    EXPECT_EQ(xlate::read(ram, node, engine::SceneNode::layer), 5);
    const uint32_t list = xlate::read(ram, node, engine::SceneNode::display_list);
    ASSERT_NE(list, 0u);
    // The list starts with its end command, so the node can be drawn before a character has been
    // written to it.
    EXPECT_EQ(ram.u32(list), 0xB8000000u);
    EXPECT_TRUE(hidden(ram, node));
    const uint32_t record = xlate::read(ram, node, engine::SceneNode::first_record);
    EXPECT_EQ(ram.u32(xlate::address_of(record, engine::DrawRecord::depth_bias)), 0x3F000000u);
}

// Adds the player set-up that the badges depend on. Participant 0 gets the picture of badge pair 2
// and participant 1 gets none, so a single set-up covers both kinds of badge.
class HudSetUp : public Hud {
protected:
    void SetUp() override {
        Hud::SetUp();
        brx::test::write_player_setup(
            ram, {PositionValues{0x101, 2}, PositionValues{0, 1}, PositionValues{-1, 0}, PositionValues{-1, 0}});
    }
    // The test below compares this list's length with the draw list's count, so a layer added to
    // the set-up has to be added here as well.
    std::vector<uint32_t> every_layer() const {
        std::vector<uint32_t> out = {kCountNoticeLayer.address, kCountNoticeOverlayLayer.address,
                                     kPairNoticeLayer.address,  kPairNoticeOverlayLayer.address,
                                     kEndBannerLayer.address,   kEndBannerOverlayLayer.address,
                                     kTimedBannerLayer.address, kTimedBannerOverlayLayer.address};
        for (uint32_t k = 0; k < kClockCharacters; k++) {
            out.push_back(kClockNodes.at(k));
        }
        for (uint32_t g = 0; g < kCountdownGroups; g++) {
            out.push_back(kCountdownLayers.at(g));
            out.push_back(kCountdownOverlayLayers.at(g));
        }
        for (uint32_t k = 0; k < kStartBannerLayerCount; k++) {
            out.push_back(kStartBannerLayers.at(k));
        }
        for (uint32_t i = 0; i < kHudParticipants; i++) {
            for (const uint32_t n : {kIconLayers.at(i), kBackgroundLayers.at(i), kGlowLayers.at(i), kBadgeLayers.at(i),
                                     kBarLayers.at(i)}) {
                out.push_back(n);
            }
        }
        return out;
    }
};

TEST_F(HudSetUp, CreatesEveryObjectHiddenWithItsIdleStates) {
    // Two participants take part, yet the layers and icon entries of all kHudParticipants are
    // checked: the objects are created whatever the count is.
    set_up(2);
    EXPECT_EQ(xlate::read(ram, kHudParticipantCount), 2);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::closing), 0);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::opening), 1);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::panels_on), 0);
    // -1 stands for nothing showing in the banners, digits and icons; 0 is the rest value of the
    // count notice and the delay.
    EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::kind), -1);
    EXPECT_EQ(xlate::read(ram, kEndBanner.address, EndBannerState::delay), 0);
    EXPECT_EQ(xlate::read(ram, kTimedBanner.address, TimedBannerState::entry), -1);
    EXPECT_EQ(xlate::read(ram, kStartBannerState), -1);
    EXPECT_EQ(xlate::read(ram, kCountNotice.address, CountNoticeState::state), 0);
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::digit[0]), -1);
    EXPECT_EQ(xlate::read(ram, kCountdown.address, CountdownState::digit[1]), -1);
    for (uint32_t i = 0; i < kHudParticipants; i++) {
        EXPECT_EQ(xlate::read(ram, kIconsShown.address, IconsShown::icon[i]), -1) << i;
    }
    const auto layers = every_layer();
    for (const uint32_t n : layers) {
        EXPECT_TRUE(hidden(ram, n)) << std::hex << n;
    }
    // Equality also shows that the set-up enters no node that every_layer() leaves out.
    EXPECT_EQ(ram.u16(engine::kDrawListCount.address), layers.size());
    // Every quad's list is whole.
    for (const uint32_t quad : {kCountNoticeQuads.at(2), kCountdownOverlays.at(19), kTimedBannerQuads.at(2),
                                kBackgroundQuads.at(3), kBarQuads.at(0), kBadgeQuads.at(0), kBadgeQuads.at(1)}) {
        const auto w = walk(quad);
        EXPECT_TRUE(w.ok()) << std::hex << quad << ": " << w.error;
    }
}

TEST_F(HudSetUp, LoadsEveryPictureInItsOrderAndSharesThePanelPictures) {
    set_up(2);
    // The expected loads as pairs of picture and palette ids, 91 in all. Order counts because the
    // two lists are compared whole.
    std::vector<std::vector<uint32_t>> want;
    const auto image = [&](int32_t texels, uint32_t palette) {
        want.push_back({static_cast<uint32_t>(texels), palette});
    };
    for (int32_t i = 0; i < 3; i++) {
        image(649 + i, 648);
        image(645 + i, 644);
    }
    for (int32_t g = 0; g < 2; g++) {
        for (int32_t d = 0; d < 10; d++) {
            image(662 + d, 648);
            image(652 + d, 644);
        }
    }
    for (const int16_t t : kPairTexels) {
        image(t + 1, 629);
        image(t, 628);
    }
    for (uint32_t k = 0; k < 7; k++) {
        image(kEndTexels[k], 648);
        image(kEndOverlayTexels[k], 644);
    }
    // The entry of -1 has no picture, so it adds no load and nothing takes its place: six of the
    // seven entries give 12 loads.
    for (const int16_t t : kTimedTexels) {
        if (t >= 0) {
            image(t + 1, 648);
            image(t, 644);
        }
    }
    for (const int16_t t : kStartTexels) {
        image(t + 1, 648);
        image(t, 644);
    }
    // Background and glow of each participant, the badge of participant 0 only.
    image(0, 0);
    image(0, 0);
    image(0, 0);
    for (uint32_t i = 1; i < 4; i++) {
        image(0, 0);
        image(0, 0);
    }
    std::vector<std::vector<uint32_t>> got;
    for (const TracedCall& c : calls_of(0x80006540)) {
        got.push_back({c.a1, c.a2});
    }
    EXPECT_EQ(got, want);
    // The timed banner's entry without a picture stays a plain quad.
    EXPECT_EQ(ram.u32(list_of(kTimedBannerQuads.at(2)) + 4), 0x0F0A4000u);
    EXPECT_EQ(ram.u32(list_of(kTimedBannerQuads.at(3)) + 4), 0x00504240u);
    // Shared pictures: the quads keep no image words; participant 0's badge
    // is the pair of its port.
    for (const uint32_t quad : {kBackgroundQuads.at(0), kGlowQuads.at(3), kBadgeQuads.at(0)}) {
        EXPECT_EQ(xlate::read(ram, quad, ModelRecord::texels), 0u);
        EXPECT_EQ(xlate::read(ram, quad, ModelRecord::palette), 0u);
    }
    // The size is copied into the quad even though the picture isn't, as the placer needs it; a
    // badge without a picture keeps the plain quad's 1.
    EXPECT_EQ(xlate::read(ram, kBadgeQuads.at(0), ModelRecord::texture_width), static_cast<int16_t>(kImageSide));
    EXPECT_EQ(xlate::read(ram, kBadgeQuads.at(1), ModelRecord::texture_width), 1);
    const uint32_t badge_palette = xlate::read(ram, kBadgePairs.at(2), engine::ImagePair::palette);
    const auto badge = list_words(list_of(kBadgeQuads.at(0)), 4);
    // Word 5 of the list is the palette's physical address, so the borrowed pair is reached
    // through the list alone.
    EXPECT_EQ(badge[5], badge_palette - 0x80000000);
}

TEST_F(HudSetUp, LaysOutOnePanelPerParticipantByTheCount) {
    struct Row {
        uint32_t count;
        std::vector<uint32_t> layouts;
    };
    // One participant gets layout 1 and two get 1 and 3; from three on the layouts are taken in
    // order from 0.
    const Row rows[] = {{0, {}}, {1, {1}}, {2, {1, 3}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        // A fill pattern shows which panels the set-up writes: one past the count must still hold
        // it afterwards.
        for (uint32_t at = kPanels.address; at < kPanels.end; at += 4) {
            ram.set_u32(at, 0xA5A5A5A5);
        }
        set_up(r.count);
        for (uint32_t i = 0; i < kHudParticipants; i++) {
            const uint32_t panel = kPanels.at(i);
            if (i >= r.layouts.size()) {
                EXPECT_EQ(ram.u32(panel), 0xA5A5A5A5u) << i;
                continue;
            }
            const uint32_t layout = r.layouts[i];
            // The whole flags value equals the layout number, so a new panel has no flash bits
            // set.
            EXPECT_EQ(xlate::read(ram, panel, HudPanel::flags), layout) << i;
            EXPECT_EQ(xlate::read(ram, panel, HudPanel::x), kLayoutX[layout]) << i;
            EXPECT_EQ(xlate::read(ram, panel, HudPanel::y), kLayoutY[layout]) << i;
            EXPECT_EQ(xlate::read(ram, panel, HudPanel::blink), 0) << i;
            const uint32_t v = xlate::read(ram, kBackgroundQuads.at(i), ModelRecord::vertices);
            EXPECT_EQ(xlate::read(ram, v, engine::RspVertex::x), kLayoutX[layout]) << i;
            // Vertex 3 is the bottom right corner; the 16-line background is drawn at its own size
            // from the layout's point, so it ends at y + 16.
            EXPECT_EQ(xlate::read(ram, v + 48, engine::RspVertex::y), kLayoutY[layout] + 16) << i;
            EXPECT_EQ(xlate::read(ram, kBackgroundLayers.at(i), engine::SceneNode::display_list),
                      list_of(kBackgroundQuads.at(i)));
            EXPECT_TRUE(hidden(ram, kBackgroundLayers.at(i)));
        }
        // Gives this row's blocks back before the next set-up allocates its own.
        release();
    }
}

TEST_F(HudSetUp, TheReleaseGivesEveryBlockBackAndFreesNoSharedPictureThroughItsQuads) {
    // One block taken and given back puts the free list in place, so that heap_free_bytes has a
    // ring to walk for the starting figure.
    const uint32_t probe = xlate::test::call(func_800007F4, ram, regs(16)).v0_u32();
    xlate::test::call(func_800008FC, ram, regs(probe));
    const uint32_t free_before = heap_free_bytes(ram);
    const uint32_t in_use_before = ram.u32(engine::kHeapBlocksInUse);
    set_up(4);
    // Shows that the set-up did take memory; without this the equal figures after the release
    // would prove little.
    EXPECT_LT(heap_free_bytes(ram), free_before);
    // Read before the release, while the pairs still hold their addresses.
    const uint32_t shared[] = {xlate::read(ram, kBackgroundPair.address, engine::ImagePair::texels),
                               xlate::read(ram, kBackgroundPair.address, engine::ImagePair::palette),
                               xlate::read(ram, kGlowPair.address, engine::ImagePair::texels),
                               xlate::read(ram, kBadgePairs.at(2), engine::ImagePair::palette)};
    // Clears what the set-up recorded, so the counts below belong to the release alone.
    front_end::test::reset_trace();
    front_end::test::record_only({0x8002910C, 0x8002924C});
    release();
    EXPECT_EQ(heap_free_bytes(ram), free_before);
    EXPECT_EQ(ram.u32(engine::kHeapBlocksInUse), in_use_before);
    for (const uint32_t block : shared) {
        uint32_t frees = 0;
        for (const TracedCall& c : calls_of(0x800008FC)) {
            frees += c.a0 == block ? 1 : 0;
        }
        // The background is drawn by four quads but owned by one pair. Exactly one free means the
        // pair gave it back and the quads, which hold 0, did not.
        EXPECT_EQ(frees, 1u) << std::hex << block;
    }
    EXPECT_EQ(calls_of(0x8002924C).size(), 1u);
}

TEST_F(HudSetUp, TheFrameRunsTheDrawersUnpausedAndThePanelsAlways) {
    // notice says whether the pair notice's counter moves and others whether the start banner's
    // state does. calls lists the recorded routines in order, with one icon query for each
    // participant whose panel is drawn.
    struct Row {
        const char* name;
        uint32_t count, paused;
        uint8_t hidden_option;
        int16_t panels_on;
        bool notice, others;
        std::vector<std::string> calls;
        bool panels_hidden;
    };
    // The pair notice runs with two participants and not with three. A paused frame still draws
    // the panels, while panels_on at 0 or the option hides them. 0x10000 has a low half of 0, so
    // it counts as unpaused.
    const Row rows[] = {
        {"two participants", 2, 0, 0, 1, true, true, {"func_800976E8", "func_800DA380", "func_800DA380"}, false},
        {"three participants",
         3,
         0,
         0,
         1,
         false,
         true,
         {"func_800976E8", "func_800DA380", "func_800DA380", "func_800DA380"},
         false},
        {"paused", 2, 1, 0, 1, false, false, {"func_800DA380", "func_800DA380"}, false},
        {"only the low half counts",
         2,
         0x10000,
         0,
         1,
         true,
         true,
         {"func_800976E8", "func_800DA380", "func_800DA380"},
         false},
        {"panels off", 2, 0, 0, 0, true, true, {"func_800976E8"}, true},
        {"option hides the panels", 2, 1, 1, 1, false, false, {}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        set_up(r.count);
        // The set-up leaves these layers hidden, so they are shown by hand: a layer found hidden
        // afterwards was hidden by the frame.
        set_layer_shown(kBackgroundLayers.at(0));
        set_layer_shown(kIconLayers.at(1));
        set_layer_shown(kPairNoticeLayer.address);
        // Known starting values, so that one step is visible: 0 becomes 1 and 7 becomes 8.
        xlate::write(ram, kPairNotice.address, PairNoticeState::counter, int16_t{0});
        xlate::write(ram, kStartBannerState, int16_t{7});
        xlate::write(ram, kHudFlags.address, HudFlags::panels_on, r.panels_on);
        xlate::write(ram, engine::kOptions.address, engine::OptionBytes::hud_hidden, r.hidden_option);
        // Must follow the set-up, whose own calls would otherwise be in the list.
        front_end::test::reset_trace();
        front_end::test::record_only({0x8002910C, 0x8002924C});
        // No status icon.
        front_end::test::on_call(0x800DA380, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0xFFFFFFFF); });
        xlate::test::call(hud_routine(0x80095AF4), ram, regs(r.paused));
        EXPECT_EQ(front_end::test::traced_names(), r.calls);
        EXPECT_EQ(xlate::read(ram, kPairNotice.address, PairNoticeState::counter), r.notice ? 1 : 0);
        EXPECT_EQ(xlate::read(ram, kStartBannerState), r.others ? 8 : 7);
        EXPECT_EQ(hidden(ram, kBackgroundLayers.at(0)), r.panels_hidden);
        EXPECT_EQ(hidden(ram, kIconLayers.at(1)), r.panels_hidden);
        release();
    }
}

// The game uses each heap block unchecked; a quad whose block the heap
// cannot give ends the run naming the routine and the size.
using HudDeathTest = Hud;

TEST_F(HudDeathTest, ANearlyFullHeapEndsTheQuadsSetUpNamingItAndTheSize) {
    // Puts the free list in place, so the size of the block to take can be worked out from it.
    const uint32_t probe = xlate::test::call(func_800007F4, ram, regs(16)).v0_u32();
    xlate::test::call(func_800008FC, ram, regs(probe));
    // All but two units of the heap's one free block.
    xlate::test::call(func_800007F4, ram, regs(heap_free_bytes(ram) - 4 * engine::kHeapUnit));
    // The routine runs in a child process, so its exit doesn't end the test run. The 64 bytes
    // named are the size of four vertices of 16 bytes.
    EXPECT_EXIT(xlate::test::call(func_800926E8, ram, regs(kQuad)), testing::ExitedWithCode(1),
                "\\[brx\\] func_800926E8: the heap has no block of 64 bytes; the game cannot go on");
}

} // namespace
} // namespace brx::match::test
