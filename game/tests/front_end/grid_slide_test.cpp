// The slide between the grid screens: the offset's steps onto ±144, the
// placement of both screens beside the slide or at their places against a
// reference on the console's CPU, and the page flip's fill and page rules.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/front_end/entry_selection.h"
#include "game/rom_data.h"
#include "menu_fixture.h"
#include "testsupport/mips_reference.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;
using G = engine::GameSetupRecord;

class GridSlide : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // Screen 23 shows view 1, screen 24 view 2.
        for (uint32_t s : {23u, 24u}) {
            const uint32_t descriptor = read(ram, record(s), FrontEndScreen::descriptor);
            // The descriptor's view number and the view's index in kScreenViews must agree: both
            // are s - 22, which view() uses as well.
            write(ram, descriptor, ScreenDescriptor::view, static_cast<uint8_t>(s - 22));
            // The y and z given here should come out unchanged as matrix elements 13 and 14; only
            // x, element 12, takes part in the slide.
            write(ram, view(s), ScreenView::translation, 1, int16_t{-20});
            write(ram, view(s), ScreenView::translation, 2, int16_t{300});
        }
    }
    static uint32_t view(uint32_t s) { return rom::kScreenViews.address + ScreenView::size * (s - 22); }
    int32_t slide() const { return read(ram, kMenuInputWords.address, MenuInputWords::slide); }
    int32_t speed() const { return read(ram, kMenuInputWords.address, MenuInputWords::slide_speed); }
    float matrix(uint32_t s, uint32_t k) const {
        return ram.f32(xlate::address_of(FrontEndScreen::node.at(record(s)), engine::SceneNode::local_matrix) + 4 * k);
    }
    // Past the recorders, so the hooks answer the routines' own calls.
    static xlate_func_t* real(uint32_t address) { return xlate::get_function(address); }
};

// The speed grows by 6 a frame, so the first two offsets are 6 and 18 from the start. At that rate
// the 144 units to screen 23's place take 7 frames and the 288 to screen 24's take 10, both inside
// the limit of 12.
TEST_F(GridSlide, TheOffsetSpeedsTowardItsScreensPlaceAndSnapsOntoIt) {
    for (const auto& [screen, start, target] :
         std::array<std::array<int32_t, 3>, 2>{{{23, 0, -144}, {24, -144, 144}}}) {
        set_screen(screen, 1);
        write(ram, kMenuInputWords.address, MenuInputWords::slide, start);
        std::vector<int32_t> offsets;
        // Stops on the first frame that lands on the target. A slide that ran past without
        // snapping would use up the 12 frames and fail the check on the last offset.
        for (int frame = 0; frame < 12 && (offsets.empty() || offsets.back() != target); frame++) {
            call(real(0x800A3C00), ram, {});
            offsets.push_back(slide());
        }
        EXPECT_EQ(offsets.back(), target);
        // Snapping must also clear the speed, or the next slide's first step would be larger than
        // 6.
        EXPECT_EQ(speed(), 0);
        EXPECT_EQ(offsets[0], start + (target > start ? 6 : -6));
        EXPECT_EQ(offsets[1], start + (target > start ? 18 : -18));
    }
    EXPECT_EQ(speed(), 0);
    set_screen(17, 1);
    write(ram, kMenuInputWords.address, MenuInputWords::slide, 5);
    call(real(0x800A3C00), ram, {});
    EXPECT_EQ(slide(), 5) << "no other screen slides";
}

// The x placed is the view's own x plus the screen's place, less the slide, plus an offset from
// the table when the layout is nonzero. The fractions and very small or large offsets exercise the
// rounding from double to float.
TEST_F(GridSlide, ThePlacementsFollowTheSlideOrTheFixedPlacesAsOnTheConsole) {
    struct Case {
        int16_t x;
        int32_t slide;
        int32_t layout;
        std::array<double, 4> offsets;
    };
    const Case cases[] = {
        {0, -144, 1, {0.0, 0.0, 0.0, 0.0}},
        {37, -90, 1, {0.1, -0.3, 12345.678901, 1e-9}},
        {-211, 144, 1, {-0.7, 2.5e-8, 3.3, -1.0 / 3.0}},
        {-211, 17, 0, {-0.7, 2.5e-8, 1.0 / 3.0, -123456.789}},
    };
    std::vector<uint32_t> input;
    std::vector<float> placed;
    for (const Case& c : cases) {
        for (uint32_t k = 0; k < 4; k++) {
            // The first pair of offsets serves screens 23 and 24 when the layout is nonzero, the
            // second pair when it is 0. The pairs differ within each case but the first, so taking
            // the wrong one shows.
            ram.set_f64(rom::kGridSlideOffsets.address + 8 * k, c.offsets[k]);
        }
        for (uint32_t s : {23u, 24u}) {
            write(ram, view(s), ScreenView::translation, 0, c.x);
        }
        write(ram, kMenuInputWords.address, MenuInputWords::slide, c.slide);
        call(real(0x800A393C), ram, regs(static_cast<uint32_t>(c.layout)));
        for (uint32_t s : {23u, 24u}) {
            // Results and reference inputs are gathered in the same order, case by case with
            // screen 23 before 24, so that index i means the same placement in both.
            placed.push_back(matrix(s, 12));
            EXPECT_EQ(matrix(s, 13), -20.0f);
            EXPECT_EQ(matrix(s, 14), 300.0f);
            // Widened as a signed number first, so -211 goes to the reference as 0xFFFFFF2D and
            // not as a positive 16-bit value.
            input.push_back(static_cast<uint32_t>(int32_t{c.x}));
            input.push_back(static_cast<uint32_t>(c.slide));
            input.push_back(static_cast<uint32_t>(s == 23 ? -144 : 144));
            input.push_back(static_cast<uint32_t>(c.layout));
            xlate::test::append_double(input, c.offsets[(c.layout != 0 ? 0 : 2) + (s - 23)]);
        }
    }
    // With the slide at -144, screen 23 gets -144 + 144 = 0 and screen 24 gets 144 + 144 = 288.
    EXPECT_EQ(placed[0], 0.0f) << "settled on screen 23, its own x";
    EXPECT_EQ(placed[1], 288.0f) << "screen 24 a page to the right";
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("grid_slide", input);
    ASSERT_EQ(out.size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); i++) {
        // Compares the bits of the floats, so even a difference in the last place fails.
        EXPECT_EQ(xlate::test::float_word(placed[i]), out[i]) << "placement " << i;
    }
}

// Direction -1 always ends on screen 23 and 1 on screen 24, even when that screen is already
// showing. Pages run 0..4 and wrap, and page 4 is passed over unless bit 0x10 or 0x20 of available
// is set: from page 0 going back, the result is 3 with neither bit and 4 with 0x10.
TEST_F(GridSlide, AFlipEmptiesTheScreenLeftFillsTheOtherAndTurnsThePageOverTheSkippedOne) {
    struct Case {
        int16_t screen;
        int32_t direction;
        int16_t page;
        uint16_t available;
        int16_t page_after;
        int16_t screen_after;
        int32_t slide_after;
    };
    const Case cases[] = {
        {24, -1, 1, 0, 0, 23, -144}, {23, -1, 0, 0, 3, 23, -144},  {23, -1, 0, 0x10, 4, 23, -144},
        {23, 1, 3, 0, 0, 24, 144},   {23, 1, 3, 0x20, 4, 24, 144}, {24, 1, 4, 0x30, 0, 24, 144},
    };
    for (const Case& c : cases) {
        reset_trace();
        set_screen(c.screen, 1);
        write(ram, engine::kGameSetup.address, G::page, c.page);
        write(ram, engine::kGameSetup.address, G::available, c.available);
        // The nonzero speed and the zeroed view make sure that the 0 and the 5 checked afterwards
        // were written by the flip.
        write(ram, kMenuInputWords.address, MenuInputWords::slide_speed, 30);
        write(ram, record(static_cast<uint32_t>(c.screen_after)), FrontEndScreen::view, int16_t{0});
        // The return value is the screen that was showing before the flip, not the one it leads
        // to.
        EXPECT_EQ(call(real(0x800A3CC4), ram, regs(sx(static_cast<uint32_t>(c.direction)))).v0_s32(), c.screen);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page), c.page_after);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page_entry), engine::kRosterPages.at(c.page_after))
            << "the fill reads the new page's entry";
        EXPECT_EQ(screen(), c.screen_after);
        EXPECT_EQ(slide(), c.slide_after);
        EXPECT_EQ(speed(), 0);
        EXPECT_EQ(read(ram, record(c.screen_after), FrontEndScreen::view), 5);
        std::vector<std::array<uint32_t, 2>> fills;
        // Other recorded calls are ignored, but the order of the fills is kept: the screen left is
        // emptied before the other is filled.
        for (const TracedCall& t : trace()) {
            if (t.address == 0x800B1964) {
                fills.push_back({t.a0, t.a1});
            }
        }
        std::vector<std::array<uint32_t, 2>> expected;
        // When the flip stays on its screen, nothing is emptied and the one call refills that
        // screen with the new page.
        if (c.screen != c.screen_after) {
            expected.push_back({static_cast<uint32_t>(c.screen), 0xFFFFFFFFu});
        }
        expected.push_back({static_cast<uint32_t>(c.screen_after), 1u});
        EXPECT_EQ(fills, expected) << c.screen << " " << c.direction;
    }
}

} // namespace
} // namespace brx::front_end::test
