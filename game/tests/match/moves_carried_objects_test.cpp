// The carried objects over real frames: an object's whole life from the
// pick-up to the frame it is freed, with the slot following, the walks that
// end empty-handed, the free-record search, the release of a participant
// that carries nothing, and the reach of a carried object.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/match/action_records.h"
#include "game/match/carried_object_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using O = CarriedObjectRecord;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kPickUpStub = 0x800B0210;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr int16_t kPickUp = 0x6F;
constexpr int16_t kAfter = 1;
constexpr int16_t kWaiting = 0x61;
// The far walk of the standing situation: with no situation distances
// planted, the opponent is far.
constexpr int16_t kWalk = 0xB71;
constexpr uint32_t kDrawRecords = 0x80300000;
// The walk ends, and the roll is drawn, in frame 6.
constexpr int kHandOutFrame = 6;

std::string show(int v) {
    return std::to_string(v);
}

class CarriedObjects : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kWaiting);
        write(ram, kActionTable.at(kPickUp), ActionEntry::function, kPickUpStub);
        write(ram, record(0), R::action, kPickUp);
        write(ram, record(0), R::target_side, int16_t{0});
        use_routine(kWaiting, 2, [](uint8_t*, xlate_context*) {});
        use_routine(kAfter, 3, [this](uint8_t* rdram, xlate_context* ctx) {
            if (release_on == frame_number) {
                brx::call(func_800D8094, rdram, ctx, moves_current(rdram));
            }
        });
        animation(kWalk, 20);
        animation(0xCAC, 3);
        for (int16_t id : {int16_t{0xCBD}, int16_t{0xCBE}, int16_t{0xCBF}}) {
            animation(id, 2);
        }
        // The pick-up is traced, so its calls are answered at any depth.
        front_end::test::on_every_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            EXPECT_EQ(static_cast<uint32_t>(ctx->r4), record(0));
            EXPECT_EQ(ctx->r5 | (ctx->r6 ^ 10), 0u);
            ctx->r2 = situation_holds ? 1 : 0;
        });
        create_slots();
        xlate::test::call(func_800D7DC0, ram, regs());
        write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{-1});
    }

    static uint32_t moves_current(const uint8_t* rdram) {
        return read(rdram, kCurrentWords.address, CurrentWords::current);
    }

    // The slots as the scene creates them, their models' lists not built.
    void create_slots() {
        ram.set_f64(rom::kEffectTurnDegrees.address, 360.0);
        front_end::test::record_only({0x80008A30, 0x800017AC, 0x80001730, 0x80008774});
        for (uint32_t k = 0; k < kEffectSlots; k++) {
            write(ram, kEffectNodes.at(k), engine::SceneNode::first_record, kDrawRecords + 0x100 * k);
        }
        xlate::test::call(xlate::get_function(0x80091B80), ram, regs());
    }

    // After each frame: participant 0's action, step, per-frame flag and
    // carrying bits, its table byte, object record 0 (kind, shown kind,
    // owner, flags, height) and slot 0's owner and model.
    std::string line() {
        const uint32_t p = record(0);
        const uint32_t o = kCarriedObjectRecords.at(0);
        const uint32_t s = kEffectSlotRecords.at(0);
        const auto bit = [&](FlagsA f) { return show((read(ram, p, R::flags_a) & xlate::bits(f)) != 0); };
        char animation[8];
        std::snprintf(animation, sizeof animation, "%X", static_cast<unsigned>(read(ram, p, R::animation)));
        return "f" + show(frame_number) + " a=" + show(read(ram, p, R::action)) + " s=" + show(read(ram, p, R::step)) +
               " n=" + animation + " g=" + bit(FlagsA::guard) + " c=" + bit(FlagsA::carrying_object) +
               " l=" + bit(FlagsA::light_object) +
               " t=" + show(read(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record)) + " | " +
               show(read(ram, o, O::kind)) + " " + show(read(ram, o, O::shown_kind)) + " " +
               show(read(ram, o, O::owner)) + " " + show(read(ram, o, O::flags)) +
               " h=" + show_float(read(ram, o, O::height)) + " | slot " + show(read(ram, s, EffectSlot::owner)) + " " +
               show(read(ram, s, EffectSlot::model));
    }

    // Record 0 is the one handed out; its words after the release, which
    // the falling pass leaves but for the height.
    void expect_dropped_where_the_slot_put_it() {
        const uint32_t o = kCarriedObjectRecords.at(0);
        const uint32_t s = kEffectSlotRecords.at(0);
        EXPECT_EQ(read(ram, o, O::words, 0), std::bit_cast<uint32_t>(7.0f));
        EXPECT_EQ(read(ram, o, O::words, 2), std::bit_cast<uint32_t>(9.0f));
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(read(ram, o, O::words, 3 + k), static_cast<uint32_t>(read(ram, s, EffectSlot::angles, k)));
        }
        EXPECT_EQ(read(ram, o, O::words, 6), static_cast<uint32_t>(read(ram, s, EffectSlot::heading)));
    }

    std::vector<std::string> run(int count) {
        std::vector<std::string> lines;
        for (int f = 0; f < count; f++) {
            frame_number++;
            if (frame_number == kHandOutFrame && roll >= 0) {
                // Whichever slot of the shuffle the draw picks holds the roll.
                for (uint32_t k = 0; k < MatchGenerator::slot_count; k++) {
                    write(ram, kMatchGenerator.address, MatchGenerator::slots, k, roll);
                }
            }
            frame();
            lines.push_back(line());
        }
        return lines;
    }

    int frame_number = 0;
    int release_on = -1;
    bool situation_holds = true;
    int16_t roll = -1; // the generator's own draw when negative
};

// The walk of 6 frames toward the line z = 442 ends in frame 6, where the
// reaching animation (3 frames) starts and record 0 is handed out: the
// generator's shuffled value then lies in 500..749, kind 2, not light. The
// slot follows its owner at once and shows the kind once the reaching
// animation has run out (frame 9, with the showing animation 0xCBD of 2
// frames, 0xCBE for a light kind); that one ends in action 1 at frame 11.
std::vector<std::string> carried_until_frame_12(int kind = 2) {
    const bool light = kind < 2;
    const std::string l = light ? " l=1" : " l=0";
    const std::string n = light ? " n=CBE" : " n=CBD";
    const std::string k = " | " + show(kind);
    std::vector<std::string> want;
    for (int f = 1; f <= 5; f++) {
        want.push_back("f" + show(f) + " a=111 s=1 n=B71 g=1 c=0 l=0 t=-1 | -1 -1 -1 0 h=0 | slot -1 -1");
    }
    want.push_back("f6 a=111 s=2 n=CAC g=1 c=1" + l + " t=0" + k + " -1 0 0 h=0 | slot 0 -1");
    want.push_back("f7 a=111 s=2 n=CAC g=0 c=1" + l + " t=0" + k + " -1 0 0 h=0 | slot 0 -1");
    want.push_back("f8 a=111 s=2 n=CAC g=0 c=1" + l + " t=0" + k + " -1 0 0 h=0 | slot 0 -1");
    const std::string shown = k + " " + show(kind) + " 0 0 h=0 | slot 0 " + show(kind);
    want.push_back("f9 a=111 s=3" + n + " g=0 c=1" + l + " t=0" + shown);
    want.push_back("f10 a=111 s=3" + n + " g=0 c=1" + l + " t=0" + shown);
    want.push_back("f11 a=1 s=0" + n + " g=0 c=1" + l + " t=0" + shown);
    want.push_back("f12 a=1 s=0" + n + " g=0 c=1" + l + " t=0" + shown);
    return want;
}

// Action 1's routine releases the object in frame 13, as a start check
// does; the slot puts it at (7, h, 9). From 5.0 the falling pass takes it
// below the floor in that frame, before the slot pass, which hides it.
TEST_F(CarriedObjects, AnObjectDroppedAtFiveIsFreedInTheFrameOfTheRelease) {
    release_on = 13;
    engine::write_vec3f(ram, EffectSlot::origin.at(kEffectSlotRecords.at(0)), {-7.0f, 5.0f, 9.0f});
    std::vector<std::string> want = carried_until_frame_12();
    want.push_back("f13 a=1 s=0 n=CBD g=0 c=0 l=0 t=0 | -1 -1 -1 0 h=-5 | slot -1 -1");
    EXPECT_EQ(run(13), want);
    expect_dropped_where_the_slot_put_it();
}

// From 10.0 it reaches 0.0, not below the floor: it falls, the slot shows
// it unowned, and the next frame frees it.
TEST_F(CarriedObjects, AnObjectDroppedAtTenFallsOneFrameAndIsFreedTheNext) {
    release_on = 13;
    engine::write_vec3f(ram, EffectSlot::origin.at(kEffectSlotRecords.at(0)), {-7.0f, 10.0f, 9.0f});
    std::vector<std::string> want = carried_until_frame_12();
    want.push_back("f13 a=1 s=0 n=CBD g=0 c=0 l=0 t=0 | 2 2 -1 1 h=0 | slot -1 2");
    want.push_back("f14 a=1 s=0 n=CBD g=0 c=0 l=0 t=0 | -1 -1 -1 0 h=-10 | slot -1 -1");
    EXPECT_EQ(run(14), want);
    expect_dropped_where_the_slot_put_it();
}

// The roll over 250 gives the kind, 0..499 a light one (flags A 0x4000,
// shown with 0xCBE); the release clears the light bit with the carrying one.
TEST_F(CarriedObjects, TheRollGivesTheKindAndTheReleaseClearsTheLightBit) {
    struct Case {
        int16_t roll;
        int kind;
    };
    for (const Case c : {Case{0, 0}, Case{249, 0}, Case{250, 1}, Case{499, 1}, Case{500, 2}, Case{999, 3}}) {
        SCOPED_TRACE(c.roll);
        place_pair(kWaiting);
        write(ram, record(0), R::action, kPickUp);
        write(ram, record(0), R::target_side, int16_t{0});
        xlate::test::call(func_800D7DC0, ram, regs());
        write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{-1});
        frame_number = 0;
        release_on = 13;
        roll = c.roll;
        engine::write_vec3f(ram, EffectSlot::origin.at(kEffectSlotRecords.at(0)), {-7.0f, 5.0f, 9.0f});
        std::vector<std::string> want = carried_until_frame_12(c.kind);
        const std::string n = c.kind < 2 ? "CBE" : "CBD";
        want.push_back("f13 a=1 s=0 n=" + n + " g=0 c=0 l=0 t=0 | -1 -1 -1 0 h=-5 | slot -1 -1");
        EXPECT_EQ(run(13), want);
        expect_dropped_where_the_slot_put_it();
    }
}

// A walk whose situation does not hold, or whose search finds no record to
// hand out (two present, two in use), ends empty-handed: 0xCBF, action 1.
TEST_F(CarriedObjects, AWalkWithoutAnObjectToTakeEndsEmptyHanded) {
    for (const bool roll_fails : {true, false}) {
        SCOPED_TRACE(roll_fails ? "the situation does not hold" : "no record to hand out");
        place_pair(kWaiting);
        write(ram, record(0), R::action, kPickUp);
        write(ram, record(0), R::target_side, int16_t{0});
        xlate::test::call(func_800D7DC0, ram, regs());
        write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{-1});
        situation_holds = !roll_fails;
        if (!roll_fails) {
            for (uint32_t k : {1u, 3u}) {
                write(ram, kCarriedObjectRecords.at(k), O::kind, int8_t{0});
            }
        }
        frame_number = 0;
        const std::vector<std::string> lines = run(11);
        const std::string tail = " | -1 -1 -1 0 h=0 | slot -1 -1";
        EXPECT_EQ(lines[5], "f6 a=111 s=2 n=CAC g=1 c=0 l=0 t=-1" + tail);
        EXPECT_EQ(lines[8], "f9 a=111 s=3 n=CBF g=0 c=0 l=0 t=-1" + tail);
        EXPECT_EQ(lines[10], "f11 a=1 s=0 n=CBF g=0 c=0 l=0 t=-1" + tail);
        EXPECT_EQ(read(ram, kCarriedObjectRecords.at(1), O::kind), roll_fails ? -1 : 0);
    }
}

// The release of a participant that carries nothing touches no byte: not
// its record, not the table, not an object record, not a slot.
TEST_F(CarriedObjects, TheReleaseOfAParticipantWithoutAnObjectChangesNothing) {
    write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{0});
    write(ram, kCarriedObjectRecords.at(0), O::kind, int8_t{1});
    write(ram, kCarriedObjectRecords.at(0), O::owner, int8_t{0});
    write(ram, record(0), R::flags_a, ~xlate::bits(FlagsA::carrying_object));
    const auto bytes = [this] {
        std::vector<uint8_t> all;
        for (const auto& [from, to] : {std::pair{record(0), record(0) + R::size},
                                       std::pair{kCarriedObjectRecords.address, kCarriedObjectRecords.end},
                                       std::pair{kCarriedObjectOf.address, kCarriedObjectOf.end},
                                       std::pair{kEffectSlotRecords.address, kEffectSlotRecords.end}}) {
            for (uint32_t a = from; a < to; a++) {
                all.push_back(xlate::rd_u8(ram, a));
            }
        }
        return all;
    };
    const std::vector<uint8_t> before = bytes();
    xlate::test::call(func_800D8094, ram, regs(record(0)));
    EXPECT_EQ(bytes(), before);
}

class FreeRecordSearch : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
    }
};

TEST_F(FreeRecordSearch, ARecordIsHandedOutWhileFewerAreInUseThanParticipantsPresent) {
    struct Case {
        uint32_t present;
        std::vector<uint32_t> in_use;
        int32_t handed;
    };
    const Case cases[] = {
        {2, {}, 0},     {2, {0}, 1},       {2, {2}, 0},           {2, {0, 1}, -1}, {2, {1, 3}, -1},    {4, {}, 0},
        {4, {0, 2}, 1}, {4, {0, 1, 3}, 2}, {4, {0, 1, 2, 3}, -1}, {3, {1, 2}, 0},  {3, {0, 1, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present << " present, " << c.in_use.size() << " in use");
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, static_cast<int16_t>(i < c.present ? i : -1));
        }
        xlate::test::call(func_800D7DC0, ram, regs());
        for (uint32_t k : c.in_use) {
            write(ram, kCarriedObjectRecords.at(k), O::kind, int8_t{3});
        }
        EXPECT_EQ(xlate::test::call(func_800D8980, ram, regs()).v0_s32(), c.handed);
    }
}

// The reach of a carried object: the midpoint of its outline points
// nearest and farthest from the carrier's body point 1, at (0, 0), with
// half their separation. The slot keeps x mirrored.
class ReachFigure : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{2});
        const uint32_t p = R::body_points.at(record(0), kReferencePoint);
        engine::write_vec3f(ram, p, {0.0f, 50.0f, 0.0f});
    }
    static constexpr uint32_t kOut = 0x80320000;

    std::array<float, 3> reach(const std::vector<std::array<float, 2>>& points) {
        const uint32_t slot = kEffectSlotRecords.at(2);
        write(ram, slot, EffectSlot::point_count, static_cast<uint8_t>(points.size()));
        for (uint32_t j = 0; j < points.size(); j++) {
            engine::write_vec3f(ram, EffectSlot::points.at(slot, j), {-points[j][0], 30.0f, points[j][1]});
        }
        engine::write_vec3f(ram, kOut, {-1.0f, -1.0f, -1.0f});
        xlate::test::call(func_800D8210, ram, regs(record(0), kOut));
        const engine::Vec3 o = engine::read_vec3f(ram, kOut);
        return {o.x, o.y, o.z};
    }
};

TEST_F(ReachFigure, TheMidpointOfTheNearestAndFarthestPointsWithHalfTheirSeparation) {
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> points;
        std::array<float, 3> want;
    };
    const Case cases[] = {
        // One point is both: its own place, no radius.
        {"one", {{3.0f, 4.0f}}, {3.0f, 0.0f, 4.0f}},
        // 5 and 10 away: (3 + 1.5, 4 + 2), 5 apart.
        {"two", {{6.0f, 8.0f}, {3.0f, 4.0f}}, {4.5f, 2.5f, 6.0f}},
        // Two at 5 and two at 10: the earlier of each tie is kept.
        {"four with ties", {{0.0f, 5.0f}, {5.0f, 0.0f}, {0.0f, -10.0f}, {-10.0f, 0.0f}}, {0.0f, 7.5f, -2.5f}},
        // 0.1 and 0.001 away: the difference in single precision, 0x1.958106p-4,
        // halved and added to 0.001 in double, stored as 0x1.9db22cp-5; formed
        // in double throughout it would round up to 0x1.9db22ep-5. The radius is
        // half the separation, 0x1.958106p-5.
        {"inexact difference", {{0.1f, 0.0f}, {0.001f, 0.0f}}, {0x1.9db22cp-5f, 0x1.958106p-5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reach(c.points), c.want);
    }
}

TEST_F(ReachFigure, ASlotWithoutPointsReachesNoFartherThanTheBodyPoint) {
    engine::write_vec3f(ram, R::body_points.at(record(0), kReferencePoint), {12.5f, 50.0f, -3.0f});
    EXPECT_EQ(reach({}), (std::array<float, 3>{12.5f, 0.0f, -3.0f}));
}

} // namespace
} // namespace brx::match::test
