// The fades over the fade rectangle from the alphas the match leaves them,
// and the clock records after whole seconds and minutes.
#include <gtest/gtest.h>

#include <vector>

#include "game/engine/scene_records.h"
#include "game/match/fades_clocks.h"
#include "game/match/participant_records.h"
#include "game/match/scene_records.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::record_only;
using front_end::test::trace;
using xlate::test::regs;

// An address picked by the test for the draw record that SetUp hangs on the fade node; its first
// word holds the not-drawn bit the fades set and clear.
constexpr uint32_t kDrawRecord = 0x80300000;
constexpr uint32_t kFadeNode = MatchScene::fade_node.at(kMatchScene.address);
constexpr uint32_t kFill = 0x800080EC;
// Bits apart from the not-drawn one, planted in the record's first word so that run can check a
// fade leaves them as they were.
constexpr uint32_t kOtherBits = 0x01000001;

class Fades : public MatchFixture {
protected:
    void SetUp() override {
        map();
        // Calls to the fill are recorded instead of drawing anything, so trace() holds one entry
        // for each rebuilt fill with its arguments.
        record_only({kFill});
        xlate::write(ram, kFadeNode, engine::SceneNode::first_record, kDrawRecord);
        ram.set_u32(kDrawRecord, kOtherBits);
    }
    void set_alpha(int16_t alpha) { xlate::write(ram, kMatchScene.address, MatchScene::fade_alpha, alpha); }
    int16_t alpha() const { return xlate::read(ram, kMatchScene.address, MatchScene::fade_alpha); }
    bool not_drawn() const { return (ram.u32(kDrawRecord) & engine::kDrawRecordNotDrawn) != 0; }
    // Steps the fade until it returns 0; the alphas it drew with.
    std::vector<int> run(xlate_func_t* fade) {
        std::vector<int> alphas;
        // A full fade takes about 30 steps of 8, so 64 calls are ample and a fade that never
        // returns 0 fails the test instead of hanging it.
        for (int call = 0; call < 64; call++) {
            if (xlate::test::call(fade, ram, regs(0x1FF, 0x180, 0x7F)).v0_u32() == 0) {
                return alphas;
            }
            EXPECT_EQ(ram.u32(kDrawRecord) & ~engine::kDrawRecordNotDrawn, kOtherBits);
            alphas.push_back(alpha());
        }
        ADD_FAILURE() << "the fade did not end";
        return alphas;
    }
};

// Both ends are included when the step lands on them, and the sign of the step picks the
// direction: steps(247, 15, -8) gives 30 values. The step must not be 0.
std::vector<int> steps(int from, int to, int step) {
    std::vector<int> out;
    for (int a = from; step > 0 ? a <= to : a >= to; a += step) {
        out.push_back(a);
    }
    return out;
}

TEST_F(Fades, TheOpeningFadeDrawsThirtyTimesFromSolidAndThenHidesTheRectangle) {
    set_alpha(255);
    // From 255 the first draw is already one step down, at 247; the 30th is at 15, and the next
    // call finds 15, hides the rectangle and leaves the alpha there.
    EXPECT_EQ(run(func_8009DDF0), steps(247, 15, -8));
    EXPECT_TRUE(not_drawn());
    EXPECT_EQ(alpha(), 15);
    // Each step rebuilt the fill in the low bytes of the colour.
    ASSERT_EQ(trace().size(), 30u);
    EXPECT_EQ(trace()[0].a0, kFadeNode);
    EXPECT_EQ(trace()[0].a1, 0xFFu);
    EXPECT_EQ(trace()[0].a2, 0x80u);
    EXPECT_EQ(trace()[0].a3, 0x7Fu);
    // Over: every further call returns 0 at once.
    EXPECT_EQ(xlate::test::call(func_8009DDF0, ram, regs(0, 0, 0)).v0_u32(), 0u);
    EXPECT_EQ(trace().size(), 30u);
}

TEST_F(Fades, TheClosingFadeShowsTheRectangleAndClampsItsLastStep) {
    struct Case {
        int16_t from;
        std::vector<int> drawn;
    };
    // From 16 the steps reach 248, and the next would be 256, so the last draw is clamped to 255;
    // from 15 they land on 255 exactly.
    std::vector<int> from_16 = steps(24, 248, 8);
    from_16.push_back(255);
    const Case cases[] = {{15, steps(23, 255, 8)}, {250, {255}}, {255, {}}, {16, from_16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        set_alpha(c.from);
        // The rectangle starts hidden, so finding it shown proves that a step cleared the bit.
        // From 255 the fade is over on its first call and the rectangle stays hidden.
        ram.set_u32(kDrawRecord, kOtherBits | engine::kDrawRecordNotDrawn);
        EXPECT_EQ(run(func_8009DD58), c.drawn);
        EXPECT_EQ(alpha(), 255);
        EXPECT_EQ(not_drawn(), c.drawn.empty());
    }
}

TEST_F(Fades, TheOpeningFadeHidesAtSixteenAndBelow) {
    // The alpha is compared as a signed value, so -40 also counts as over; in each case it is left
    // unchanged.
    for (int16_t from : {16, 9, 0, -40}) {
        set_alpha(from);
        ram.set_u32(kDrawRecord, kOtherBits);
        EXPECT_EQ(xlate::test::call(func_8009DDF0, ram, regs(0, 0, 0)).v0_u32(), 0u) << from;
        EXPECT_TRUE(not_drawn()) << from;
        EXPECT_EQ(alpha(), from);
    }
    // 17 is the lowest alpha that still draws: it steps to 9, and the following call hides the
    // rectangle.
    set_alpha(17);
    EXPECT_EQ(run(func_8009DDF0), std::vector<int>{9});
}

// A clock's starting values, how many times it is advanced and at how many ticks to the second,
// and the values it must end with.
struct ClockCase {
    int16_t minutes, seconds, ticks;
    int calls;
    int16_t per_second;
    int16_t want_minutes, want_seconds, want_ticks;
};

class Clocks : public MatchFixture {
protected:
    void SetUp() override { map(); }
};

TEST_F(Clocks, AdvanceCarriesTicksIntoSecondsAndSecondsIntoMinutes) {
    // 1800 calls are 60 seconds of 30 ticks. Minutes run on past 99 to 100. 40 ticks, already
    // beyond a second, become 41 and carry one second only, with the ticks going to 0 and not to
    // the remainder 11.
    const ClockCase cases[] = {
        {0, 0, 0, 29, 30, 0, 0, 29}, {0, 0, 0, 30, 30, 0, 1, 0},     {0, 0, 0, 1800, 30, 1, 0, 0},
        {0, 59, 29, 1, 30, 1, 0, 0}, {99, 59, 29, 1, 30, 100, 0, 0}, {0, 0, 0, 1, 1, 0, 1, 0},
        {0, 0, 40, 1, 30, 0, 1, 0},
    };
    const uint32_t clock = kMatchGlobals.address + MatchGlobals::match_clock.offset;
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minutes << ":" << c.seconds << "." << c.ticks << " x " << c.calls);
        xlate::write(ram, clock, ClockRecord::minutes, c.minutes);
        xlate::write(ram, clock, ClockRecord::seconds, c.seconds);
        xlate::write(ram, clock, ClockRecord::ticks, c.ticks);
        for (int i = 0; i < c.calls; i++) {
            xlate::test::call(func_8009DE70, ram, regs(clock, xlate::test::sx(static_cast<uint32_t>(c.per_second))));
        }
        EXPECT_EQ(xlate::read(ram, clock, ClockRecord::minutes), c.want_minutes);
        EXPECT_EQ(xlate::read(ram, clock, ClockRecord::seconds), c.want_seconds);
        EXPECT_EQ(xlate::read(ram, clock, ClockRecord::ticks), c.want_ticks);
    }
}

TEST_F(Clocks, SetStoresTheLowHalfwordsAndClearsTheTicks) {
    const uint32_t clock = MatchGlobals::pin_clocks.at(kMatchGlobals.address, 2);
    xlate::write(ram, clock, ClockRecord::ticks, int16_t{17});
    // The upper halves are filled to show that they are dropped: 0x10003 stores 3 minutes and
    // 0xFFFF0002 stores 2 seconds. The 17 ticks written before must go to 0.
    xlate::test::call(func_8009DEE8, ram, regs(clock, 0x10003, xlate::test::sx(0xFFFF0002)));
    EXPECT_EQ(xlate::read(ram, clock, ClockRecord::minutes), 3);
    EXPECT_EQ(xlate::read(ram, clock, ClockRecord::seconds), 2);
    EXPECT_EQ(xlate::read(ram, clock, ClockRecord::ticks), 0);
}

} // namespace
} // namespace brx::match::test
