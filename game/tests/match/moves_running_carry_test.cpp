// The running carry: the running direction from the masks, the held word,
// the third participants and the position's sign as a table, the third
// participants that count, the end of the run, and over real frames the
// carrier and the carried one together: the clean end winning over a
// participant ahead in the same frame, a run blocked by the carried one's
// own test, and a participant that counts for nothing stopping the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/action_records.h"
#include "game/match/moves/running_carry.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kCarrier = 0x0C;
constexpr int16_t kSecondCarrier = 0x0E;
constexpr uint16_t kUp = 0x800, kDown = 0x400, kLeft = 0x200, kRight = 0x100;
constexpr uint32_t kInside = xlate::bits(FlagsB::inside);
constexpr uint32_t kEdge = xlate::bits(FlagsB::edge_zone);
constexpr uint32_t kOutside = xlate::bits(FlagsB::outside);

// Side s runs right or left (sides 0 and 2) or down or up (1 and 3); the
// first mask is the first form's way.
constexpr uint16_t kMasksA[4] = {kRight, kDown, kLeft, kUp};
constexpr uint16_t kMasksB[4] = {kLeft, kUp, kRight, kDown};
// Third participants count beyond z 100 (side 0), x 100 (side 1), z -100
// and x -100; the run ends beyond x -30 or 30 (sides 0, 2), z -30 or 30.
constexpr double kLines[4] = {100.0, 100.0, -100.0, -100.0};
constexpr double kEnds[4] = {-30.0, 30.0, -30.0, 30.0};

void place_carry_tables(xlate::test::Rdram& ram) {
    for (uint32_t s = 0; s < 4; s++) {
        ram.set_u16(rom::kCarryMasksA.address + 2 * s, kMasksA[s]);
        ram.set_u16(rom::kCarryMasksB.address + 2 * s, kMasksB[s]);
        ram.set_f64(rom::kCarryThirdLines.address + 8 * s, kLines[s]);
        ram.set_f64(rom::kCarryRunEnds.address + 8 * s, kEnds[s]);
    }
}

// Participant i at (x, z), its body point 1 with it.
void stand(xlate::test::Rdram& ram, uint32_t i, float x, float z) {
    const uint32_t r = kParticipantRecords.at(i);
    write(ram, r, R::x, x);
    write(ram, r, R::z, z);
    write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::x, x);
    write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::z, z);
}

class RunningCarryCalls : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        place_carry_tables(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::flags_b, 0u);
            stand(ram, i, 0.0f, 0.0f);
        }
        write(ram, record(0), R::action, kCarrier);
    }
    static constexpr uint32_t kWord = 0x80300000;
    uint32_t direction(int16_t side, uint16_t held, uint16_t* out) {
        write(ram, record(0), R::target_side, side);
        ram.set_u16(kWord, held);
        const uint32_t v0 = xlate::test::call(func_800D6418, ram, regs(record(0), record(1), kWord)).v0_u32();
        *out = ram.u16(kWord);
        return v0;
    }
};

TEST_F(RunningCarryCalls, TheDirectionComesFromTheWordTheThirdParticipantsOrThePositionsSign) {
    struct Case {
        const char* name;
        int16_t action;
        int16_t side;
        uint16_t held;
        float x, z;
        float third_x, third_z; // participant 2, inside; 0, 0 with no third one
        uint16_t word;
        uint32_t mirrored;
    };
    const Case cases[] = {
        {"a held way of the side, the other bits masked", kCarrier, 0, kRight | kUp | 0x4000, 0, 0, 0, 0, kRight, 0},
        {"the other way is mirrored", kCarrier, 0, kLeft, 0, 0, 0, 0, kLeft, 1},
        {"in the second form the first way is mirrored", kSecondCarrier, 0, kRight, 0, 0, 0, 0, kRight, 1},
        {"a way off the side falls back to the sign", kCarrier, 1, kRight, 0, -5, 0, 0, kDown, 0},
        {"side 0, x above 0", kCarrier, 0, 0, 5, 0, 0, 0, kRight, 0},
        {"side 0, x below 0", kCarrier, 0, 0, -5, 0, 0, 0, kLeft, 1},
        {"side 0, x exactly 0", kCarrier, 0, 0, 0, 0, 0, 0, kRight, 0},
        {"side 1, z exactly 0", kCarrier, 1, 0, 0, 0, 0, 0, kDown, 0},
        {"side 1, z above 0", kCarrier, 1, 0, 0, 5, 0, 0, kUp, 1},
        {"side 2, x exactly 0", kCarrier, 2, 0, 0, 0, 0, 0, kLeft, 0},
        {"side 2, x above 0", kCarrier, 2, 0, 5, 0, 0, 0, kRight, 1},
        {"side 3, z exactly 0", kCarrier, 3, 0, 0, 0, 0, 0, kUp, 0},
        {"side 3, z below 0", kCarrier, 3, 0, 0, -5, 0, 0, kDown, 1},
        {"away from a third one on the first way", kCarrier, 0, 0, 5, 0, 50, 120, kLeft, 1},
        {"away from a third one on the other way", kCarrier, 0, 0, -5, 0, -50, 120, kRight, 0},
        {"a third one short of the line counts for nothing", kCarrier, 0, 0, -5, 0, 50, 90, kLeft, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::action, c.action);
        stand(ram, 0, c.x, c.z);
        const bool third = c.third_x != 0 || c.third_z != 0;
        write(ram, record(2), R::flags_b, third ? kInside : 0u);
        stand(ram, 2, c.third_x, c.third_z);
        uint16_t word = 0;
        EXPECT_EQ(direction(c.side, c.held, &word), c.mirrored);
        EXPECT_EQ(word, c.word);
    }
}

TEST_F(RunningCarryCalls, ThirdOnesOnBothWaysLeaveThePositionsSign) {
    write(ram, record(2), R::flags_b, kInside);
    write(ram, record(3), R::flags_b, kEdge);
    stand(ram, 0, -5.0f, 0.0f);
    stand(ram, 2, 50.0f, 120.0f);
    stand(ram, 3, -50.0f, 120.0f);
    uint16_t word = 0;
    EXPECT_EQ(direction(0, 0, &word), 1u);
    EXPECT_EQ(word, kLeft);
}

TEST_F(RunningCarryCalls, ThirdParticipantsCountPresentWithAZoneBitBeyondTheLine) {
    struct Case {
        const char* name;
        int16_t side;
        int16_t slot_code;
        uint32_t flags_b;
        float x, z;
        uint32_t bits;
    };
    const Case cases[] = {
        {"side 0, to the right", 0, 1, kInside, 10, 101, kRight},
        {"side 0, level counts right", 0, 1, kEdge, 0, 101, kRight},
        {"side 0, to the left", 0, 1, kInside, -10, 101, kLeft},
        {"side 0, on the line", 0, 1, kInside, 10, 100, 0},
        {"side 1, below", 1, 1, kInside, 101, -10, kDown},
        {"side 1, level counts down", 1, 1, kInside, 101, 0, kDown},
        {"side 1, above", 1, 1, kInside, 101, 10, kUp},
        {"side 2, level counts left", 2, 1, kInside, 0, -101, kLeft},
        {"side 2, to the right", 2, 1, kInside, 10, -101, kRight},
        {"side 3, level counts up", 3, 1, kInside, -101, 0, kUp},
        {"side 3, below", 3, 1, kInside, -101, -10, kDown},
        {"an empty record", 0, -1, kInside, 10, 101, 0},
        {"outside only", 0, 1, kOutside, 10, 101, 0},
        {"no zone bit", 0, 1, 0, 10, 101, 0},
        {"a side beyond the four", 4, 1, kInside, 10, 101, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::target_side, c.side);
        write(ram, record(2), R::slot_code, c.slot_code);
        write(ram, record(2), R::flags_b, c.flags_b);
        stand(ram, 2, c.x, c.z);
        EXPECT_EQ(xlate::test::call(func_800D6760, ram, regs(record(0), record(1))).v0_u32(), c.bits);
    }
    // The carried one and the carrier itself never count.
    write(ram, record(0), R::target_side, int16_t{0});
    write(ram, record(2), R::flags_b, 0u);
    for (const uint32_t i : {0u, 1u}) {
        write(ram, record(i), R::flags_b, kInside);
        stand(ram, i, 10.0f, 101.0f);
    }
    EXPECT_EQ(xlate::test::call(func_800D6760, ram, regs(record(0), record(1))).v0_u32(), 0u);
}

TEST_F(RunningCarryCalls, TheRunEndsPastTheSidesEndAndIsBlockedByAThirdOneThatWay) {
    struct Case {
        const char* name;
        int16_t side;
        uint16_t word;
        float x, z;
        bool third_right;
        uint32_t result;
    };
    const Case cases[] = {
        {"side 0, right, short of the end", 0, kRight, 30, 0, false, 0},
        {"side 0, right, past the end", 0, kRight, 30.5f, 0, false, 1},
        {"side 0, left, past the end", 0, kLeft, -31, 0, false, 1},
        {"side 0, left, x past the right end", 0, kLeft, 31, 0, false, 0},
        {"side 2, right, a third one that way", 2, kRight, 31, 0, true, 2},
        {"side 2, left, the third one the other way", 2, kLeft, -31, 0, true, 1},
        {"side 1, down, past the end", 1, kDown, 0, -31, false, 1},
        {"side 3, up, past the end", 3, kUp, 0, 31, false, 1},
        {"side 3, up, short of it", 3, kUp, 0, 29, false, 0},
        {"a side beyond the four", 5, kRight, 100, 100, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::target_side, c.side);
        stand(ram, 0, c.x, c.z);
        // On side 2 a third one counts below z -100; it stands to the right.
        write(ram, record(2), R::flags_b, c.third_right ? kInside : 0u);
        stand(ram, 2, 200.0f, -150.0f);
        EXPECT_EQ(xlate::test::call(func_800D6BD8, ram, regs(record(0), record(1), c.word)).v0_u32(), c.result);
    }
}

// ---- Over real frames --------------------------------------------------------

void stay(uint8_t*, xlate_context*) {}

constexpr int16_t kStart = 0xD5F;

class RunningCarryTrace : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 30.0);
        place_carry_tables(ram);
        // Table A: up, right, down and left; steering never reaches the lines.
        const int32_t headings[4] = {0, 1024, -2048, -1024};
        for (uint32_t q = 0; q < 4; q++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * q, static_cast<uint32_t>(headings[q]));
            ram.set_f64(rom::kSteeringThresholds.address + 8 * q, q % 2 == 0 ? -1000.0 : 1000.0);
        }
        place_pair(kCarrier);
        write(ram, record(1), R::action, int16_t{0x0D});
        const uint32_t stubs[4] = {0x800A99B8, 0x800A99E0, 0x800A9A08, 0x800A9A30};
        for (uint32_t k = 0; k < 4; k++) {
            write(ram, kActionTable.at(kCarrier + k), ActionEntry::function, stubs[k]);
        }
        for (const int16_t rest : {0x10, 0x27, 0x28, 0x29, 0x2A, 0x25, 0x26}) {
            use_routine(rest, 0, stay);
        }
        // The start, the run and the two ends; the carried one's +1 each.
        for (int16_t k = 0; k < 8; k++) {
            animation(static_cast<int16_t>(kStart + k), 4);
        }
        // The carrier on side 0 facing the middle, the carried one in front
        // of it facing it; the carrier holds it.
        write(ram, record(0), R::heading, -2048);
        write(ram, record(1), R::heading, 0);
        stand(ram, 0, 0.0f, 150.0f);
        stand(ram, 1, 0.0f, 120.0f);
        // Both outside: a third participant outside shares their contact
        // list and yet never counts as a third one.
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::flags_b, kOutside);
            brx::test::pose_skeleton(ram, i);
        }
        write(ram, record(0), R::flags_b, kOutside | xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, kHeldDirections.at(0), HeldDirections::directions, kRight);
    }
    // Participant 2 standing at (x, z) in a stay action, with flags B `flags`.
    void third(float x, float z, uint32_t flags) {
        write(ram, record(2), R::slot_code, int16_t{0x303});
        write(ram, record(2), R::action, int16_t{0x10});
        write(ram, record(2), R::opponent, int8_t{0});
        write(ram, record(2), R::flags_b, flags);
        stand(ram, 2, x, z);
        brx::test::pose_skeleton(ram, 2);
    }
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("x", R::x), watch("h", R::heading),
                            watch("n", R::action_scratch), watch("id", R::animation)}};
};

// The clean end: four frames of the path (standing, no steering), the turns
// at f5 (-0x400 to 1024 for the carrier, +0x400 for the carried one, both
// along +x now), the run of 8 a frame from f6 to x 32 at f9, past the end at
// 30; the same frame the carrier finds 2 ahead (28 from (32, 150)):
// 0x2 | 0x4, and the clean end takes it. Both land at f13, the carried one
// hit by the common move 0x27 of the first form.
TEST_F(RunningCarryTrace, TheEndOfTheSideWinsOverAParticipantAheadInTheSameFrame) {
    third(60.0f, 150.0f, kOutside);
    std::vector<std::string> hits;
    front_end::test::on_every_call(0x8009DF20, [&](uint8_t* rdram, xlate_context* ctx) {
        const auto a0 = static_cast<uint32_t>(ctx->r4);
        hits.push_back(std::to_string(read(rdram, a0, R::index)) + " by " +
                       std::to_string(read(rdram, static_cast<uint32_t>(ctx->r5), R::index)) + " move " +
                       std::to_string(read(rdram, a0, R::move_index)));
    });
    frames(14, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=12 s=1 x=0 h=-2048 n=0 id=3423 | 1: a=13 s=1 x=0 h=0 n=0 id=3424",
        "f2 | 0: a=12 s=1 x=0 h=-2048 n=0 id=3423 | 1: a=13 s=1 x=0 h=0 n=0 id=3424",
        "f3 | 0: a=12 s=1 x=0 h=-2048 n=0 id=3423 | 1: a=13 s=1 x=0 h=0 n=0 id=3424",
        "f4 | 0: a=12 s=1 x=0 h=-2048 n=0 id=3423 | 1: a=13 s=1 x=0 h=0 n=0 id=3424",
        "f5 | 0: a=12 s=2 x=0 h=1024 n=0 id=3425 | 1: a=13 s=2 x=0 h=1024 n=0 id=3426",
        "f6 | 0: a=12 s=2 x=8 h=1024 n=0 id=3425 | 1: a=13 s=2 x=8 h=1024 n=0 id=3426",
        "f7 | 0: a=12 s=2 x=16 h=1024 n=0 id=3425 | 1: a=13 s=2 x=16 h=1024 n=0 id=3426",
        "f8 | 0: a=12 s=2 x=24 h=1024 n=0 id=3425 | 1: a=13 s=2 x=24 h=1024 n=0 id=3426",
        "f9 | 0: a=12 s=3 x=32 h=1024 n=6 id=3427 | 1: a=13 s=3 x=32 h=1024 n=0 id=3428",
        "f10 | 0: a=12 s=3 x=32 h=1024 n=6 id=3427 | 1: a=13 s=3 x=32 h=1024 n=0 id=3428",
        "f11 | 0: a=12 s=3 x=32 h=1024 n=6 id=3427 | 1: a=13 s=3 x=32 h=1024 n=0 id=3428",
        "f12 | 0: a=12 s=3 x=32 h=1024 n=6 id=3427 | 1: a=13 s=3 x=32 h=1024 n=0 id=3428",
        "f13 | 0: a=39 s=0 x=32 h=1024 n=0 id=3427 | 1: a=39 s=0 x=32 h=1024 n=0 id=3428",
        "f14 | 0: a=39 s=0 x=32 h=1024 n=0 id=3427 | 1: a=39 s=0 x=32 h=1024 n=0 id=3428",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(hits, (std::vector<std::string>{"1 by 0 move 39"}));
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

// 2 stands where the carried one's contact test finds it first: at f7 the
// carried one (16, 120) has it 29 ahead while the carrier (16, 150) has it
// 45 away. The carried one raises the carrier's 0x4; the carrier ends
// blocked on its next frame (f8, 0xD65) and the carried one follows it
// there; both rest at f12 without a hit.
TEST_F(RunningCarryTrace, TheCarriedOnesOwnTestBlocksTheRun) {
    third(45.0f, 115.0f, kOutside);
    frames(12, &recorder);
    const std::vector<std::string> tail(recorder.lines().begin() + 5, recorder.lines().end());
    const std::vector<std::string> want = {
        "f6 | 0: a=12 s=2 x=8 h=1024 n=0 id=3425 | 1: a=13 s=2 x=8 h=1024 n=0 id=3426",
        "f7 | 0: a=12 s=2 x=16 h=1024 n=4 id=3425 | 1: a=13 s=2 x=16 h=1024 n=0 id=3426",
        "f8 | 0: a=12 s=4 x=24 h=1024 n=4 id=3429 | 1: a=13 s=4 x=24 h=1024 n=0 id=3430",
        "f9 | 0: a=12 s=4 x=24 h=1024 n=4 id=3429 | 1: a=13 s=4 x=24 h=1024 n=0 id=3430",
        "f10 | 0: a=12 s=4 x=24 h=1024 n=4 id=3429 | 1: a=13 s=4 x=24 h=1024 n=0 id=3430",
        "f11 | 0: a=12 s=4 x=24 h=1024 n=4 id=3429 | 1: a=13 s=4 x=24 h=1024 n=0 id=3430",
        "f12 | 0: a=39 s=0 x=24 h=1024 n=0 id=3429 | 1: a=39 s=0 x=24 h=1024 n=0 id=3430",
    };
    EXPECT_EQ(tail, want);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

// With no direction held, 2 to the right (outside, no inside or edge bit)
// does not count for the choice: the run goes right by the sign of x = 0,
// not mirrored; 2 stops it all the same when the carrier comes within 30 at
// f7 (x 16), which ends blocked in that frame.
TEST_F(RunningCarryTrace, AParticipantThatCountsForNothingStillStopsTheRunAhead) {
    write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{0});
    third(45.0f, 150.0f, kOutside);
    frames(12, &recorder);
    const std::vector<std::string> tail(recorder.lines().begin() + 4, recorder.lines().end());
    const std::vector<std::string> want = {
        "f5 | 0: a=12 s=2 x=0 h=1024 n=0 id=3425 | 1: a=13 s=2 x=0 h=1024 n=0 id=3426",
        "f6 | 0: a=12 s=2 x=8 h=1024 n=0 id=3425 | 1: a=13 s=2 x=8 h=1024 n=0 id=3426",
        "f7 | 0: a=12 s=4 x=16 h=1024 n=4 id=3429 | 1: a=13 s=4 x=16 h=1024 n=0 id=3430",
        "f8 | 0: a=12 s=4 x=16 h=1024 n=4 id=3429 | 1: a=13 s=4 x=16 h=1024 n=0 id=3430",
        "f9 | 0: a=12 s=4 x=16 h=1024 n=4 id=3429 | 1: a=13 s=4 x=16 h=1024 n=0 id=3430",
        "f10 | 0: a=12 s=4 x=16 h=1024 n=4 id=3429 | 1: a=13 s=4 x=16 h=1024 n=0 id=3430",
        "f11 | 0: a=39 s=0 x=16 h=1024 n=0 id=3429 | 1: a=39 s=0 x=16 h=1024 n=0 id=3430",
        "f12 | 0: a=39 s=0 x=16 h=1024 n=0 id=3429 | 1: a=39 s=0 x=16 h=1024 n=0 id=3430",
    };
    EXPECT_EQ(tail, want);
    EXPECT_EQ(read(ram, kHeldDirections.at(0), HeldDirections::directions), kRight);
}

// The mirrored run: held left on side 0, the first form's other way. The
// carrier plays the start + 8 (0xD67), turns +0x400 to -1024 and runs along
// -x; the carried one turns -0x400, the opposite way from the carrier.
TEST_F(RunningCarryTrace, TheMirroredRunTurnsTheOtherWay) {
    for (int16_t k = 8; k < 16; k++) {
        animation(static_cast<int16_t>(kStart + k), 4);
    }
    write(ram, kHeldDirections.at(0), HeldDirections::directions, kLeft);
    frames(6, &recorder);
    const std::vector<std::string> tail(recorder.lines().begin() + 3, recorder.lines().end());
    const std::vector<std::string> want = {
        "f4 | 0: a=12 s=1 x=0 h=-2048 n=1 id=3431 | 1: a=13 s=1 x=0 h=0 n=0 id=3432",
        "f5 | 0: a=12 s=2 x=0 h=-1024 n=1 id=3433 | 1: a=13 s=2 x=0 h=-1024 n=0 id=3434",
        "f6 | 0: a=12 s=2 x=-8 h=-1024 n=1 id=3433 | 1: a=13 s=2 x=-8 h=-1024 n=0 id=3434",
    };
    EXPECT_EQ(tail, want);
}

// Something clears the direction word during the path: the run keeps the
// heading the quarter turn gave (1024, along +x) where the heading table
// would be read before its first entry, and says so once. The table's
// entries all point along +z here, so a read of any of them would show.
TEST_F(RunningCarryTrace, ARunWithNoDirectionLeftKeepsItsHeading) {
    for (uint32_t q = 0; q < 4; q++) {
        ram.set_u32(rom::kDiagonalHeadings.address + 4 * q, 0u);
    }
    frames(1);
    write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{0});
    testing::internal::CaptureStderr();
    frames(5);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read(ram, record(0), R::heading), 1024);
    EXPECT_EQ(read(ram, record(0), R::shift_x), 8.0f);
    EXPECT_EQ(read(ram, record(0), R::x), 8.0f);
    EXPECT_NE(said.find("[brx] running carry: no direction left; the run keeps its heading\n"), std::string::npos);
}

} // namespace
} // namespace brx::match::test
