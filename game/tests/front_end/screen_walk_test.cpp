// The screens' frame over the mapped overlay: the flags each element is
// animated with, faded screens leaving the scene, the exit fade with the
// frame's result, and the help texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "drawer_fixture.h"
#include "game/engine/text_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/menu_records.h"
#include "screens_fixture.h"
#include "trig_fixture.h"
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

// The fullest frame the screens can make, every element showing. The game
// bounds neither its list half nor its vertex half, so the tests measure
// what one walk writes into them.
class FullFrame : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        elements_ = brx::test::write_full_screens(ram, kDefinitions, kPlacements, types());
        before_start();
        start();
        on_call(0x800B85EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    }
    // Pictures whose loader, marked, draws one command: the screens' own share.
    virtual std::span<const uint16_t> types() const { return kPictures; }
    virtual void before_start() {}

    static uint32_t nth(uint32_t k) { return kElementBlock + ScreenElement::size * k; }
    uint32_t list_of(uint32_t k) const { return read(ram, ScreenElement::node.at(nth(k)), SceneNode::display_list); }
    struct Use {
        uint32_t bytes, vertices;
        uint32_t element_bytes = 0; // of the elements' lists alone
    };
    // Shows the elements `shown` picks, walks once and gives the bytes of
    // list and the vertices the frame took from its halves.
    template <typename Shown>
    Use walk_showing(Shown shown) {
        for (uint32_t k = 0; k < elements_; k++) {
            write(ram, nth(k), ScreenElement::alpha, static_cast<uint8_t>(shown(k) ? 255 : 0));
        }
        xlate::test::call(xlate::get_function(0x80099238), ram, {});
        const uint32_t h = read(ram, kScreenDriver.address, ScreenDriver::list_half);
        const uint32_t list = read(ram, kScreenDriver.address, ScreenDriver::list_pointer) - kListBlock - 0x8000 * h;
        const uint32_t vertices =
            (read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer) - kVertexBlock - 0x2000 * h) / 16;
        return {list, vertices, list_of(elements_ - 1) + 8 - list_of(0)};
    }
    uint32_t elements_ = 0;

private:
    static constexpr uint16_t kPictures[] = {brx::test::kUnloadedPicture};
};

TEST_F(FullFrame, EveryElementTheRecordsAllowDrawnStaysWithinTheListAndVertexHalves) {
    // The overlay driver and the highlight add a share of their own to every
    // frame; what an element adds is its drawn list or one end command.
    constexpr uint32_t kDrawnBytes = 8 * 8; // head, loader's mark, placement call, end
    std::vector<uint32_t> bytes_by_run;
    for (const uint32_t shown : {elements_, elements_ / 2}) {
        SCOPED_TRACE(shown);
        const Use u = walk_showing([shown](uint32_t k) { return k < shown; });
        bytes_by_run.push_back(u.bytes);
        EXPECT_LE(u.bytes, 0x8000u);
        EXPECT_LE(u.vertices, 512u);
        for (uint32_t k = 0; k < elements_; k++) {
            EXPECT_EQ(not_drawn(nth(k)), k >= shown) << k;
        }
        for (uint32_t k = 0; k < shown; k += 37) {
            EXPECT_EQ(list_of(k + 1) - list_of(k), kDrawnBytes) << k;
            const auto checked = walk_element_list(list_of(k));
            EXPECT_TRUE(checked.ok()) << k << ": " << checked.error;
        }
    }
    EXPECT_EQ(bytes_by_run[0] - bytes_by_run[1], (kDrawnBytes - 8) * (elements_ - elements_ / 2));
}

// The same screens with the drawers that write the most on their elements,
// the loaders giving a text image of 260 texels, the pairing grid all eight
// entries, the brackets lit.
class FullDrawerFrame : public FullFrame {
protected:
    static constexpr uint32_t kBox = 0x803B0000;
    static constexpr uint32_t kTexels = 0x803B1000;
    static constexpr uint32_t kText = 0x803B8000;
    static constexpr uint32_t kLitElement = 0x803C0000;

    std::span<const uint16_t> types() const override { return brx::test::kHeaviestDrawers; }
    void before_start() override {
        brx::test::place_sine_and_cosine(ram);
        for (const uint32_t list :
             {rom::kCardList.address, rom::kHeaderRowList.address, rom::kPairRowList.address,
              rom::kRecordRowList.address, rom::kSummaryRowList.address, rom::kRecordCardList.address,
              rom::kChartOverlayList.address, rom::kTextPaletteSetup.address}) {
            ram.set_words(list, {display_list::end_list().w0, 0});
        }
        // Every placement with the 32 vertices its block holds, as many as
        // the drawers' quads reach.
        for (uint32_t n = 0; n < kPlacements; n++) {
            write(ram, rom::kElementPlacements.address + ElementPlacement::size * n, ElementPlacement::vertex_count,
                  uint16_t{32});
        }
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::entry_count, int16_t{8});
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::first_participant, 2);
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::second_participant, 5);
        // The bracket match's pair: entrants 1 and 2.
        const uint32_t pair = engine::GameSetupRecord::pairs.at(engine::kGameSetup.address, 4);
        write(ram, pair, engine::SetupPairEntry::first, 1);
        write(ram, pair, engine::SetupPairEntry::second, 2);
        write(ram, kInputWords.address, InputWords::connected, 4);
        write(ram, kMenuInputWords.address, MenuInputWords::list_length, 10);
        // The command list's page: icon rows, a heading, the page line.
        for (const auto& [j, code] : {std::pair{0u, 0x35}, {1u, 0x80}, {2u, 0xB7}}) {
            write(ram, kRowWords, TableRows::word[j], code);
        }
        for (uint32_t k = 0; k < 7; k++) {
            write(ram, kChartBoundaries.address, ChartBoundaries::boundary[k], static_cast<int32_t>(60 * k));
        }
        write(ram, kScratchWords, NameEntryState::field, 1);
        write(ram, kScreenDriver.address, ScreenDriver::pulse, uint8_t{0xC0});
        ram.fill(kText, 16, 'A');
        ram.set_u8(kText + 16, 0);
        answer_loaders();
    }
    void SetUp() override {
        FullFrame::SetUp();
        // The brackets light their lines by the action of screen 16's cursor
        // element, which this screen set has not.
        ram.fill(kLitElement, 2 * ScreenElement::size, 0);
        write(ram, kLitElement, ScreenElement::definition, kLitElement + ScreenElement::size);
        write(ram, kLitElement + ScreenElement::size, ElementDefinition::action, int16_t{0x42A});
        write(ram, kScreens.at(16), FrontEndScreen::first_element, kLitElement);
    }
    // The loaders give the box of 260 texels, the text getters a text.
    void answer_loaders() {
        write(ram, kBox, engine::TextBox::image, kTexels);
        write(ram, kBox, engine::TextBox::width, uint16_t{264});
        write(ram, kBox, engine::TextBox::height, uint16_t{14});
        write(ram, kBox, engine::TextBox::text_width, uint16_t{260});
        on_every_call(kImageGetter, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kBox); });
        answer_loaders_with_box(kBox, kTexels);
        for (const uint32_t a :
             {0x800BC254u, 0x800BC294u, 0x800BC2ECu, 0x800BBB68u, 0x800956A8u, 0x8002980Cu, 0x80029544u}) {
            on_every_call(a, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kText); });
        }
        on_every_call(0x800BC344, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 2; });
        on_every_call(0x80028614, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(8u << 16 | 24u); });
    }
    uint32_t first_of(uint16_t type) const {
        for (uint32_t k = 0; k < elements_; k++) {
            if (read(ram, nth(k), ScreenElement::type) == type) {
                return k;
            }
        }
        return elements_;
    }
};

// Each drawer's share is measured from the walk: what the elements' lists
// grow by with that one element shown, its own list less the end it has
// anyway. One element of each together stays within both halves; the
// records allow far more, and the game checks neither half.
TEST_F(FullDrawerFrame, OneOfEachHeaviestDrawerAddsItsMeasuredShareAndStaysWithinTheHalves) {
    const Use none = walk_showing([](uint32_t) { return false; });
    EXPECT_EQ(none.vertices, 0u);
    const std::vector<xlate::test::VertexBlock> tables = {
        {rom::kCommandRowShapes.address, rom::kCommandRowShapes.end() - rom::kCommandRowShapes.address},
        {rom::kPageLineShape.address, rom::kPageLineShape.end() - rom::kPageLineShape.address}};
    std::vector<uint32_t> firsts;
    uint32_t bytes = none.element_bytes, vertices = 0, most = 0;
    for (const uint16_t t : brx::test::kHeaviestDrawers) {
        SCOPED_TRACE(testing::Message() << std::hex << t);
        const uint32_t k = first_of(t);
        ASSERT_LT(k, elements_);
        firsts.push_back(k);
        const Use u = walk_showing([k](uint32_t j) { return j == k; });
        const uint32_t own = list_of(k + 1) - list_of(k);
        EXPECT_EQ(u.element_bytes - none.element_bytes, own - 8);
        EXPECT_GT(own, 7u * 8) << "the drawer appends nothing to the head, the placement's call and the end";
        const auto checked = walk_element_list(list_of(k), tables);
        EXPECT_TRUE(checked.ok()) << checked.error;
        bytes += own - 8;
        vertices += u.vertices;
        most = std::max(most, u.vertices);
    }
    const Use together =
        walk_showing([&](uint32_t j) { return std::find(firsts.begin(), firsts.end(), j) != firsts.end(); });
    EXPECT_EQ(together.element_bytes, bytes);
    EXPECT_EQ(together.vertices, vertices);
    EXPECT_LE(together.bytes, 0x8000u);
    EXPECT_LE(together.vertices, 512u);
    for (const uint32_t k : firsts) {
        const auto checked = walk_element_list(list_of(k), tables);
        EXPECT_TRUE(checked.ok()) << k << ": " << checked.error;
    }
    // The pairing grid alone takes nearly half the vertex half: a third one
    // would overrun it, and the records allow hundreds.
    EXPECT_EQ(512 / most, 2u);
}

} // namespace
} // namespace brx::front_end::test
