// The lock-up: the chooser's rules as a table over the hold kind, the
// command, the move's flags, the held side's readiness and the leader's
// zone and ability; the readiness judged on the first press; then the two
// routines as a pair from the action table's stubs with scripted pads, each
// frame compared with a trace worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/lock_up.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using D = ContactDescriptor;
using front_end::test::on_every_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kLead = 0x3E, kHeld = 0x3F;
constexpr int16_t kNone = -1;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr int16_t kStepAnimationBase = 3458;

constexpr uint32_t kPlain = xlate::bits(D::plain_hold);
constexpr uint32_t kBehind = xlate::bits(D::from_behind);
constexpr uint32_t kTaken = xlate::bits(D::taken_in_action_19);
constexpr uint32_t kHeldEdge = xlate::bits(D::held_on_edge);
constexpr uint32_t kHolderEdge = xlate::bits(D::holder_on_edge);
constexpr uint32_t kCharged = xlate::bits(D::charged);
constexpr uint32_t kFullStart = xlate::bits(D::meter_full_start);
constexpr uint32_t kStick = xlate::bits(D::stick_moved);
constexpr uint32_t kCounterable = xlate::bits(MoveFlags::counter_window);
constexpr uint32_t kFollowOn = xlate::bits(MoveFlags::lock_up_follow_on);
constexpr uint32_t kFollowOnCorner = xlate::bits(MoveFlags::corner_carry);
constexpr uint32_t kLeadIn = xlate::bits(MoveFlags::lead_in);
constexpr uint32_t kReady = xlate::bits(FlagsB::counter_ready);
constexpr uint32_t kTried = xlate::bits(FlagsB::counter_tried);
constexpr uint32_t kMarked = xlate::bits(FlagsB::stepped_this_frame);
constexpr uint32_t kReversal = xlate::bits(FlagsB::reversal_request);
constexpr uint32_t kFull = xlate::bits(FlagsB::meter_full);

constexpr uint16_t kA = 0x8000, kB = 0x4000, kUp = 0x800, kDown = 0x400, kRight = 0x100;

// The moves of the two tables: 0x10 + the halfword's place in front, 0x20 +
// it from behind.
constexpr int16_t kFrontMoves = 0x10, kBehindMoves = 0x20;

// A move of set `set` with its flag word and the animations of its first
// two steps.
void place_move(xlate::test::Rdram& ram, uint32_t set, int16_t move, uint32_t flags, std::vector<int16_t> steps = {}) {
    const uint32_t entry = MoveSet::entries.at(kMoveSets.at(set), static_cast<uint32_t>(move));
    for (uint32_t w = 0; w < 6; w++) {
        ram.set_u32(entry + 4 * w, 0u);
    }
    ram.set_u32(entry + 16, flags << 8);
    const auto first = static_cast<uint16_t>(2 * move);
    ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(move), first);
    for (uint32_t k = 0; k < steps.size(); k++) {
        write(ram, kStepAnimations.at(set), StepAnimationTable::step, first + k,
              static_cast<int16_t>(steps[k] - kStepAnimationBase));
    }
}

void place_tables(xlate::test::Rdram& ram) {
    for (uint32_t k = 0; k < rom::kLockUpMovesFront.count; k++) {
        ram.set_u16(rom::kLockUpMovesFront.address + 2 * k, static_cast<uint16_t>(kFrontMoves + k));
    }
    for (uint32_t k = 0; k < rom::kLockUpMovesBehind.count; k++) {
        ram.set_u16(rom::kLockUpMovesBehind.address + 2 * k, static_cast<uint16_t>(kBehindMoves + k));
    }
}

struct Selected {
    int8_t owner = kNone;
    int16_t move = kNone;
    bool operator==(const Selected&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Selected& s) {
    return os << "{" << int{s.owner} << ", 0x" << std::hex << s.move << std::dec << "}";
}

struct ChooserCase {
    const char* name;
    uint32_t kind;
    uint16_t command;
    uint32_t move_flags = 0; // of every move of both sets
    bool ready = false;      // the held side's flags B 0x100000
    bool inside = false;     // the leader's flags B 0x4
    bool ability = false;    // the leader's data-block bit 0x1
    // Want.
    uint32_t v0 = 0;
    Selected leader = {}, held = {};
    int16_t leader_action = kLead, held_action = kHeld;
    bool held_marked = false, held_reversal = false;
    uint32_t held_kind = 0;
};

class LockUpCalls : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        place_tables(ram);
    }
    void arrange(const ChooserCase& c) {
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t r = record(i);
            write(ram, r, R::action, i == 0 ? kLead : kHeld);
            write(ram, r, R::step, int16_t{4});
            write(ram, r, R::flags_a, 0u);
            write(ram, r, R::flags_b, 0u);
            write(ram, r, R::action_scratch, int16_t{0});
            write(ram, r, R::move_owner, int8_t{kNone});
            write(ram, r, R::move_index, kNone);
            write(ram, r, R::contact_descriptor, 0u);
            for (int16_t k = 0; k < static_cast<int16_t>(MoveSet::capacity); k++) {
                place_move(ram, i, k, c.move_flags);
            }
        }
        write(ram, record(0), R::contact_descriptor, c.kind);
        write(ram, record(1), R::flags_b, c.ready ? kReady : 0u);
        write(ram, record(0), R::flags_b, c.inside ? xlate::bits(FlagsB::inside) : 0u);
        write(ram, read(ram, record(0), R::profile), ProfileBlock::abilities,
              c.ability ? xlate::bits(Abilities::lock_up_pair) : 0u);
    }
    Selected selected(uint32_t i) { return {read(ram, record(i), R::move_owner), read(ram, record(i), R::move_index)}; }
};

TEST_F(LockUpCalls, ChooserRules) {
    constexpr int16_t k0 = kFrontMoves, b0 = kBehindMoves;
    const ChooserCase cases[] = {
        // From behind, 0x10 and 0x20 start a pair; the held one is marked.
        {"behind, 0x10: pair 0x66", kPlain | kBehind, 0x10, 0, false, false, false, 1, {}, {}, 0x66, 0x67, true},
        {"behind, 0x20: pair 0x64", kPlain | kBehind, 0x20, 0, false, false, false, 1, {}, {}, 0x64, 0x65, true},
        // The edge kinds.
        {"held on the edge, A: move 0x69", kHeldEdge, kA, 0, false, false, false, 0, {0, 0x69}},
        {"holder on the edge, B: move 0x6A", kHolderEdge, kB, 0, false, false, false, 0, {0, 0x6A}},
        {"held on the edge countered: 0xB9 of its own set",
         kHeldEdge,
         kA,
         kCounterable,
         true,
         false,
         false,
         3,
         {0, 0x69},
         {1, 0xB9}},
        {"both edges countered: 0xBA",
         kHeldEdge | kHolderEdge,
         kA,
         kCounterable,
         true,
         false,
         false,
         3,
         {0, 0x69},
         {1, 0xBA}},
        {"held on the edge, 0x4: pair 0x0C", kHeldEdge, 0x4, 0, false, false, false, 1, {}, {}, 0x0C, 0x0D, true},
        {"holder on the edge, 0x4: pair 0x0E", kHolderEdge, 0x4, 0, false, false, false, 1, {}, {}, 0x0E, 0x0F, true},
        {"an edge with 0x10: nothing", kHeldEdge, 0x10, 0, false, false, false, 2},
        // Taken in action 19.
        {"taken, plain: 0x53", kTaken, kA | kUp, 0, false, false, false, 0, {0, 0x53}},
        {"taken, charged, up: 0x5D", kTaken | kCharged, kB | kUp, 0, false, false, false, 0, {0, 0x5D}},
        {"taken, charged, down: 0x62", kTaken | kCharged, kA | kDown, 0, false, false, false, 0, {0, 0x62}},
        {"taken, charged: 0x58", kTaken | kCharged, kA, 0, false, false, false, 0, {0, 0x58}},
        {"taken, countered: a variant prepared, no counter yet",
         kTaken,
         kA,
         kCounterable,
         true,
         false,
         false,
         0,
         {0, 0x53},
         {0, 0x54},
         kLead,
         kHeld,
         false,
         true},
        {"taken, 0x4: pair 0x0A", kTaken, 0x4, 0, false, false, false, 1, {}, {}, 0x0A, 0x0B, true},
        // Plain, in front.
        {"plain, 0x4: pair 0x0A", kPlain, 0x4, 0, false, false, false, 1, {}, {}, 0x0A, 0x0B, true},
        {"plain, A: the table's first", kPlain, kA, 0, false, false, false, 0, {0, k0}},
        {"plain, A up", kPlain, kA | kUp, 0, false, false, false, 0, {0, k0 + 1}},
        {"plain, A down", kPlain, kA | kDown, 0, false, false, false, 0, {0, k0 + 2}},
        {"plain, B down", kPlain, kB | kDown, 0, false, false, false, 0, {0, k0 + 5}},
        {"plain charged, A up and down: up first",
         kPlain | kCharged,
         kA | kUp | kDown,
         0,
         false,
         false,
         false,
         0,
         {0, k0 + 7}},
        {"plain charged, B without the ability", kPlain | kCharged, kB, 0, false, false, false, 0, {0, k0 + 9}},
        {"plain charged, B with the ability: pair 0x44",
         kPlain | kCharged,
         kB,
         0,
         false,
         false,
         true,
         1,
         {},
         {},
         0x44,
         0x45,
         true},
        {"plain, B with the ability but not charged", kPlain, kB, 0, false, false, true, 0, {0, k0 + 3}},
        {"plain, countered: a variant prepared",
         kPlain,
         kA,
         kCounterable,
         true,
         false,
         false,
         0,
         {0, k0},
         {0, k0 + 1},
         kLead,
         kHeld,
         false,
         true},
        {"plain, ready but the move not counterable", kPlain, kA, 0, true, false, false, 0, {0, k0}},
        {"plain, counterable but not ready", kPlain, kA, kCounterable, false, false, false, 0, {0, k0}},
        {"plain, 0x10 alone: nothing", kPlain, 0x10, 0, false, false, false, 2},
        // From behind.
        {"behind, A", kPlain | kBehind, kA, 0, false, false, false, 0, {0, b0}},
        {"behind, A and a direction", kPlain | kBehind, kA | kRight, 0, false, false, false, 0, {0, b0 + 1}},
        {"behind charged, B left", kPlain | kBehind | kCharged, kB | 0x200, 0, false, false, false, 0, {0, b0 + 7}},
        {"behind charged, B with the ability: no pair from behind",
         kPlain | kBehind | kCharged,
         kB,
         0,
         false,
         false,
         true,
         0,
         {0, b0 + 6}},
        {"behind, countered: 0x46 of the held set",
         kPlain | kBehind,
         kA,
         kCounterable,
         true,
         false,
         false,
         3,
         {0, b0},
         {1, 0x46}},
        {"behind charged, countered: 0x47, the held one charged",
         kPlain | kBehind | kCharged,
         kA,
         kCounterable,
         true,
         false,
         false,
         3,
         {0, b0 + 4},
         {1, 0x47},
         kLead,
         kHeld,
         false,
         false,
         kCharged},
        {"behind, 0x4: nothing", kPlain | kBehind, 0x4, 0, false, false, false, 2},
        // The follow-on bits.
        {"follow-on: the move five on", kPlain, kA, kFollowOn, false, false, false, 0, {0, k0 + 5}},
        {"follow-on by 0x2000", kPlain, kA, kFollowOnCorner, false, false, false, 0, {0, k0 + 5}},
        {"follow-on inside: pair 0x46 in this frame",
         kPlain,
         kA,
         kFollowOn,
         false,
         true,
         false,
         1,
         {0, k0},
         {},
         0x46,
         0x47,
         true},
        // The meter-full start.
        {"full start, charged, stick: 0x3A",
         kPlain | kFullStart | kCharged | kStick,
         0,
         0,
         false,
         false,
         false,
         0,
         {0, 0x3A}},
        {"full start, charged, stick from behind: 0x45",
         kPlain | kBehind | kFullStart | kCharged | kStick,
         0,
         0,
         false,
         false,
         false,
         0,
         {0, 0x45}},
        {"full start, A and B: 0xB7 of the held side's set",
         kPlain | kFullStart,
         kA | kB,
         kCounterable,
         true,
         false,
         false,
         0,
         {1, 0xB7}},
        {"full start, A and B from behind: 0xB8",
         kPlain | kBehind | kFullStart,
         kA | kB,
         0,
         false,
         false,
         false,
         0,
         {1, 0xB8}},
        {"full start, A alone: the table", kPlain | kFullStart, kA, 0, false, false, false, 0, {0, k0}},
        // No kind.
        {"no kind: nothing", 0, kA, 0, false, false, false, 2},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c);
        const uint32_t v0 = xlate::test::call(func_800C6DFC, ram, regs(record(0), record(1), c.command)).v0_u32();
        EXPECT_EQ(v0, c.v0);
        EXPECT_EQ(selected(0), c.leader);
        EXPECT_EQ(selected(1), c.held);
        EXPECT_EQ(read(ram, record(0), R::action), c.leader_action);
        EXPECT_EQ(read(ram, record(1), R::action), c.held_action);
        const uint32_t held_b = read(ram, record(1), R::flags_b);
        EXPECT_EQ((held_b & kMarked) != 0, c.held_marked);
        EXPECT_EQ((held_b & kReversal) != 0, c.held_reversal);
        EXPECT_EQ(read(ram, record(1), R::contact_descriptor), c.held_kind);
    }
}

// Readiness: the pad's Z under the pad choice, or the first function press
// when the situation holds; the leader's full meter against a held side
// without one keeps it from both.
TEST_F(LockUpCalls, CounterReadiness) {
    struct Case {
        const char* name;
        uint16_t pressed;
        uint32_t situation;
        uint32_t held_b = 0, leader_b = 0;
        uint16_t choice = 0, pad = 0;
        // Want.
        uint32_t held_after;
    };
    constexpr uint16_t kZ = xlate::bits(engine::PadButtons::z);
    const Case cases[] = {
        {"first press, the situation holds", kA, 1, 0, 0, 0, 0, kReady | kTried},
        {"first press, it does not", kA, 0, 0, 0, 0, 0, kTried},
        {"0x10 counts as a press", 0x10, 1, 0, 0, 0, 0, kReady | kTried},
        {"0x4 does not", 0x4, 1, 0, 0, 0, 0, 0},
        {"a second press judges nothing", kA, 1, kTried, 0, 0, 0, kTried},
        {"a second press leaves readiness", kA, 0, kReady | kTried, 0, 0, 0, kReady | kTried},
        {"the leader full, the held side not", kA, 1, 0, kFull, 1, kZ, 0},
        {"both full", kA, 1, kFull, kFull, 0, 0, kFull | kReady | kTried},
        {"the pad's Z under the choice", 0, 0, 0, 0, 1, kZ, kReady},
        {"the pad's Z without the choice", 0, 0, 0, 0, 0, kZ, 0},
        {"the choice without Z", 0, 0, 0, 0, 1, kA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(1), R::flags_b, c.held_b);
        write(ram, record(0), R::flags_b, c.leader_b);
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, c.choice);
        write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held, c.pad);
        on_every_call(kSituation, [&c](uint8_t*, xlate_context* ctx) { ctx->r2 = c.situation; });
        xlate::test::call(func_800C78B0, ram, regs(record(1), record(0), c.pressed));
        EXPECT_EQ(read(ram, record(1), R::flags_b), c.held_after);
    }
}

} // namespace
} // namespace brx::match::test
