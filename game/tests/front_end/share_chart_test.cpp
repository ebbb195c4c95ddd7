// The share chart's fan: its vertex order and colours, the pulsing
// selected sector, the colour of a missing seventh sector and the rim before
// the first boundary.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "game/system_library/trigonometry.h"
#include "trig_fixture.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kFan = 0x80158000;

// Runs the chart drawer on planted boundaries and tints, then compares the vertices in the pool
// with ones computed here.
class ShareChart : public DrawerFixture {
protected:
    void SetUp() override {
        DrawerFixture::SetUp();
        // Both the drawer and the expected vertices use the game's trigonometry, which needs its
        // tables in memory.
        brx::test::place_sine_and_cosine(ram);
        // Chart positions in degrees.
        ram.set_f64(rom::kChartAngleDivisor.address, 180.0);
        // With the divisor 180 set above, a chart unit becomes an angle of pi / 180, which is one
        // degree.
        ram.set_f64(rom::kChartAngleFactor.address, std::numbers::pi);
        // The red part runs from 10 to 70 and the pie order is the identity, so the colour of a
        // vertex tells which sector wrote it.
        for (uint32_t c = 0; c < 7; c++) {
            ram.set_u8(rom::kCardTints.address + 3 * c, static_cast<uint8_t>(10 * c + 10));
            ram.set_u8(rom::kCardTints.address + 3 * c + 1, 200);
            ram.set_u8(rom::kCardTints.address + 3 * c + 2, 0);
            ram.set_u8(rom::kPieOrder.address + c, static_cast<uint8_t>(c));
        }
    }
    // Everything the drawer reads has to be in place before run. The bounds fill the boundary
    // array from index 0, and each test passes all seven.
    void chart(std::initializer_list<int32_t> bounds, int16_t selected = 0, uint8_t pulse = 0) {
        uint32_t k = 0;
        for (const int32_t b : bounds) {
            write(ram, kChartBoundaries.address, ChartBoundaries::boundary[k++], b);
        }
        write(ram, kScreens.at(kChartScreen), FrontEndScreen::cursor, selected);
        write(ram, kScreenDriver.address, ScreenDriver::pulse, pulse);
        placement_vertices(kFan);
        answer({0x800B7344}, 0);
        // This address comes back as 0x80340000 in the second command of the list the drawer
        // writes.
        write(ram, rom::kElementPlacements.address, ElementPlacement::display_list, 0x00340000u);
        run(0x8009CE50, regs(kDrawerCell, kDrawerElement));
    }
    static uint32_t tint(uint32_t c, uint32_t alpha) { return dl::rgba(10 * c + 10, 200, 0, alpha); }
    // A rim vertex by the game's sine and cosine.
    Vertex at(int32_t degrees, uint32_t colour) {
        // The angle is worked out in double and narrowed once. The rim radius is 40, and y is
        // negated after truncation to a whole number.
        const auto angle = static_cast<float>(degrees * std::numbers::pi / 180.0);
        const auto turn = [&](xlate_func_t* routine) {
            xlate::test::CallArgs args;
            args.f12 = angle;
            return 40.0f * xlate::test::call(routine, ram, args).f0;
        };
        return {static_cast<int16_t>(turn(func_8001C970)),
                static_cast<int16_t>(-static_cast<int32_t>(turn(func_8001CB30))),
                0,
                0,
                0,
                colour};
    }
};

TEST_F(ShareChart, SixSectorsWriteTheCentreABoundaryVertexAtEachAndTheRimEveryFifteenUnits) {
    chart({0, 75, 150, 225, 300, 375, 0});
    std::vector<Vertex> want = {{0, 0, 0, 0, 0, 0x0000FFFF}};
    for (int32_t b = 0; b < 5; b++) {
        // The boundary vertex and the first rim vertex share a position, so each sector opens with
        // two equal vertices.
        want.push_back(at(75 * b, tint(static_cast<uint32_t>(b), 75)));
        for (int32_t pos = 75 * b; pos < 75 * b + 75; pos += 15) {
            want.push_back(at(pos, tint(static_cast<uint32_t>(b), 75)));
        }
    }
    EXPECT_EQ(pool_vertices(), want);
    // One centre and five spans of 75 units, each with 1 + 75 / 15 = 6 vertices, make 31.
    EXPECT_EQ(pool_vertices().size(), 31u);
    // The vertex command depends on that count: its low half 0x7DEF is 31 x 0x400 + 31 x 16 - 1.
    EXPECT_EQ(commands(), (std::vector<dl::CommandWords>{{0x04007DEF, kPoolStart & 0x1FFFFFFF},
                                                         {0x06000000, 0x80340000},
                                                         {dl::command(dl::kSpNoop), 0x800B7344},
                                                         {0x06000000, 0x000D4E10},
                                                         dl::end_list()}));
    EXPECT_EQ(xlate::read(ram, kChartDraws), 1);
}

TEST_F(ShareChart, TheSelectedSectorPulsesAtFullAlphaAndTheOthersShowAtHalf) {
    // The selection counts from one, so 3 picks colour index 2. The sector starts at vertex 1 + 2
    // x 6 = 13.
    chart({0, 75, 150, 225, 300, 375, 0}, 3, 0);
    const auto v = pool_vertices();
    // Sector of colour index 2 from its boundary vertex (index 13) on: its
    // colour x 128 / 255 at alpha 150.
    const uint32_t pulsed = dl::rgba(30 * 128 / 255, 200 * 128 / 255, 0, 150);
    for (uint32_t k = 13; k < 19; k++) {
        EXPECT_EQ(v[k].colour, pulsed) << k;
    }
    // The vertices on either side keep the plain tint and alpha 75, so the pulse does not spill
    // over the sector's edges.
    EXPECT_EQ(v[12].colour, tint(1, 75));
    EXPECT_EQ(v[19].colour, tint(3, 75));
}

TEST_F(ShareChart, ThePulseDarkensToHalfAndBrightensTowardsWhite) {
    // Level 0 gives 200 x 128 / 255 = 100, and the middle levels 127 and 128 both leave 200 alone.
    // At 254 about half of the remaining 55 is added, giving 227.
    for (const auto [level, want] : {std::pair{0, 100}, {127, 200}, {128, 200}, {254, 227}}) {
        write(ram, kScreenDriver.address, ScreenDriver::pulse, static_cast<uint8_t>(level));
        EXPECT_EQ(xlate::test::call(xlate::get_function(0x8009CD90), ram, regs(200)).v0_s32(), want) << level;
    }
}

TEST_F(ShareChart, AMissingSeventhSectorTakesColourSixAndTheRimBeforeTheFirstBoundarySectorZeros) {
    chart({0, 15, 30, 45, 60, 75, 0});
    auto v = pool_vertices();
    // Five spans of 15 units give two vertices each after the centre. The last sector then adds
    // its boundary at 75 and 20 rim vertices from 75 to 360: 1 + 10 + 21 = 32.
    ASSERT_EQ(v.size(), 32u);
    EXPECT_EQ(v[11], at(75, tint(6, 75)));
    EXPECT_EQ(v.back(), at(360, tint(6, 75)));

    reset();
    // The first boundary lies at 30, so the rim at 0 and 15 comes before any boundary vertex and
    // must already carry the tint of sector zero.
    chart({30, 375, 375, 375, 375, 375, 375});
    v = pool_vertices();
    EXPECT_EQ(v[1], at(0, tint(0, 75)));
    EXPECT_EQ(v[2], at(15, tint(0, 75)));
    EXPECT_EQ(v[3], at(30, tint(0, 75)));
}

} // namespace
} // namespace brx::front_end::test
