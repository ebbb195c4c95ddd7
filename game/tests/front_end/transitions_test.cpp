// The camera transitions over the front-end overlay's image, with a table
// and curves planted in its data: forward and backward flights and their
// clocks, the choice among entries, setting a state at once, the refusal
// while a flight runs, the scene camera, and the screens' depth ease with
// its sound.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "front_end_trace.h"
#include "game/front_end/curve_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/transition_records.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "trig_fixture.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::OverlayFixture;
using T = TransitionState;
using xlate::test::regs;
using xlate::test::sx;

// The curve arrays start 0x1000 bytes below the keys, so the curve records of all the entries a
// test plants must fit in 0x1000 bytes, or the two overwrite each other.
constexpr uint32_t kCurveArrays = 0x800D0000; // overlay data
constexpr uint32_t kKeys = 0x800D1000;
constexpr uint32_t kScreen = 0x80300000;
constexpr int32_t kMinusOne = -1;

// plant_table packs the pair into one word with from in the upper half: {2, 5} becomes 0x00020005.
struct Entry {
    uint16_t from, to;
};

// A test calls plant_table before anything else, because that maps the overlay and clears the
// trace; the readers below then look at the transition state in ram.
class Transitions : public OverlayFixture {
protected:
    // Entry i's curve j runs through (0, 100 i + j), (30, ..+10), (60, ..+20),
    // (90 + j, ..+30): the last key time differs by curve.
    void plant_table(std::initializer_list<Entry> entries) {
        uint32_t i = 0;
        for (const Entry e : entries) {
            const uint32_t curves = kCurveArrays + i * kTransitionCurves * CurveRecord::size;
            plant_word(kTransitions.at(i), curves);
            plant_word(kTransitions.at(i) + 4, (uint32_t{e.from} << 16) | e.to);
            for (uint32_t j = 0; j < kTransitionCurves; j++) {
                const uint32_t keys = kKeys + (i * kTransitionCurves + j) * 4 * CurvePoint::size;
                plant_word(curves + j * CurveRecord::size, keys);
                plant_word(curves + j * CurveRecord::size + 4, 4);
                for (uint32_t k = 0; k < 4; k++) {
                    plant_f32(keys + k * CurvePoint::size, base(i, j) + 10.0f * static_cast<float>(k));
                    // The key's time is the upper half of the word at +4, hence the shift. Curve 8
                    // gets the times 0, 30, 60 and 98, so curves of one flight can end on
                    // different clocks.
                    plant_word(keys + k * CurvePoint::size + 4, (k < 3 ? 30 * k : 90 + j) << 16);
                }
            }
            i++;
        }
        for (; i < kTransitionEntries; i++) {
            // Rows past the planted ones are overwritten so that no pair already in the image can
            // match a state a test asks for.
            plant_word(kTransitions.at(i) + 4, 0xFFFFFFFF); // a state nothing asks for
        }
        // The table is planted before map(), the tick count written to ram after it. The clocks
        // expected below hold for 3 ticks a frame, with which a step moves a curve's time by 15.
        map();
        reset_trace();
        xlate::write(ram, kFrameTicks.address, FrameTicks::ticks, 3);
    }
    // First key value of a curve, distinct for each entry and curve: entry 1, curve 8 starts at
    // 108 and its last key is 30 higher, at 138. An output thus tells which entry it came from.
    static float base(uint32_t entry, uint32_t j) { return 100.0f * static_cast<float>(entry) + static_cast<float>(j); }

    int32_t run(uint32_t address, uint32_t a0 = 0, uint32_t a1 = 0) {
        return static_cast<int32_t>(xlate::test::call(xlate::get_function(address), ram, regs(a0, a1)).v0_u32());
    }
    // Asks for a flight from state a to state b. A flight that starts returns 0. A result of -1
    // has more than one meaning: a flight is running, no entry joins the states, or a same-state
    // pair was set at once.
    int32_t start(int32_t a, int32_t b) { return run(0x800B85EC, static_cast<uint32_t>(a), static_cast<uint32_t>(b)); }
    void step() { run(0x800B8368, 0); }
    int32_t time(uint32_t j) const { return xlate::read(ram, kTransitionState.address, T::times, j); }
    int32_t direction(uint32_t j) const { return xlate::read(ram, kTransitionState.address, T::directions, j); }
    float out(uint32_t j) const { return xlate::read(ram, kTransitionState.address, T::outputs, j); }
    float pose(uint32_t j) const { return xlate::read(ram, kTransitionState.address, T::pose, j); }
};

TEST_F(Transitions, ABackwardFlightStartsAtEachCurvesLastKeyAndFallsBy15PerFrame) {
    plant_table({{0, 1}, {2, 5}});
    run(0x800B825C);
    EXPECT_EQ(out(3), base(0, 3)) << "set-up: entry 0 at time 0";
    EXPECT_EQ(xlate::read(ram, kCameraDepth.address, CameraDepth::z), -768.0f);
    // The pair (5, 2) is entry 1's {2, 5} reversed, so the entry is flown backward, with direction
    // -1 and each clock at its own curve's last key.
    EXPECT_EQ(start(5, 2), 0);
    EXPECT_EQ(xlate::read(ram, kTransitionState.address, T::entry), 1);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        EXPECT_EQ(time(j), 90 + static_cast<int32_t>(j));
        EXPECT_EQ(direction(j), -1);
    }
    EXPECT_EQ(out(0), base(0, 0)) << "the outputs change from the next step on";
    // Six steps take curve 0 from 90 to exactly 0 and curve 8 from 98 to 8. Reaching 0 does not
    // end a curve; the seventh step goes below it for both (-15 and -7), which sets time and
    // direction to 0.
    for (int32_t frame = 1; frame <= 6; frame++) {
        step();
        EXPECT_EQ(time(0), 90 - 15 * frame);
        EXPECT_EQ(time(8), 98 - 15 * frame);
    }
    EXPECT_EQ(direction(0), -1) << "at 0, not yet below it";
    step();
    EXPECT_EQ(time(0), 0);
    EXPECT_EQ(direction(0), 0);
    EXPECT_EQ(direction(8), 0);
    EXPECT_EQ(out(8), base(1, 8)) << "back at the first key";
    EXPECT_EQ(pose(2), out(2));
}

TEST_F(Transitions, AForwardFlightRefusesOthersUntilItsCurvesPassTheirEnds) {
    plant_table({{1, 3}, {4, 4}, {1, 3}});
    // The pair (-1, -1) serves as a probe: it returns 0 when idle and -1 during a flight, and
    // starts nothing here.
    EXPECT_EQ(start(-1, -1), 0) << "idle";
    EXPECT_EQ(start(1, 3), 0);
    EXPECT_EQ(xlate::read(ram, kTransitionState.address, T::entry), 2) << "the later of two entries";
    EXPECT_EQ(start(-1, -1), -1);
    EXPECT_EQ(start(4, 4), -1);
    int frames = 0;
    // The limit of 20 keeps a flight that never ends from hanging the test.
    while (direction(0) != 0 && frames < 20) {
        step();
        frames++;
    }
    // 15, 30, ... 90, then 105 is past the last key.
    EXPECT_EQ(frames, 7);
    // Entry 2's curve 0 ends at 200 + 30 = 230. The clock goes back to 0 while the output keeps
    // the last key's value.
    EXPECT_EQ(out(0), base(2, 0) + 30.0f);
    EXPECT_EQ(time(0), 0);
    EXPECT_EQ(direction(8), 0) << "98 passed at 105 too";
    for (uint32_t j = 0; j < kPoseValues; j++) {
        EXPECT_EQ(pose(j), out(j));
    }
    EXPECT_EQ(start(3, 1), 0) << "idle again: the same entry backward";
    EXPECT_EQ(direction(0), -1);
}

TEST_F(Transitions, ASameStatePairSetsTheEndOfItsEntryAtOnce) {
    plant_table({{0, 4}, {2, 4}, {1, 3}});
    // Entries 0 and 1 both end at state 4 and the later one is taken. Curve 5 is set to its last
    // key, 105 + 30 = 135, without a step.
    EXPECT_EQ(start(4, 4), -1);
    EXPECT_EQ(xlate::read(ram, kTransitionState.address, T::entry), 1);
    EXPECT_EQ(out(5), base(1, 5) + 30.0f);
    EXPECT_EQ(direction(5), 0) << "nothing runs";
    EXPECT_EQ(start(7, 7), 0) << "no entry ends at 7";
    EXPECT_EQ(start(6, 1), -1) << "no entry between them";
    EXPECT_EQ(start(-2, 3), 0);
}

TEST_F(Transitions, ACurveWithoutKeysEndsAtZero) {
    plant_table({{2, 5}});
    const uint32_t first_curve = xlate::read(ram, kTransitions.at(0), TransitionEntry::curves);
    // The count is cleared in ram after mapping, through the curve address read back from the
    // table, so just curve 0 of the entry loses its keys.
    xlate::write(ram, first_curve, CurveRecord::count, 0);
    EXPECT_EQ(start(5, 5), -1);
    EXPECT_EQ(out(0), 0.0f);
    EXPECT_EQ(out(1), base(0, 1) + 30.0f);
    // With no last key to start from, curve 0's clock begins at 0, while curve 1 still begins at
    // its own last key time, 91.
    EXPECT_EQ(start(5, 2), 0);
    EXPECT_EQ(time(0), 0);
    EXPECT_EQ(time(1), 91);
}

TEST_F(Transitions, TheSceneCameraLooksAlongThePosesDepthAxis) {
    plant_table({{0, 1}});
    brx::test::place_trig_data(ram);
    xlate::wr_f32(ram, rom::kPositionDegreeFactor.address, static_cast<float>(brx::test::kPi / 180));
    // The routine is noted but not run, so the trace shows the arguments it was handed.
    record_only({0x80006860});
    for (uint32_t j = 0; j < kPoseValues; j++) {
        // Position (10, 20, 30) with the other pose values zero. With no turn, the target keeps y
        // at 20 and lies 500 further along z: 30 + 500 = 530.
        xlate::write(ram, kTransitionState.address, T::pose, j, j < 3 ? 10.0f * static_cast<float>(j + 1) : 0.0f);
    }
    run(0x800B8A04, kFrameRecords.at(1));
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a0, kFrameRecords.at(1));
    EXPECT_EQ(trace()[0].a1, std::bit_cast<uint32_t>(10.0f));
    EXPECT_EQ(trace()[0].a3, std::bit_cast<uint32_t>(30.0f));
    EXPECT_EQ(xlate::read(ram, kTransitionState.address, T::target, 2), 530.0f);
    EXPECT_EQ(xlate::read(ram, kTransitionState.address, T::target, 1), 20.0f);
}

TEST_F(Transitions, TheDepthEaseTakesElevenFramesWithItsSoundOnTheSixthAndStopsWhereItIs) {
    plant_table({{0, 1}});
    run(0x800B825C);
    xlate::write(ram, kScreenDriver.address, ScreenDriver::current_screen, kScreen);
    // A position step is worth 384 of depth: 0 asks for 0.0 and -1 for -384.
    auto go_to = [&](int16_t position) { xlate::write(ram, kScreen, FrontEndScreen::position, position); };
    auto depth = [&] { return xlate::read(ram, kCameraDepth.address, CameraDepth::z); };
    auto sounds = [&] {
        std::vector<uint32_t> ids;
        for (const TracedCall& c : trace()) {
            if (c.address == 0x8000D978) {
                ids.push_back(c.a0);
            }
        }
        return ids;
    };
    // The sound effect runs; the trace notes the id it was asked for.
    go_to(0); // 0.0, deeper than -768
    std::vector<int> sound_frames;
    int frames = 0;
    while (frames < 20) {
        // Comparing the number of sounds before and after the call gives the frame that asked for
        // one, which the trace alone does not tell.
        const std::size_t before = sounds().size();
        run(0x800B88A4);
        frames++;
        if (sounds().size() > before) {
            sound_frames.push_back(frames);
        }
        // The exact comparison works because the ease finishes on the target itself. Frames before
        // that must already have left -768, the first one included.
        if (depth() == 0.0f) {
            break;
        }
        EXPECT_GT(depth(), -768.0f);
    }
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(sound_frames, std::vector<int>{6});
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x406});
    EXPECT_EQ(xlate::read(ram, kDepthEase.address, DepthEase::target), 0.0f);

    go_to(-1); // -384: shallower
    for (int f = 0; f < 6; f++) {
        run(0x800B88A4);
    }
    // Going shallower asks for 0x405, where going deeper asked for 0x406.
    EXPECT_EQ(sounds().back(), 0x405u);
    const float held = depth();
    EXPECT_LT(held, 0.0f);
    EXPECT_GT(held, -384.0f);
    // The stored target is still 0.0, since the move to -384 never arrived. Asking for 0 again
    // therefore matches it, and the depth stays at the held value instead of easing back.
    go_to(0); // back to the target reached last: the ease stops where it is
    run(0x800B88A4);
    run(0x800B88A4);
    EXPECT_EQ(depth(), held);
    const int32_t progress = xlate::read(ram, kDepthEase.address, DepthEase::progress);
    go_to(-1);
    run(0x800B88A4);
    // Progress counts down as the ease runs. A value below the one saved before the pause shows
    // that it resumed rather than started over.
    EXPECT_LT(xlate::read(ram, kDepthEase.address, DepthEase::progress), progress) << "goes on from its progress";
}

} // namespace
} // namespace brx::front_end::test
