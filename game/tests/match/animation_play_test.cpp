// Animations on the participants: a play through the engine's tables and its
// corrections, the frame pass with what it hands the pose update, looping,
// tracking toward the faced participant, the body points of the posed
// skeletons, finished animations' stance, turn and posture, and the ids of
// move steps and situation animations.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/match/animation_play.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::AnimPlayRecord;
using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

// Animation ids that SetUp places with 3, 2 and 5 frames; of the three, kLoop alone gets the loop
// bit.
constexpr int16_t kWalk = 3100;
constexpr int16_t kLoop = 3101;
constexpr int16_t kOther = 3102;

// Widens a halfword id or kind with its sign before it becomes a register argument, so -1 would
// become 0xFFFFFFFF.
uint32_t word(int32_t v) {
    return static_cast<uint32_t>(v);
}

// Two participants, 100 apart along z and each the other's opponent, with the three test
// animations in place. Calls to the pose update are recorded as strings, so a test can compare
// what a pass handed on with what it left in the record.
class AnimationPlay : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        me = brx::test::write_participant(ram, {.index = 0, .opponent = 1});
        other = brx::test::write_participant(ram, {.index = 1, .z = 100.0f, .opponent = 0});
        // A slot code of -1 marks a record empty. Tests that expect pose strings from participant
        // 0 alone empty the other one as well.
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        place(kWalk, 3, false);
        place(kLoop, 2, true);
        place(kOther, 5, false);
        // One string per call: "0:3100@1 a=0 m=3" is participant 0 in animation 3100 at frame 1,
        // with a zero first stack word and a second stack word of 3. The first word is reduced to
        // zero or not, because its exact value does not matter here.
        on_call(kPoseUpdate, [this](uint8_t* rdram, xlate_context* ctx) {
            poses.push_back(std::to_string(arg(ctx, 0)) + ":" + std::to_string(static_cast<int32_t>(arg(ctx, 1))) +
                            "@" + std::to_string(static_cast<int32_t>(arg(ctx, 2))) +
                            " a=" + std::to_string(xlate::stack_word(rdram, ctx, 0) != 0) +
                            " m=" + std::to_string(xlate::stack_word(rdram, ctx, 1)));
        });
    }
    // Files differ in frame count and loop bit alone, so any other difference in a result comes
    // from the play itself.
    void place(int16_t id, int16_t frames, bool loop) {
        brx::test::AnimationFile file;
        file.frames = frames;
        file.turn = 100;
        file.kind = 9;
        brx::test::AnimInfoFields info;
        info.low = 2;
        info.byte1 = loop ? 0x80 : 0;
        // Entry i lands at byte +8 + i of the play record. The zeros and 255s sit where a
        // correction may apply, and entry 7 holds a 255 that must survive; the 7s are ordinary
        // values.
        info.timing = {0, 255, 7, 7, 7, 7, 0, 255, 7, 255, 7};
        brx::test::place_animation(ram, id, file, info);
    }
    // Asks for an animation, which leaves one already under way with the same id alone; restart
    // below begins it again regardless.
    void play(int16_t id, uint32_t mode) { xlate::test::call(func_800A0E48, ram, regs(me, sx(word(id)), mode)); }
    void restart(int16_t id, uint32_t mode) { xlate::test::call(func_800A1024, ram, regs(me, sx(word(id)), mode)); }
    // One frame pass over the participants; it takes no arguments, so everything it does comes
    // from the records.
    void pass() { xlate::test::call(func_800A1070, ram, {}); }
    int16_t left() { return read(ram, me, R::frames_left); }
    int16_t frame() { return read(ram, me, R::frame); }
    // The flag is raised by a pass that finds no frames left, not by the pass that uses up the
    // last one.
    bool finished() { return (read(ram, me, R::flags_b) & xlate::bits(FlagsB::animation_out)) != 0; }
    int32_t mode() { return read(ram, kLastPlayMode.at(0), WordEntry::value); }

    // RDRAM addresses of the records of participants 0 and 1, set afresh for each test.
    uint32_t me = 0, other = 0;
    std::vector<std::string> poses;
};

TEST_F(AnimationPlay, APlayFillsAndCorrectsThePlayRecordAndTheSameIdGoesOn) {
    play(kWalk, 3);
    const uint32_t p = R::play.at(me);
    EXPECT_EQ(read(ram, p, AnimPlayRecord::frame_count), 3);
    // +8 of 0 and +9 of 255 become 1 and the frame count, +0x11 of 255 the
    // frame count, +0x0E of 0 becomes 1; +0x0F keeps its 255.
    EXPECT_EQ(read(ram, p, AnimPlayRecord::timing, 0), 1);
    EXPECT_EQ(read(ram, p, AnimPlayRecord::timing, 1), 3);
    EXPECT_EQ(read(ram, p, AnimPlayRecord::timing, 6), 1);
    EXPECT_EQ(read(ram, p, AnimPlayRecord::timing, 7), 255);
    EXPECT_EQ(read(ram, p, AnimPlayRecord::timing, 9), 3);
    EXPECT_EQ(left(), 3);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(mode(), 3);
    pass();
    // The id matches the one playing, so the whole request is dropped, its mode included: frame 1
    // and mode 3 stay.
    play(kWalk, 1);
    EXPECT_EQ(left(), 2);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(mode(), 3);
    restart(kWalk, 1);
    EXPECT_EQ(left(), 3);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(mode(), 1);
    pass();
    // Puts -1 in the animation field, which no longer matches kWalk, so the play that follows
    // starts from frame 0 and its mode 0 is taken.
    xlate::test::call(func_800A0E30, ram, regs(me));
    EXPECT_EQ(read(ram, me, R::animation), -1);
    play(kWalk, 0);
    EXPECT_EQ(left(), 3);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(read(ram, kHeldAnimation.at(0), HalfEntry::value), kWalk);
}

// The pose update is called before the frame moves on: the first pass shows frame 0 and leaves 1
// in the record. The third pass leaves frame 3 with nothing remaining, and the fourth is the first
// to report the end; from then on frame 3 is shown again and again.
TEST_F(AnimationPlay, ThreeFramesShowZeroOneTwoThenHoldThreeFinished) {
    write(ram, other, R::slot_code, int16_t{-1});
    play(kWalk, 3);
    std::vector<std::string> seen;
    for (int p = 0; p < 6; p++) {
        pass();
        seen.push_back(std::to_string(frame()) + (finished() ? " done" : ""));
    }
    EXPECT_EQ(poses, (std::vector<std::string>{"0:3100@0 a=0 m=3", "0:3100@1 a=0 m=3", "0:3100@2 a=0 m=3",
                                               "0:3100@3 a=0 m=3", "0:3100@3 a=0 m=3", "0:3100@3 a=0 m=3"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "3 done", "3 done", "3 done"}));
}

TEST_F(AnimationPlay, ALoopRestartsAndShowsFrameZeroInThePassItFinishes) {
    write(ram, other, R::slot_code, int16_t{-1});
    play(kLoop, 3);
    for (int p = 0; p < 4; p++) {
        pass();
    }
    // Two frames shown, then the restart in the third pass with mode 0.
    EXPECT_EQ(poses, (std::vector<std::string>{"0:3101@0 a=0 m=3", "0:3101@1 a=0 m=3", "0:3101@0 a=0 m=0",
                                               "0:3101@1 a=0 m=0"}));
    // The restart happens within the pass that would have raised the flag. Passes three and four
    // then play both frames again, which leaves the frame at 2.
    EXPECT_TRUE(!finished());
    EXPECT_EQ(frame(), 2);
}

TEST_F(AnimationPlay, AnEmptyRecordKeepsItsFramesAndFlagsButItsPointsFollowTheSkeleton) {
    play(kWalk, 3);
    write(ram, me, R::slot_code, int16_t{-1});
    write(ram, other, R::slot_code, int16_t{-1});
    // An arbitrary pattern over the whole word, so a change to almost any flag would show.
    write(ram, me, R::flags_b, 0x12345678u);
    pass();
    EXPECT_EQ(left(), 3);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(read(ram, me, R::flags_b), 0x12345678u);
    EXPECT_EQ(poses, std::vector<std::string>{});
    // A skeleton posed elsewhere: bone k's centre and pivot apart.
    const uint32_t skeleton = engine::kCharacterBones.at(0);
    // Every bone and axis gets its own value: bone 5 has its centre at 500, 501, 502 and its pivot
    // at -500, -501, -502. A mixed-up bone, axis or source would then give a wrong number.
    for (uint32_t k = 0; k < 23; k++) {
        const uint32_t bone = engine::CharacterBones::bones.at(skeleton, k);
        for (uint32_t a = 0; a < 3; a++) {
            write(ram, bone, engine::BoneRecord::global_centre, a, static_cast<float>(100 * k + a));
            write(ram, bone, engine::BoneRecord::global_pivot, a, static_cast<float>(-100.0f * k - a));
        }
    }
    // Point 0 is not taken from bone 0's centre, so its old x is kept here to show that the update
    // leaves it alone.
    const float point0 = read(ram, R::body_points.at(me, 0), BodyPoint::x);
    // A marker in the word beside the coordinates, which the update must not overwrite.
    write(ram, R::body_points.at(me, 19), BodyPoint::word, 0xABCDu);
    xlate::test::call(func_800A1998, ram, {});
    for (uint32_t k = 1; k < kBodyPointCount; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read(ram, R::body_points.at(me, k), BodyPoint::x), 100.0f * k);
        EXPECT_EQ(read(ram, R::body_points.at(me, k), BodyPoint::y), 100.0f * k + 1);
        EXPECT_EQ(read(ram, R::body_points.at(me, k), BodyPoint::z), 100.0f * k + 2);
        EXPECT_EQ(read(ram, R::second_body_points.at(me, k), BodyPoint::z), -100.0f * k - 2);
    }
    EXPECT_EQ(read(ram, R::body_points.at(me, 0), BodyPoint::x), point0);
    EXPECT_EQ(read(ram, R::body_points.at(me, 19), BodyPoint::word), 0xABCDu);
}

// Participant 0 tracks the other one. The angles stay in kTrackingAngles between calls, so
// successive steps continue from where the last one stopped.
class Tracking : public AnimationPlay {
protected:
    void SetUp() override {
        AnimationPlay::SetUp();
        write(ram, me, R::flags_a, xlate::bits(FlagsA::tracking));
        // The yaw and pitch terms act as a scale over 4096 units: a heading off by 1536 gives 1536
        // * 80 / 4096 = 30. The limits of 1000 and -1000 are too wide to be reached.
        set_terms(80.0, 1000.0, -1000.0, 700.0);
    }
    void set_terms(double yaw, double upper, double lower, double pitch) {
        const double terms[4] = {yaw, upper, lower, pitch};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f64(rom::kTrackingTerms.address + 8 * k, terms[k]);
        }
    }
    // The yaw and pitch after each step, the other one straight along +z.
    std::vector<std::string> steps(int count) {
        // Angle 1 is the yaw and angle 0 the pitch, written in that order. The text is cut, not
        // rounded, to five and four characters, so 16.000000 reads 16.00 and -10.000000 reads
        // -10.0.
        std::vector<std::string> out;
        const uint32_t angles = kTrackingAngles.at(0);
        for (int s = 0; s < count; s++) {
            EXPECT_EQ(xlate::test::call(func_800A13A4, ram, regs(0, angles)).v0, 1u);
            out.push_back(std::to_string(read(ram, angles, TrackingAngles::angle, 1)).substr(0, 5) + "/" +
                          std::to_string(read(ram, angles, TrackingAngles::angle, 0)).substr(0, 4));
        }
        return out;
    }
};

// A target farther from zero is approached by 8 a step, and the last step stops at it: 24 goes to
// 30, not 32. From 30, the target of -10 is nearer to zero and is taken at once. A target that is
// down counts as yaw 0 unless it plays 3020, and without the tracking flag the call returns 0 and
// zeroes the yaw.
TEST_F(Tracking, TheYawWalksTowardAFartherTargetAndJumpsToANearerOne) {
    write(ram, me, R::heading, int32_t{-1536}); // the target 1536 units to the right: yaw 30
    EXPECT_EQ(steps(5),
              (std::vector<std::string>{"8.000/0.00", "16.00/0.00", "24.00/0.00", "30.00/0.00", "30.00/0.00"}));
    write(ram, me, R::heading, int32_t{512}); // yaw -10
    EXPECT_EQ(steps(1), (std::vector<std::string>{"-10.0/0.00"}));
    write(ram, other, R::flags_b, xlate::bits(FlagsB::outside)); // a target down, not in 3020
    EXPECT_EQ(steps(1), (std::vector<std::string>{"0.000/0.00"}));
    write(ram, other, R::animation, int16_t{3020});
    EXPECT_EQ(steps(1), (std::vector<std::string>{"-8.00/0.00"}));
    write(ram, me, R::flags_a, 0u);
    EXPECT_EQ(xlate::test::call(func_800A13A4, ram, regs(0, kTrackingAngles.at(0))).v0, 0u);
    EXPECT_EQ(read(ram, kTrackingAngles.at(0), TrackingAngles::angle, 1), 0.0f);
}

TEST_F(Tracking, TheYawLimitsGiveSixtySevenAndAHalfAndThePitchHoldsAtForty) {
    // The limit is tested on the walked yaw, not on the target of 30: 8 and 16 pass, and the next
    // value, 24, is over 20 and gives 67.5.
    set_terms(80.0, 20.0, -20.0, 700.0);
    write(ram, me, R::heading, int32_t{-1536});
    EXPECT_EQ(steps(3), (std::vector<std::string>{"8.000/0.00", "16.00/0.00", "67.50/0.00"}));
    write(ram, me, R::heading, int32_t{1536});
    // Starts the walk to the other side from zero; otherwise it would begin at the 67.5 left by
    // the steps above.
    write(ram, kTrackingAngles.at(0), TrackingAngles::angle, 1, 0.0f);
    EXPECT_EQ(steps(3), (std::vector<std::string>{"-8.00/0.00", "-16.0/0.00", "-67.5/0.00"}));
    // 50 above and 100 ahead: a pitch target near 51 walks by 8 and holds at 40.
    write(ram, me, R::heading, int32_t{0});
    // The height counts relative to the tracker's own point 5. A rise of 50 over 100 is about 302
    // units of 4096, and 302 * 700 / 4096 is a little over 51.
    write(ram, R::body_points.at(other, 5), BodyPoint::y, read(ram, R::body_points.at(me, 5), BodyPoint::y) + 50.0f);
    EXPECT_EQ(steps(6), (std::vector<std::string>{"0.000/8.00", "0.000/16.0", "0.000/24.0", "0.000/32.0", "0.000/40.0",
                                                  "0.000/40.0"}));
}

// The a= part tells whether angles were handed over: nonzero in the first pass, zero once the flag
// is cleared. Five frames keep the animation from ending in between.
TEST_F(Tracking, TheFramePassHandsTheAnglesOnWhileTracking) {
    write(ram, other, R::slot_code, int16_t{-1});
    play(kOther, 1);
    pass();
    write(ram, me, R::flags_a, 0u);
    pass();
    EXPECT_EQ(poses, (std::vector<std::string>{"0:3102@0 a=1 m=1", "0:3102@1 a=0 m=1"}));
}

TEST_F(AnimationPlay, AFinishedAnimationGivesItsStanceTurnAndPosture) {
    struct Case {
        uint8_t posture;
        uint32_t zone;
        float height;
    };
    // Starting with the edge zone set shows that postures 1 and 2 replace the old zone instead of
    // adding to it, while the cpu bit survives. Postures 0 and 4 change neither zone nor height.
    const uint32_t kept = xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::cpu);
    const Case cases[] = {{1, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::cpu), 90.0f},
                          {2, xlate::bits(FlagsB::outside) | xlate::bits(FlagsB::cpu), 0.0f},
                          {3, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::cpu), 90.0f},
                          {0, kept, 55.0f},
                          {4, kept, 55.0f}};
    const uint32_t p = R::play.at(me);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.posture});
        // The call changes these fields, so they are set again for each case. The height of 55
        // differs from both 0 and 90, which makes an untouched height visible.
        write(ram, me, R::flags_b, kept);
        write(ram, me, R::y, 55.0f);
        write(ram, me, R::heading, int32_t{2000});
        write(ram, p, AnimPlayRecord::end_posture, c.posture);
        write(ram, p, AnimPlayRecord::end_stance, uint8_t{12});
        write(ram, p, AnimPlayRecord::turn, 100u);
        xlate::test::call(func_800A1C98, ram, regs(me));
        EXPECT_EQ(read(ram, me, R::flags_b), c.zone);
        EXPECT_EQ(read(ram, me, R::y), c.height);
        EXPECT_EQ(read(ram, me, R::stance), 12);
        // 2000 + 100 = 2100 leaves the signed half-turn range and wraps by a full 4096 to -1996.
        EXPECT_EQ(read(ram, me, R::heading), 2100 - 4096);
    }
}

TEST_F(AnimationPlay, TheStanceParitySetsEvenAndClearsOddCodesFromSevenToTwentyEight) {
    struct Case {
        uint8_t stance;
        bool before, after;
        uint32_t result;
    };
    // Inside the range the bit starts out opposite to the expected result, so it has to change;
    // outside it must keep its value. The return value is no range check: it is 0 for 6 but still
    // 1 for 29 and 30.
    const Case cases[] = {{6, true, true, 0},   {6, false, false, 0}, {7, true, false, 1}, {8, false, true, 1},
                          {27, true, false, 1}, {28, false, true, 1}, {29, true, true, 1}, {30, false, false, 1}};
    const uint32_t parity = xlate::bits(FlagsB::stance_parity);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.stance});
        write(ram, me, R::stance, c.stance);
        write(ram, me, R::flags_b, c.before ? parity : 0u);
        EXPECT_EQ(xlate::test::call(func_800A1E30, ram, regs(me)).v0, c.result);
        EXPECT_EQ(read(ram, me, R::flags_b), c.after ? parity : 0u);
    }
}

// Move 5 starts at step 40, and k = 2 leads to step 42. Owner 1's table has 17 there, giving 3475;
// reading owner 0's table would give 99 + 3458 = 3557.
TEST_F(AnimationPlay, AStepAnimationReadsTheMovesFirstStepPlusKOfItsOwnersTable) {
    ram.set_u16(rom::kMoveFirstSteps.address + 2 * 5, 40); // the halfword at 0x800E7BDA
    write(ram, kStepAnimations.at(1), StepAnimationTable::step, 42, int16_t{17});
    write(ram, kStepAnimations.at(0), StepAnimationTable::step, 42, int16_t{99});
    write(ram, me, R::move_owner, int8_t{1});
    write(ram, me, R::move_index, int16_t{5});
    EXPECT_EQ(xlate::test::call(func_800A2400, ram, regs(me, 2)).v0_s32(), 17 + 3458);
}

// Table entries hold 100 * row + column, so a returned id tells which entry was read: 402 is row
// 4, column 2. Ids near 3000 come from elsewhere than this table.
class SituationAnimation : public AnimationPlay {
protected:
    void SetUp() override {
        AnimationPlay::SetUp();
        for (uint32_t row = 0; row < 11; row++) {
            for (uint32_t v = 0; v < 4; v++) {
                ram.set_u16(rom::kSituationAnimations.address + 8 * row + 2 * v, static_cast<uint16_t>(100 * row + v));
            }
        }
        // The far distance is 50 for kind 0 and 60 for kind 1.
        const double distances[4] = {10.0, 50.0, 20.0, 60.0};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f64(rom::kSituationDistances.address + 8 * k, distances[k]);
        }
        // Names attribute 2 as the weakest, the one the cases below vary.
        write(ram, kWeakestAttribute.at(0), ByteEntry::value, uint8_t{2});
        variant(0x10);
    }
    void variant(uint32_t bits) { write(ram, kProfiles.at(0), ProfileBlock::abilities, bits); }
    // The distance travels as its float bits in an integer register.
    int32_t id(int16_t kind, float distance) {
        return xlate::test::call(func_800A1EEC, ram, regs(me, sx(word(kind)), xlate::float_word(distance))).v0_s32();
    }
};

TEST_F(SituationAnimation, KindsAndDistancesChooseTheEntryOfTheBodyVariant) {
    struct Case {
        const char* name;
        int16_t kind;
        float distance;
        uint32_t flags_a;
        int8_t attribute;
        int16_t playing;
        int32_t want;
    };
    const uint32_t special = xlate::bits(FlagsA::carrying_object);
    const uint32_t first = special | xlate::bits(FlagsA::light_object);
    // Kinds 2 and 8 read rows 4 and 10, two past the kind. A weakest attribute of 25 moves kinds 0
    // and 1 to rows 2 and 3, while 26 does not. Far means strictly beyond the distance, so exactly
    // 50 still gives row 0. Between the distances, an already playing 2929 is kept.
    const Case cases[] = {
        {"kind 2", 2, 0.0f, 0, 40, 0, 402},
        {"kind 8", 8, 0.0f, 0, 40, 0, 1002},
        {"special, first", 0, 0.0f, first, 40, 0, 3254},
        {"special, second", 1, 0.0f, special, 40, 0, 3245},
        {"weak", 0, 30.0f, 0, 25, 0, 202},
        {"weak, kind 1", 1, 30.0f, 0, 25, 0, 302},
        {"near", 0, 9.0f, 0, 26, 0, 2},
        {"far", 0, 51.0f, 0, 40, 0, 2928},
        {"far, kind 1", 1, 61.0f, 0, 40, 0, 2929},
        {"between", 0, 30.0f, 0, 40, 0, 2},
        {"between after 2929", 1, 30.0f, 0, 40, 2929, 2929},
        {"at the far distance", 0, 50.0f, 0, 40, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, me, R::flags_a, c.flags_a);
        write(ram, me, R::attributes, 2, c.attribute);
        write(ram, me, R::animation, c.playing);
        EXPECT_EQ(id(c.kind, c.distance), c.want);
    }
}

TEST_F(SituationAnimation, TheLastVariantBitWinsAndNoneTakesTheFirst) {
    struct Case {
        uint32_t bits;
        int32_t want;
    };
    // Bits 0x4, 0x8, 0x10 and 0x20 stand for columns 0 to 3 of row 4. With 0x4 and 0x10 both set
    // the higher one gives 402; 0x1 is none of them and falls back to column 0.
    const Case cases[] = {{0x4, 400}, {0x8, 401}, {0x20, 403}, {0x4 | 0x10, 402}, {0x8 | 0x20, 403}, {0x1, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        variant(c.bits);
        EXPECT_EQ(id(2, 0.0f), c.want);
    }
}

} // namespace
} // namespace brx::match::test
