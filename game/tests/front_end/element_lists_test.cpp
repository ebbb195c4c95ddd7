// An element's list of the frame: the matrix from pose and placement, the
// fixed head with its render mode and colours, the interpreter's part, the
// end; and the single end of an element that is not drawn.
#include <gtest/gtest.h>

#include <vector>

#include "display_list/commands.h"
#include "game/engine/scene_records.h"
#include "game/front_end/layer_records.h"
#include "screens_fixture.h"
#include "testsupport/display_list_checker.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

constexpr uint32_t kPose = 0x80130000;
// What a drawer's stand-in appends: a no-op naming the drawer.
constexpr uint32_t kMarker = dl::command(dl::kSpNoop);
// The one loader that type 0x0700 calls, which keeps the interpreter's part of the list down to a
// single mark and the tail call.
constexpr uint32_t kPictureLoader = 0x800B7344;

class ElementList : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        e = start_with_one_element();
        write(ram, e, ScreenElement::type, uint16_t{0x0700});
        write(ram, kScreenDriver.address, ScreenDriver::list_pointer, kElementList);
        write_pose(1.5f);
    }
    // All three angles are zero, so the matrix holds just scale and translation and its expected
    // values can be worked out by hand.
    void write_pose(float scale) {
        write(ram, kPose, ElementPose::x, 100.0f);
        write(ram, kPose, ElementPose::y, -50.0f);
        write(ram, kPose, ElementPose::z, 768.0f);
        for (uint32_t k = 0; k < 3; k++) {
            write(ram, kPose, ElementPose::angle, k, 0.0f);
        }
        write(ram, kPose, ElementPose::scale, scale);
    }
    // Draws the element and returns what lies between the list's fixed start and the advanced
    // pointer. It doesn't rewind the pointer, so a test that places more than once must do that
    // first.
    std::vector<uint32_t> place() {
        call(func_800978E8, ram, regs(e, kPose));
        std::vector<uint32_t> words;
        for (uint32_t at = kElementList; at < read(ram, kScreenDriver.address, ScreenDriver::list_pointer); at += 4) {
            words.push_back(ram.u32(at));
        }
        return words;
    }
    uint32_t e = 0;
};

TEST_F(ElementList, AShownElementGetsItsMatrixHeadDrawerAndEnd) {
    write(ram, e, ScreenElement::alpha, uint8_t{255});
    const uint32_t placement = rom::kElementPlacements.address + 2 * ElementPlacement::size;
    write(ram, placement, ElementPlacement::vertex_count, uint16_t{18});
    const std::vector<uint32_t> words = place();
    const uint32_t vertices = read(ram, placement, ElementPlacement::vertices) & 0x1FFFFFFF;
    // The load word carries the vertex count: 18 shifted left by 10 is 0x4800, and 18 times 16
    // less 1 is 0x11F, together 0x491F. The render mode and both colours come before the drawer's
    // mark, so they are in force when the placement's triangles are called.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x0400491F, vertices, dl::pipe_sync().w0, 0, 0xB900031D, 0x00552048,
                                            dl::environment_colour(0).w0, 0x000000FF, dl::primitive_colour(0).w0,
                                            0x000000FF, kMarker, kPictureLoader, dl::display_list_call(),
                                            brx::test::kPlacementLists + 0x20, dl::end_list().w0, 0}));
    // The node keeps the start of the list, not the advanced pointer.
    EXPECT_EQ(read(ram, ScreenElement::node.at(e), engine::SceneNode::display_list), kElementList);
    EXPECT_FALSE(not_drawn(e));

    // Placement 2's offsets (2, 4, -6) scale by 1.125 x 1.5.
    const uint32_t node = ScreenElement::node.at(e);
    // Entries 12 to 14 are the translation: 103.375, -43.25 and 757.875.
    EXPECT_FLOAT_EQ(read(ram, node, engine::SceneNode::local_matrix, 12), 100.0f + 2 * 1.6875f);
    EXPECT_FLOAT_EQ(read(ram, node, engine::SceneNode::local_matrix, 13), -50.0f + 4 * 1.6875f);
    EXPECT_FLOAT_EQ(read(ram, node, engine::SceneNode::local_matrix, 14), 768.0f - 6 * 1.6875f);

    // Beyond the exact words, the list as a whole must pass the walk.
    const auto walk = walk_element_list(kElementList);
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(ElementList, RenderModeAndColoursFollowAlphaBrightnessAndTheDefinitionsFlags) {
    struct Case {
        uint8_t alpha;
        int16_t brightness;
        uint16_t flags;
        uint32_t mode, environment, primitive;
    };
    // Alpha below 255 or flag 0x0800 selects the second render mode, and alpha is the primitive
    // colour's low byte. Up to brightness 255 the environment is black and the grey is 255 less
    // the brightness, so 128 gives 0x7F. At 300 the environment turns white and the grey is 300
    // less 256, 0x2C; flag 0x8000 makes that environment red.
    const Case cases[] = {
        {255, 255, 0, 0x00552048, 0x000000FF, 0x000000FF}, {255, 255, 0x0800, 0x005041C8, 0x000000FF, 0x000000FF},
        {254, 255, 0, 0x005041C8, 0x000000FF, 0x000000FE}, {255, 128, 0, 0x00552048, 0x000000FF, 0x7F7F7FFF},
        {80, 300, 0, 0x005041C8, 0xFFFFFFFF, 0x2C2C2C50},  {80, 300, 0x8000, 0x005041C8, 0xFF0000FF, 0x2C2C2C50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + 0x10000 * c.brightness);
        // Rewound for each row, so the word positions below hold every time.
        write(ram, kScreenDriver.address, ScreenDriver::list_pointer, kElementList);
        write(ram, e, ScreenElement::alpha, c.alpha);
        write(ram, e, ScreenElement::brightness, c.brightness);
        write(ram, definition(3, 2), ElementDefinition::flags, c.flags);
        const std::vector<uint32_t> words = place();
        // The length is settled before words are picked by position: 5 is the render mode, 7 the
        // environment colour and 9 the primitive colour.
        ASSERT_EQ(words.size(), 16u);
        EXPECT_EQ(words[5], c.mode);
        EXPECT_EQ(words[7], c.environment);
        EXPECT_EQ(words[9], c.primitive);
        // The grey is also stored in the element; it equals the primitive colour's top byte.
        EXPECT_EQ(read(ram, e, ScreenElement::grey), c.primitive >> 24);
    }
}

TEST_F(ElementList, ATransparentElementOrACoveredScreenGetsOnlyTheEndAndIsNotDrawn) {
    // Either condition is enough alone: the first pair has alpha 0 with no layer, the second full
    // alpha under a layer of 1.
    for (const auto& [alpha, layer] : {std::pair{0, 0}, std::pair{255, 1}}) {
        write(ram, kScreenDriver.address, ScreenDriver::list_pointer, kElementList);
        write(ram, e, ScreenElement::alpha, static_cast<uint8_t>(alpha));
        write(ram, kOverlayLayers.address, OverlayLayers::panel_alpha, layer);
        reset_trace();
        EXPECT_EQ(place(), (std::vector<uint32_t>{dl::end_list().w0, 0}));
        EXPECT_TRUE(not_drawn(e));
        EXPECT_TRUE(trace().empty()) << "no drawer";
        // The node still gets a list, the lone end command, so whatever follows its pointer stops
        // at once and doesn't run into an earlier list.
        EXPECT_EQ(read(ram, ScreenElement::node.at(e), engine::SceneNode::display_list), kElementList);
    }
}

} // namespace
} // namespace brx::front_end::test
