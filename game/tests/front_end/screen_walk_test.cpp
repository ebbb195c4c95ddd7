// The screens' frame over the mapped overlay: the flags each element is
// animated with, faded screens leaving the scene, the exit fade with the
// frame's result, and the help texts.
#include <gtest/gtest.h>

#include <vector>

#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_records.h"
#include "screens_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::SceneNode;
using xlate::read;
using xlate::write;
using xlate::test::sx;

class ScreenWalk : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The walk's own tests see the animation's calls, the help texts'
        // requests and its stores alone.
        record_only({0x80097F94, 0x80094254});
        ScreenCounts counts{};
        counts[0] = 3;
        counts[2] = 2;
        counts[35] = 1;
        write_screens(counts);
        write(ram, definition(0, 2), ElementDefinition::linked, int16_t{1});
        // Screens 2 and 35 settle in view 1; the view reset leaves them at 5.
        write(ram, descriptor(2), ScreenDescriptor::view, uint8_t{1});
        write(ram, descriptor(35), ScreenDescriptor::view, uint8_t{1});
        start();
        transition(0);
    }
    void transition(int32_t running) {
        on_call(0x800B85EC, [running](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(running)); });
    }
    void set_screen(int16_t screen) { write(ram, kMenuGlobals.address, MenuGlobals::screen, screen); }
    int32_t walk() {
        xlate::test::CallResult r = xlate::test::call(xlate::get_function(0x80099238), ram, {});
        return r.v0_s32();
    }
    std::vector<std::pair<uint32_t, uint32_t>> animated() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const TracedCall& c : trace()) {
            if (c.address == 0x80097F94) {
                out.emplace_back(c.a0, c.a1);
            }
        }
        return out;
    }
};

TEST_F(ScreenWalk, ElementsGetTheirFlagsAndAFadedScreenLeavesTheSceneUntilAnElementShows) {
    set_screen(0);
    write(ram, element(0, 1), ScreenElement::alpha, uint8_t{255});
    walk();
    // This frame's halves: the list's opens with an end, the element's list follows.
    EXPECT_EQ(read(ram, kScreenDriver.address, ScreenDriver::list_half), 1u);
    EXPECT_EQ(read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer), kVertexBlock + 0x2000);
    EXPECT_EQ(ram.u32(kListBlock + 0x8000), display_list::end_list().w0);
    const uint32_t list = read(ram, ScreenElement::node.at(element(0, 1)), SceneNode::display_list);
    EXPECT_GT(list, kListBlock + 0x8000);
    const auto checked = walk_element_list(list);
    EXPECT_TRUE(checked.ok()) << checked.error;
    EXPECT_LE(read(ram, kScreenDriver.address, ScreenDriver::list_pointer), kListBlock + 0x10000);
    using Calls = std::vector<std::pair<uint32_t, uint32_t>>;
    // Current and settled; element 1 is the cursor, element 2 links to it.
    EXPECT_EQ(animated(), (Calls{{element(0, 0), 5}, {element(0, 1), 7}, {element(0, 2), 13}}))
        << "screens 2 and 35 are neither current nor settled and have nothing showing";
    EXPECT_EQ(read(ram, FrontEndScreen::node.at(kScreens.at(2)), SceneNode::first_child), 0u);

    write(ram, element(2, 0), ScreenElement::alpha, uint8_t{9});
    reset_trace();
    transition(0);
    walk();
    const Calls calls = animated();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3], (std::pair{element(2, 0), 0u}));
    EXPECT_EQ(calls[4], (std::pair{element(2, 1), 2u}));
    EXPECT_EQ(read(ram, FrontEndScreen::node.at(kScreens.at(2)), SceneNode::first_child),
              ScreenElement::node.at(element(2, 0)));
}

TEST_F(ScreenWalk, TheExitFadeCountsToItsEndAndTheFrameLeavesHoldsOrFreezes) {
    struct Case {
        int32_t e, f;
        int16_t screen;
        int32_t running, exit_word;
        int32_t new_e, new_f, result, display_mode;
    };
    const Case cases[] = {
        {1040, 0, 0, 0, 0, 1055, 255, 1, 1}, {1055, 7, 0, 0, 0, 1055, 7, 1, 1},   {0, 10, 0, 0, 0, 0, 0, 0, 1},
        {100, 0, 0, 0, 0, 124, 0, 0, 1},     {2110, 5, 3, 0, -1, 2110, 5, 1, -1}, {1055, 0, 35, 0, 0, 1055, 0, 35, 1},
        {1055, 0, 35, 1, 0, 1055, 0, 1, 1},  {1100, 0, 3, 0, 0, 1100, 0, 3, 1},   {-1, 40, 0, 0, 0, -1, 40, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e << " on " << c.screen);
        reset_trace();
        transition(c.running);
        write(ram, kMenuGlobals.address, MenuGlobals::state, c.e);
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 1);
        write(ram, kMenuFrameWords.address, MenuFrameWords::title_counter, c.exit_word);
        write(ram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(c.f));
        set_screen(c.screen);
        EXPECT_EQ(walk(), c.result);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), c.new_e);
        EXPECT_EQ(static_cast<int32_t>(read(ram, kScreenDriver.address, ScreenDriver::fade)), c.new_f);
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), c.display_mode);
    }
}

TEST_F(ScreenWalk, HelpTextsAreRequestedOnlyWithoutATransitionAtFadeLevelZero) {
    set_screen(0);
    write(ram, kScreenDriver.address, ScreenDriver::zoom, 2.0f);
    write(ram, element(0, 1), ScreenElement::alpha, uint8_t{255});
    struct Case {
        int32_t running;
        uint32_t fade;
        std::vector<uint32_t> items;
    };
    const Case cases[] = {{0, 0, {0x200, 0x301}}, {1, 0, {}}, {0, 30, {}}};
    for (const Case& c : cases) {
        reset_trace();
        transition(c.running);
        write(ram, kScreenDriver.address, ScreenDriver::fade, c.fade);
        walk();
        std::vector<uint32_t> items;
        for (const TracedCall& t : trace()) {
            if (t.address == 0x80094254) {
                items.push_back(t.a0);
            }
        }
        EXPECT_EQ(items, c.items) << c.running << " " << c.fade;
    }
}

// The fullest frame the screens can make, every element showing, its
// picture loader marked by one command. The game bounds neither its list half nor its vertex
// half, so the test measures what one walk writes into them.
class FullFrame : public ScreensFixture {
protected:
    static constexpr uint32_t kDrawnBytes = 8 * 8; // head, drawer, placement call, end

    void SetUp() override {
        ScreensFixture::SetUp();
        elements_ = brx::test::write_full_screens(ram, kDefinitions, kPlacements);
        start();
        on_call(0x800B85EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    }
    static uint32_t nth(uint32_t k) { return kElementBlock + ScreenElement::size * k; }
    // Shows the first `shown` elements, walks once and gives the bytes of
    // list and the vertices the frame took from its halves.
    std::pair<uint32_t, uint32_t> walk_showing(uint32_t shown) {
        for (uint32_t k = 0; k < elements_; k++) {
            write(ram, nth(k), ScreenElement::alpha, static_cast<uint8_t>(k < shown ? 255 : 0));
        }
        xlate::test::call(xlate::get_function(0x80099238), ram, {});
        const uint32_t h = read(ram, kScreenDriver.address, ScreenDriver::list_half);
        const uint32_t list = read(ram, kScreenDriver.address, ScreenDriver::list_pointer) - kListBlock - 0x8000 * h;
        const uint32_t vertices =
            (read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer) - kVertexBlock - 0x2000 * h) / 16;
        return {list, vertices};
    }
    uint32_t elements_ = 0;
};

TEST_F(FullFrame, EveryElementTheRecordsAllowDrawnStaysWithinTheListAndVertexHalves) {
    // The overlay driver and the highlight add a share of their own to every
    // frame; what an element adds is its drawn list or one end command.
    std::vector<uint32_t> bytes_by_run;
    for (const uint32_t shown : {elements_, elements_ / 2}) {
        SCOPED_TRACE(shown);
        const auto [bytes, vertices] = walk_showing(shown);
        bytes_by_run.push_back(bytes);
        EXPECT_LE(bytes, 0x8000u);
        EXPECT_LE(vertices, 512u);
        for (uint32_t k = 0; k < elements_; k++) {
            EXPECT_EQ(not_drawn(nth(k)), k >= shown) << k;
        }
        for (uint32_t k = 0; k < shown; k += 37) {
            const auto checked = walk_element_list(read(ram, ScreenElement::node.at(nth(k)), SceneNode::display_list));
            EXPECT_TRUE(checked.ok()) << k << ": " << checked.error;
        }
    }
    EXPECT_EQ(bytes_by_run[0] - bytes_by_run[1], (kDrawnBytes - 8) * (elements_ - elements_ / 2));
}

} // namespace
} // namespace brx::front_end::test
