// One element's animation, frame by frame, over the mapped overlay: the
// pose, the fade, the pulse's brightness, the slot moves with their wrap,
// the bounce, the class motions and the place swap.
#include <gtest/gtest.h>

#include <vector>

#include "game/calling.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/rom_data.h"
#include "screens_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;

// The routine is told to write its pose here, and the tests read the result back from the same
// address.
constexpr uint32_t kPose = 0x80390200;
constexpr uint32_t kCurrent = 1;
// The top two nibbles of an element's flags give the first and last slot of its wrap range. 0xF000
// reads as first 15 and last 0, which holds no slot, so a target stays as set. The low byte is
// left free for the state bits the tests OR in.
constexpr uint16_t kNoRange = 0xF000;

// Runs the animation routine on one element per call, then compares the fields it updates in the
// element and the pose it writes. State carries over from call to call, so consecutive frame calls
// play an animation, and a test that reuses an element has to reset it with prepare.
class ElementAnimation : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        ScreenCounts counts{};
        counts[0] = 3;
        counts[22] = 3;
        write_screens(counts);
        start();
        // These two counts fix the step sizes behind the expected numbers: a fade in gains 3 of
        // speed a frame, a slow fade out gains 2. Other values here would invalidate the sequences
        // in the tests below.
        write(ram, kFrameTicks.address, FrameTicks::ticks, 3);
        write(ram, kFrameTicks.address, FrameTicks::half_ticks, 2);
        // The correction is a double, so its 64 bits are stored whole. It is subtracted from y: 30
        // - 4 - 0.5 gives the 25.5 seen throughout the tests.
        ram.set_u64(rom::kPoseYCorrection.address, std::bit_cast<uint64_t>(0.5));
        // 300 and, below, 0.25 differ from what the ordinary pulse and scale formulas give in the
        // tested rows, so seeing them in a result shows that the constant was used.
        ram.set_u32(rom::kFixedPulse.address, float_word(300.0f));
        ram.set_u32(rom::kVanishedScale.address, float_word(0.25f));
        const uint32_t s = kScreens.at(0);
        write(ram, s, FrontEndScreen::x_offset, int16_t{10});
        write(ram, s, FrontEndScreen::y_offset, int16_t{-4});
        write(ram, s, FrontEndScreen::depth_offset, int16_t{-384});
        write(ram, kScreenDriver.address, ScreenDriver::current_screen, s);
        // Element 2 is the current one, so elements 0 and 1 are animated as unselected elements
        // unless a test changes their state.
        write(ram, kScreenDriver.address, ScreenDriver::current_element, element(0, 2));
        for (uint32_t j = 0; j < 3; j++) {
            prepare(element(0, j), 0);
            prepare(element(22, j), 0);
        }
    }

    // A shown, settled element of class byte `c` at (20, 30) on slot 0.
    void prepare(uint32_t e, uint8_t c) {
        // The class byte and the definition flags sit in the record the element points to, so
        // resetting the element alone would leave them over from an earlier case.
        const uint32_t d = read(ram, e, ScreenElement::definition);
        write(ram, d, ElementDefinition::image_class, c);
        write(ram, d, ElementDefinition::flags, uint16_t{0});
        write(ram, e, ScreenElement::x, 20.0f);
        write(ram, e, ScreenElement::y, 30.0f);
        write(ram, e, ScreenElement::type, uint16_t{0});
        write(ram, e, ScreenElement::flags, kNoRange);
        // Alpha and brightness start at 255, the value a plain shown element heads for, with no
        // speed. A change after a frame therefore comes from what the test altered.
        write(ram, e, ScreenElement::alpha, uint8_t{255});
        write(ram, e, ScreenElement::alpha_speed, uint8_t{0});
        write(ram, e, ScreenElement::brightness, int16_t{255});
        write(ram, e, ScreenElement::brightness_speed, uint8_t{0});
        write(ram, e, ScreenElement::bounce, int16_t{0});
        write(ram, e, ScreenElement::bounce_steps, uint8_t{0});
        // Offset, target and both slot fields agree on slot 0, so no move begins. Writing another
        // target is enough to start one.
        write(ram, e, ScreenElement::slot_offset, int16_t{0});
        write(ram, e, ScreenElement::slot_velocity, int16_t{0});
        write(ram, e, ScreenElement::target_slot, uint8_t{0});
        write(ram, e, ScreenElement::slot, uint8_t{0});
        write(ram, e, ScreenElement::clamped_slot, uint8_t{0});
    }
    // One call is one frame. Bit 0 of `flags` marks the element's screen as current; 0 makes the
    // element fade out.
    void frame(uint32_t e, uint32_t flags = kCurrent, float zoom = 1.0f, uint32_t screen = 0) {
        // The zoom follows integer arguments, so it travels as the raw bits of the float in the
        // fourth register, and the screen's address goes on the stack as the fifth argument.
        xlate::test::CallArgs args = xlate::test::regs(e, flags, kPose, float_word(zoom));
        args.stack = {kScreens.at(screen)};
        xlate::test::call(xlate::get_function(0x80097F94), ram, args);
    }
    float angle(uint32_t k) const { return read(ram, kPose, ElementPose::angle, k); }
    uint32_t e0() const { return element(0, 0); }
    int16_t offset() const { return read(ram, e0(), ScreenElement::slot_offset); }
    int16_t velocity() const { return read(ram, e0(), ScreenElement::slot_velocity); }
};

TEST_F(ElementAnimation, ThePoseTakesTheScreensOffsetsTheYCorrectionAndTheZoom) {
    frame(e0(), kCurrent, 2.0f);
    // x is 20 + 10 from the screen's offset. The zoom of 2 reaches the scale but leaves the
    // position alone.
    EXPECT_EQ(read(ram, kPose, ElementPose::x), 30.0f);
    EXPECT_EQ(read(ram, kPose, ElementPose::y), 25.5f);
    EXPECT_EQ(read(ram, kPose, ElementPose::z), -384.0f);
    EXPECT_EQ(read(ram, kPose, ElementPose::scale), 2.0f);
    EXPECT_EQ(angle(0) + angle(1) + angle(2), 0.0f);
}

TEST_F(ElementAnimation, AlphaFadesInOverThirteenFramesAndOutWhenTheScreenIsNotCurrentOrHidden) {
    write(ram, e0(), ScreenElement::alpha, uint8_t{0});
    // The speed grows by 3 before it is added, so the steps are 3, 6, 9 and so on. The thirteenth
    // step is 39, and 234 + 39 passes 255, so alpha is clamped and the speed cleared.
    const std::vector<uint32_t> in = {3, 9, 18, 30, 45, 63, 84, 108, 135, 165, 198, 234, 255};
    std::vector<uint32_t> seen;
    for (size_t n = 0; n < in.size(); n++) {
        frame(e0());
        seen.push_back(read(ram, e0(), ScreenElement::alpha));
    }
    EXPECT_EQ(seen, in);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha_speed), 0);

    // Out: not current; slow fades grow the speed by the half step.
    write(ram, kScreenHistory.address, ScreenHistory::screen_changed, int16_t{1});
    // The speed grows by 2 a frame here: 255 - 2 - 4 = 249.
    frame(e0(), 0);
    frame(e0(), 0);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 249);
    // Bit 0x20 hides the element although its screen is current again. The fade goes on with the
    // speed it had, now 6, which gives 243.
    write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x20));
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 243);
}

TEST_F(ElementAnimation, ValuesLandingExactlyOnTheirTargetKeepTheirSpeed) {
    // Alpha: 246 + (6 + 3) lands on 255; 240 + 18 passes it.
    write(ram, e0(), ScreenElement::alpha, uint8_t{246});
    // The speed is raised to 9 before the addition. Reaching 255 exactly does not count as passing
    // it, so the clamp that clears the speed is not taken.
    write(ram, e0(), ScreenElement::alpha_speed, uint8_t{6});
    frame(e0(), kCurrent);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 255);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha_speed), 9);
    write(ram, e0(), ScreenElement::alpha, uint8_t{240});
    write(ram, e0(), ScreenElement::alpha_speed, uint8_t{15});
    frame(e0(), kCurrent);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 255);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha_speed), 0);

    // Brightness towards 255 grows its speed by 6: 249 lands, 250 passes.
    write(ram, e0(), ScreenElement::brightness, int16_t{249});
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::brightness), 255);
    EXPECT_EQ(read(ram, e0(), ScreenElement::brightness_speed), 6);
    // The speed of 6 from the frame before is still set and grows to 12, so brightness would reach
    // 262; it is clamped to 255 and the speed cleared.
    write(ram, e0(), ScreenElement::brightness, int16_t{250});
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::brightness), 255);
    EXPECT_EQ(read(ram, e0(), ScreenElement::brightness_speed), 0);
}

// One pulse value with the definition flags that choose how it becomes a brightness.
struct PulseCase {
    uint16_t definition_flags;
    uint8_t pulse;
    int16_t brightness;
};
// The plain rows fit 127 + pulse / 2, so 254 gives 254. With 0x4000 they fit 128 + pulse, so 254
// gives 382, above 255. With 0x8000 the fixed pulse of 300 replaces the pulse value.
const PulseCase kPulses[] = {
    {0, 0, 127}, {0x4000, 0, 128}, {0, 254, 254}, {0x4000, 254, 382}, {0x8000, 254, 300},
};

TEST_F(ElementAnimation, APulsingShownElementTakesThePulsesBrightnessAtOnce) {
    for (const PulseCase& c : kPulses) {
        prepare(e0(), 0);
        write(ram, read(ram, e0(), ScreenElement::definition), ElementDefinition::flags, c.definition_flags);
        // Bit 0x80 of the element's own flags turns the pulse on; prepare cleared it, so it is set
        // again for each case.
        write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x80));
        write(ram, kScreenDriver.address, ScreenDriver::pulse, c.pulse);
        frame(e0());
        EXPECT_EQ(read(ram, e0(), ScreenElement::brightness), c.brightness)
            << c.definition_flags << " " << int{c.pulse};
        // The brightness was assigned in one frame, not stepped towards, so no speed is left
        // behind.
        EXPECT_EQ(read(ram, e0(), ScreenElement::brightness_speed), 0);
    }
}

struct MoveCase {
    uint8_t class_byte;
    std::vector<int16_t> offsets; // after each frame, the move ending on the last
    int16_t end;
};
// The offset moves by the old velocity before the velocity grows, so the first frame only sets
// velocity 2 and leaves the offset at 0. In the first row the velocities are 2, 6, 10, 14, 18 and
// 22; the last takes 50 to 72, which passes 64 and is cut back to it.
const MoveCase kMoves[] = {
    // Velocity 2, then growing by 4; slot 1 lies at 64.
    {0x00, {0, 2, 8, 18, 32, 50, 64}, 64},
    // Classes 1 and 5 grow it by 6; slot 1 lies at 128, and bit 7 moves x.
    {0x81, {0, 2, 10, 24, 44, 70, 102, 128}, 128},
    {0x05, {0, 2, 10, 24, 44, 70, 102, 128}, 128},
};

TEST_F(ElementAnimation, ASlotMoveStartsAtTwoGrowsByTheClassesStepAndEndsOnTheFrameItPassesItsTarget) {
    for (const MoveCase& c : kMoves) {
        prepare(e0(), c.class_byte);
        write(ram, e0(), ScreenElement::target_slot, uint8_t{1});
        std::vector<int16_t> seen;
        for (size_t n = 0; n < c.offsets.size(); n++) {
            frame(e0());
            seen.push_back(offset());
            // A zero velocity before the last frame would mean that the move had ended early, even
            // if the offsets still matched.
            if (n + 1 < c.offsets.size()) {
                EXPECT_NE(velocity(), 0) << int{c.class_byte} << " frame " << n;
            }
        }
        EXPECT_EQ(seen, c.offsets) << int{c.class_byte};
        EXPECT_EQ(velocity(), 0);
        EXPECT_EQ(read(ram, e0(), ScreenElement::slot), 1);
    }
    // Bit 7 of class 1 moves the pose right by the offset.
    prepare(e0(), 0x81);
    // The target is still slot 0, so this frame also starts a move back, but its first frame
    // leaves the offset at 128 and the pose shows the full distance.
    write(ram, e0(), ScreenElement::slot_offset, int16_t{128});
    frame(e0());
    EXPECT_EQ(read(ram, kPose, ElementPose::x), 30.0f + 128.0f);

    // An offset landing exactly on the target's moves one frame more.
    prepare(e0(), 0);
    write(ram, e0(), ScreenElement::target_slot, uint8_t{1});
    write(ram, e0(), ScreenElement::slot_offset, int16_t{60});
    // 60 + 4 lands on 64 without passing it, so the move stays alive and its velocity grows to 8.
    // The next frame would reach 72, which ends it.
    write(ram, e0(), ScreenElement::slot_velocity, int16_t{4});
    frame(e0());
    EXPECT_EQ(offset(), 64);
    EXPECT_EQ(velocity(), 8);
    frame(e0());
    EXPECT_EQ(velocity(), 0);
}

// The element starts settled on slot `from`; `ends_on` is the slot where the move comes to rest
// after wrapping.
struct WrapCase {
    uint16_t flags;
    uint8_t from, target, ends_on;
};
// 0x1300 is a range from slot 1 to slot 3. Target 4 lies past it and becomes 1, target 0 lies
// before it and becomes 3, and 3 is inside and stays.
const WrapCase kWraps[] = {
    {0x1300, 2, 4, 1},                    // past the last slot: the first
    {0x1300, 2, 0, 3},                    // before the first: the last
    {0x1300, 1, 3, 3}, {0xF000, 2, 4, 4}, // no range
    {0x0F00, 2, 4, 4},                    // a range of every slot
};

TEST_F(ElementAnimation, ATargetPastTheWrapRangeEndsOnItsOtherEnd) {
    for (const WrapCase& c : kWraps) {
        prepare(e0(), 0);
        write(ram, e0(), ScreenElement::flags, c.flags);
        write(ram, e0(), ScreenElement::slot, c.from);
        write(ram, e0(), ScreenElement::clamped_slot, c.from);
        // The offset has to match the starting slot at 64 units a slot, or the move would start
        // from the wrong place.
        write(ram, e0(), ScreenElement::slot_offset, static_cast<int16_t>(64 * c.from));
        write(ram, e0(), ScreenElement::target_slot, c.target);
        // The velocity is 0 until this first frame starts the move, so the loop below needs it to
        // have run. The limit of 40 frames turns a move that does not end into a failed check.
        frame(e0());
        for (int n = 0; n < 40 && velocity() != 0; n++) {
            frame(e0());
        }
        EXPECT_EQ(velocity(), 0) << c.flags;
        EXPECT_EQ(read(ram, e0(), ScreenElement::slot), c.ends_on) << c.flags << " " << int{c.target};
        // The wrapped slot is also written back as the target; otherwise the element would still
        // be asked to go to the slot outside its range.
        EXPECT_EQ(read(ram, e0(), ScreenElement::target_slot), c.ends_on);
        EXPECT_EQ(offset(), 64 * c.ends_on);
    }
}

TEST_F(ElementAnimation, TheBounceIsFlooredAtMinusTwentyAndSpringsBack) {
    write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x08));
    // The step is a signed value kept in an unsigned byte, so -30 is stored as 226 and the checks
    // cast it back.
    write(ram, e0(), ScreenElement::bounce_steps, static_cast<uint8_t>(-30));
    struct Step {
        int16_t value;
        int8_t step;
        float scale;
    };
    // The value takes the old step, then the step changes. -30 is floored at -20 and the step
    // cleared; the step then grows by 8 a frame. -12 + 16 would pass 0, so the bounce ends there.
    // The scale is 1 - value / 100, so -12 gives 1.12.
    const Step steps[] = {{-20, 0, 1.2f}, {-20, 8, 1.2f}, {-12, 16, 1.12f}, {0, 0, 1.0f}};
    for (const Step& s : steps) {
        frame(e0());
        EXPECT_EQ(read(ram, e0(), ScreenElement::bounce), s.value);
        EXPECT_EQ(static_cast<int8_t>(read(ram, e0(), ScreenElement::bounce_steps)), s.step);
        EXPECT_FLOAT_EQ(read(ram, kPose, ElementPose::scale), s.scale) << s.value;
    }
    // Passing 0 also clears the flag that keeps the bounce running, so it has to be set again for
    // the next part.
    EXPECT_EQ(read(ram, e0(), ScreenElement::flags) & 0x08, 0);

    // A positive step shrinks by one a frame while the value stays positive.
    write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x08));
    write(ram, e0(), ScreenElement::bounce_steps, uint8_t{2});
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::bounce), 2);
    EXPECT_EQ(read(ram, e0(), ScreenElement::bounce_steps), 1);
}

// The expected pose for one class byte at one offset. The low bits of the byte are the class, and
// bits 6 and 7 choose the axis: y or the first angle for bit 6, x or the second angle for bit 7.
struct MotionCase {
    uint8_t class_byte;
    int16_t offset;
    float x, y, angle0, angle1, scale;
};
// Angles are cut to whole degrees and wrapped at 360. Class 2 turns 360 degrees per 64 units, so
// 40 gives 225; class 3 turns 180, so 100 gives 281; class 0 turns 90, so 300 gives 421, which
// wraps to 61. Class 11 scales by 1 + offset / 48, so 48 gives 2, until the offset passes 127.
const MotionCase kMotions[] = {
    {0x81, 128, 158.0f, 25.5f, 0, 0, 1.0f}, {0x41, 40, 30.0f, 65.5f, 0, 0, 1.0f},
    {0x42, 40, 30.0f, 25.5f, 225, 0, 1.0f}, {0x83, 100, 30.0f, 25.5f, 0, 281, 1.0f},
    {0x40, 300, 30.0f, 25.5f, 61, 0, 1.0f}, {0xC5, 64, 30.0f, 25.5f, -90, -90, 1.0f},
    {0x0B, 48, 30.0f, 25.5f, 0, 0, 2.0f},   {0x0B, 127, 30.0f, 25.5f, 0, 0, 175.0f / 48.0f},
    {0x0B, 128, 30.0f, 25.5f, 0, 0, 0.25f},
};

TEST_F(ElementAnimation, EachClassTurnsTheSlotOffsetIntoItsMotion) {
    for (const MotionCase& c : kMotions) {
        prepare(e0(), c.class_byte);
        // No move is under way, so this frame only sets a velocity and the pose is computed from
        // exactly this offset.
        write(ram, e0(), ScreenElement::slot_offset, c.offset);
        frame(e0());
        const auto where = testing::Message() << int{c.class_byte} << " at " << c.offset;
        EXPECT_EQ(read(ram, kPose, ElementPose::x), c.x) << where;
        EXPECT_EQ(read(ram, kPose, ElementPose::y), c.y) << where;
        EXPECT_EQ(angle(0), c.angle0) << where;
        EXPECT_EQ(angle(1), c.angle1) << where;
        EXPECT_FLOAT_EQ(read(ram, kPose, ElementPose::scale), c.scale) << where;
    }
    // Class 11 past 127 vanishes and heads for its target.
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 0);
    EXPECT_EQ(velocity(), -2);
}

TEST_F(ElementAnimation, AnInvisibleElementSettlesAtOnceAndAHeldOneStaysAtZero) {
    // An alpha of 2 runs out in this one frame. The remaining move, bounce and brightness are then
    // finished at once: the offset jumps to 3 * 64 = 192, and brightness goes from 255 to 128
    // without stepping by 6.
    write(ram, e0(), ScreenElement::alpha, uint8_t{2});
    write(ram, e0(), ScreenElement::target_slot, uint8_t{3});
    write(ram, e0(), ScreenElement::clamped_slot, uint8_t{3});
    write(ram, e0(), ScreenElement::slot_velocity, int16_t{6});
    write(ram, e0(), ScreenElement::bounce, int16_t{-5});
    write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x40));
    frame(e0(), 0);
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 0);
    EXPECT_EQ(offset(), 192);
    EXPECT_EQ(velocity(), 0);
    EXPECT_EQ(read(ram, e0(), ScreenElement::bounce), 0);
    EXPECT_EQ(read(ram, e0(), ScreenElement::slot), 3);
    EXPECT_EQ(read(ram, e0(), ScreenElement::brightness), 128);

    // Bit 0x01 holds the element invisible: alpha drops from 255 to 0 in one frame although the
    // screen is current.
    write(ram, e0(), ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x01));
    write(ram, e0(), ScreenElement::alpha, uint8_t{255});
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::alpha), 0);
}

TEST_F(ElementAnimation, OnlyElementTwoOfScreen22TakesItsAlphaAtOnceWhenItsMoveEnds) {
    for (uint32_t j : {1u, 2u}) {
        const uint32_t e = element(22, j);
        write(ram, e, ScreenElement::alpha, uint8_t{100});
        write(ram, e, ScreenElement::target_slot, uint8_t{1});
        // 70 is already past slot 1 at 64, so the move ends on this very frame.
        write(ram, e, ScreenElement::slot_offset, int16_t{70});
        write(ram, e, ScreenElement::slot_velocity, int16_t{2});
        frame(e, kCurrent, 1.0f, 22);
        EXPECT_EQ(read(ram, e, ScreenElement::slot_velocity), 0) << j;
        // Element 1 takes the ordinary first fade step, 100 + 3, which shows that the jump to 255
        // does not come from the move's end alone.
        EXPECT_EQ(read(ram, e, ScreenElement::alpha), j == 2 ? 255 : 103) << j;
    }
    // A kind 0x10 element with a parameter is held invisible at its move's end.
    write(ram, e0(), ScreenElement::type, uint16_t{0x1001});
    write(ram, e0(), ScreenElement::target_slot, uint8_t{1});
    write(ram, e0(), ScreenElement::slot_offset, int16_t{70});
    write(ram, e0(), ScreenElement::slot_velocity, int16_t{2});
    frame(e0());
    EXPECT_EQ(read(ram, e0(), ScreenElement::flags) & 0x01, 0x01);
}

// The place swap of elements 0 and 1 of the current screen, 20 units apart in y.
TEST_F(ElementAnimation, APlaceSwapMovesOutCrossesAndComesBack) {
    const uint32_t a = element(0, 0);
    const uint32_t b = element(0, 1);
    // The first pair names elements 0 and 1. The second names element 2 on both sides, so it
    // matches neither of the elements under test.
    write(ram, kScratchWords, PlaceSwapWords::first, 0, 0);
    write(ram, kScratchWords, PlaceSwapWords::partner, 0, 1);
    write(ram, kScratchWords, PlaceSwapWords::first, 1, 2);
    write(ram, kScratchWords, PlaceSwapWords::partner, 1, 2);
    write(ram, b, ScreenElement::y, 50.0f);
    for (uint32_t e : {a, b}) {
        // Bit 0x02 asks for the swap, and both partners need it. Bit 0x04 appears beside it once
        // the outward part is done.
        write(ram, e, ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x02));
    }
    // Out: z by the growing swap value, until the partner's reaches 32.
    const float out[] = {1, 3, 6, 10, 15, 21, 28, 32};
    for (float w : out) {
        frame(a);
        EXPECT_EQ(read(ram, kPose, ElementPose::z), -384.0f - w);
        frame(b);
        EXPECT_EQ(read(ram, kPose, ElementPose::z), -384.0f + w);
    }
    EXPECT_EQ(read(ram, a, ScreenElement::flags) & 0x6, 0x6);
    EXPECT_EQ(read(ram, b, ScreenElement::flags) & 0x6, 0x6);
    // The value is back at 0, so the crossing counts up from 1 again.
    EXPECT_EQ(read(ram, a, ScreenElement::bounce), 0);

    // Crossing: y towards the partner's by w / 32, z held 32 out.
    const float across[] = {1, 3, 6, 10, 15, 21, 28, 32, 32};
    for (float w : across) {
        frame(a);
        EXPECT_FLOAT_EQ(read(ram, kPose, ElementPose::y), 25.5f + 20.0f * w / 32.0f);
        EXPECT_EQ(read(ram, kPose, ElementPose::z), -384.0f - 32.0f);
    }
    // Back once the menus clear bit 1: z falls back, y at the partner's.
    write(ram, a, ScreenElement::flags, static_cast<uint16_t>(kNoRange | 0x04));
    // The fall speeds up in the same way: 32 - 1, then - 2, - 3. The last step of 8 would take 4
    // below 0 and stops at 0, which also clears both swap bits.
    const float back[] = {31, 29, 26, 22, 17, 11, 4, 0};
    for (float w : back) {
        frame(a);
        EXPECT_EQ(read(ram, kPose, ElementPose::z), -384.0f - w);
        EXPECT_EQ(read(ram, kPose, ElementPose::y), 45.5f);
    }
    EXPECT_EQ(read(ram, a, ScreenElement::flags) & 0x6, 0);
}

// The element's type, what the current element is, and the brightness expected after one frame.
struct KindCase {
    uint16_t type;
    uint16_t current_type;
    int16_t current_action;
    int16_t brightness; // from 200: 127 the pulse at once, 206 towards 255, 194 below
};
// The parameter in the low byte is compared with the words set in the test. 0x7D03 matches the
// selected 3 and 0x7D04 does not; 0x1105 matches participant 5, as does 0x110D, which is 5 with
// bit 3 set, while 0x1106 does not. For kind 0x21 the match pulses only when the current element's
// action is 1066.
const KindCase kKinds[] = {
    {0x6400, 0, 0, 194},    {0x5000, 0x5000, 0, 206}, {0x5000, 0, 0, 194},      {0x7D03, 0, 0, 206},
    {0x7D04, 0, 0, 194},    {0x1105, 0, 0, 127},      {0x110D, 0, 0, 127},      {0x1106, 0, 0, 206},
    {0x1205, 0, 0, 127},    {0x1305, 0, 0, 127},      {0x2105, 0, 1066, 127},   {0x2105, 0, 0, 206},
    {0x3305, 0, 1066, 206}, {0x4301, 0x0D00, 0, 194}, {0x4400, 0x0D00, 0, 194}, {0x4400, 0, 0, 206},
    {0x0900, 0, 0, 206},
};

TEST_F(ElementAnimation, EachKindMarksTheSelectionAsTheMenusWordsSay) {
    // Both participants are 5, so a parameter of 5 matches whichever of the two a kind looks at.
    write(ram, engine::kGameSetup.address, engine::GameSetupRecord::first_participant, 5);
    write(ram, engine::kGameSetup.address, engine::GameSetupRecord::second_participant, 5);
    write(ram, kScratchWords, PlaceSwapWords::selected, 3);
    write(ram, kInputWords.address, InputWords::connected, -1);
    const uint32_t current = element(0, 2);
    for (const KindCase& c : kKinds) {
        prepare(e0(), 0);
        write(ram, e0(), ScreenElement::type, c.type);
        // 200 lies between the possible targets, so a single step of 6 shows the direction: 206 is
        // heading up, 194 down.
        write(ram, e0(), ScreenElement::brightness, int16_t{200});
        // The current element's type and action are rewritten for every case, so nothing carries
        // over from the row before.
        write(ram, current, ScreenElement::type, c.current_type);
        write(ram, read(ram, current, ScreenElement::definition), ElementDefinition::action, c.current_action);
        frame(e0());
        EXPECT_EQ(read(ram, e0(), ScreenElement::brightness), c.brightness) << std::hex << c.type;
    }
}

} // namespace
} // namespace brx::front_end::test
