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

// The counter check alone: a kind the chooser never brings here (none of
// the edge kinds, no plain hold, not taken in action 19) counters nothing.
TEST_F(LockUpCalls, ACounterNeedsAKindThatHasOne) {
    const ChooserCase cases[] = {
        {"held on the edge", kHeldEdge, 0, kCounterable, true, false, false, 1, {}, {1, 0xB9}},
        {"a strong hold", xlate::bits(D::strong_hold), 0, kCounterable, true, false, false, 0, {}, {}},
        {"no kind", 0, 0, kCounterable, true, false, false, 0, {}, {}},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c);
        write(ram, R::move.at(record(0)), MoveParameters::flags, kCounterable);
        EXPECT_EQ(xlate::test::call(func_800C7680, ram, regs(record(0), record(1))).v0_u32(), c.v0);
        EXPECT_EQ(selected(1), c.held);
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

// The pair through the action table: 0 leads, 1 is held; both run their
// entry of 6 frames, so both wait in step 2 from f7 on, the leader's timer at
// 60. A button held before frame f is pressed in frame f + 1.
class LockUp : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kLead);
        write(ram, record(1), R::action, kHeld);
        point(kLead, 0x800AD74C);
        point(kHeld, 0x800AD774);
        change_flags_b(ram, record(0), 0, xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(1), R::first_held, uint8_t{0xFF});
        write(ram, record(1), R::first_link, uint8_t{0});
        for (int16_t id = 0xB76; id <= 0xB8A; id++) {
            animation(id, 20);
        }
        animation(0xB76, 10);
        animation(0xB77, 10);
        for (const int16_t id : {0xB7A, 0xB7B, 0xB86, 0xB87}) {
            animation(id, 4);
        }
        animation(kEdgeBreak, 3);
        for (int16_t id = kMoveAnimations; id < kMoveAnimations + 0x20; id++) {
            animation(id, 30);
        }
        place_tables(ram);
        for (uint32_t port = 0; port < 4; port++) {
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 0, uint8_t{1});
        }
        ram.set_u16(rom::kSlotCommandBits.address, kA);
        for (const int16_t a : {int16_t{0x42}, int16_t{0x43}, int16_t{0x27}}) {
            use_routine(a, a == 0x42 ? 0 : a == 0x43 ? 2 : 3, [](uint8_t*, xlate_context*) {});
        }
        hold(0, 0);
        hold(1, 0);
    }
    void point(int16_t action, uint32_t stub) {
        write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, stub);
    }
    void kind(uint32_t w) { write(ram, record(0), R::contact_descriptor, w); }
    // The leader's move k of its own set, steps 0 and 1 its animations.
    void leader_move(int16_t k, uint32_t flags) {
        place_move(ram, 0, k, flags, {kMoveAnimations, static_cast<int16_t>(kMoveAnimations + 1)});
    }
    // Port `port` presses A for frame `f` (held before it).
    void press_before(uint32_t port, int frames_before, FrameRecorder* r) {
        frames(frames_before, r);
        hold(port, kA);
        frames(1, r);
        hold(port, 0);
    }
    static void push_stick(uint32_t port, bool pushed) {
        brx::test::scripted_input().ports[port].x = pushed ? 1.0f : 0.0f;
    }
    // The recorded lines from frame `first` on.
    std::vector<std::string> from(int first) const {
        const std::vector<std::string>& all = recorder.lines();
        return {all.begin() + std::min<std::ptrdiff_t>(first - 1, std::ssize(all)), all.end()};
    }
    static constexpr int16_t kMoveAnimations = 0xA00;
    static constexpr int16_t kEdgeBreak = 0xCCC;
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("t", R::step_counter),
                            watch("g", R::action_scratch), watch("n", R::animation)}};
};

// The leader's A in f9 chooses the table's first move; both take their
// actions in f10 and run them from f11.
TEST_F(LockUp, ACommandLeadsToTheMoveAndItsReceiver) {
    kind(kPlain);
    leader_move(kFrontMoves, 0);
    press_before(0, 7, &recorder);
    frames(3, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=62 s=1 t=1 g=0 n=2936 | 1: a=63 s=1 t=1 g=0 n=2937",
        "f2 | 0: a=62 s=1 t=2 g=0 n=2936 | 1: a=63 s=1 t=2 g=0 n=2937",
        "f3 | 0: a=62 s=1 t=3 g=0 n=2936 | 1: a=63 s=1 t=3 g=0 n=2937",
        "f4 | 0: a=62 s=1 t=4 g=0 n=2936 | 1: a=63 s=1 t=4 g=0 n=2937",
        "f5 | 0: a=62 s=1 t=5 g=0 n=2936 | 1: a=63 s=1 t=5 g=0 n=2937",
        "f6 | 0: a=62 s=1 t=6 g=0 n=2936 | 1: a=63 s=1 t=6 g=0 n=2937",
        // The entries end: the leader's timer is set.
        "f7 | 0: a=62 s=2 t=60 g=0 n=2936 | 1: a=63 s=2 t=7 g=0 n=2937",
        "f8 | 0: a=62 s=2 t=59 g=0 n=2936 | 1: a=63 s=2 t=8 g=0 n=2937",
        // The command: the held side follows in the same frame.
        "f9 | 0: a=62 s=3 t=58 g=2 n=2936 | 1: a=63 s=3 t=9 g=0 n=2937",
        // The move's first step for the leader, its second for the held side.
        "f10 | 0: a=66 s=0 t=58 g=0 n=2560 | 1: a=67 s=0 t=9 g=0 n=2561",
        "f11 | 0: a=66 s=0 t=58 g=0 n=2560 | 1: a=67 s=0 t=9 g=0 n=2561",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::move_index), kFrontMoves);
    EXPECT_EQ(runs.back(), "f11 1:0x43");
}

// The held side's first press in f9 makes it ready; the leader's move from
// behind allows a counter, so in f11 the held side takes the lead: it
// performs its own 0x46 (0xA10), the leader receives it (0xA11).
TEST_F(LockUp, ACounterSwapsTheLead) {
    kind(kPlain | kBehind);
    leader_move(kBehindMoves, kCounterable);
    place_move(ram, 1, 0x46, 0, {0xA10, 0xA11});
    on_every_call(kSituation, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    FrameRecorder r{{0, 1},
                    {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                     watch("n", R::animation), watch_b("drv", FlagsB::drives_pair), watch("held", R::first_held),
                     watch("link", R::first_link), watch_b("ready", FlagsB::counter_ready)}};
    press_before(1, 7, &r);
    press_before(0, 0, &r);
    frames(3, &r);
    ASSERT_GE(runs.size(), 2u);
    const std::vector<std::string> want = {
        "f8 | 0: a=62 s=2 g=0 n=2940 drv=1 held=1 link=0 ready=0 | 1: a=63 s=2 g=0 n=2941 drv=0 held=255 link=0 "
        "ready=0",
        "f9 | 0: a=62 s=2 g=0 n=2940 drv=1 held=1 link=0 ready=0 | 1: a=63 s=2 g=0 n=2941 drv=0 held=255 link=0 "
        "ready=1",
        "f10 | 0: a=62 s=3 g=2 n=2940 drv=1 held=1 link=0 ready=0 | 1: a=63 s=3 g=0 n=2941 drv=0 held=255 link=0 "
        "ready=1",
        "f11 | 0: a=67 s=0 g=0 n=2577 drv=0 held=255 link=1 ready=0 | 1: a=66 s=0 g=0 n=2576 drv=1 held=0 link=0 "
        "ready=1",
        "f12 | 0: a=67 s=0 g=0 n=2577 drv=0 held=255 link=1 ready=0 | 1: a=66 s=0 g=0 n=2576 drv=1 held=0 link=0 "
        "ready=1",
    };
    EXPECT_EQ(std::vector<std::string>(r.lines().begin() + 7, r.lines().end()), want);
    EXPECT_EQ(read(ram, record(1), R::move_owner), 1);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x46);
    // The new leader steps first.
    EXPECT_EQ(std::vector<std::string>(runs.end() - 2, runs.end()),
              (std::vector<std::string>{"f12 1:0x42", "f12 0:0x43"}));
}

// No command: the timer runs out in f68, both play their break and fall
// when it has run out, four frames later; a hold on the held side's edge
// plays 0xCCC first and the leader falls three frames after that.
TEST_F(LockUp, WithoutACommandThePairBreaksApart) {
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"plain",
         kPlain,
         {
             "f67 | 0: a=62 s=2 t=0 g=0 n=2936 | 1: a=63 s=2 t=67 g=0 n=2937",
             "f68 | 0: a=62 s=7 t=-1 g=1 n=2938 | 1: a=63 s=7 t=68 g=0 n=2939",
             "f69 | 0: a=62 s=7 t=-1 g=1 n=2938 | 1: a=63 s=7 t=68 g=0 n=2939",
             "f70 | 0: a=62 s=7 t=-1 g=1 n=2938 | 1: a=63 s=7 t=68 g=0 n=2939",
             "f71 | 0: a=62 s=7 t=-1 g=1 n=2938 | 1: a=63 s=7 t=68 g=0 n=2939",
             "f72 | 0: a=39 s=0 t=-1 g=0 n=2938 | 1: a=39 s=0 t=68 g=0 n=2939",
             "f73 | 0: a=39 s=0 t=-1 g=0 n=2938 | 1: a=39 s=0 t=68 g=0 n=2939",
             "f74 | 0: a=39 s=0 t=-1 g=0 n=2938 | 1: a=39 s=0 t=68 g=0 n=2939",
             "f75 | 0: a=39 s=0 t=-1 g=0 n=2938 | 1: a=39 s=0 t=68 g=0 n=2939",
         }},
        {"held on the edge",
         kHeldEdge,
         {
             "f67 | 0: a=62 s=2 t=0 g=0 n=2948 | 1: a=63 s=2 t=67 g=0 n=2949",
             "f68 | 0: a=62 s=7 t=-1 g=1 n=2950 | 1: a=63 s=7 t=68 g=0 n=2951",
             "f69 | 0: a=62 s=7 t=-1 g=1 n=2950 | 1: a=63 s=7 t=68 g=0 n=2951",
             "f70 | 0: a=62 s=7 t=-1 g=1 n=2950 | 1: a=63 s=7 t=68 g=0 n=2951",
             "f71 | 0: a=62 s=7 t=-1 g=1 n=2950 | 1: a=63 s=7 t=68 g=0 n=2951",
             "f72 | 0: a=62 s=9 t=-1 g=1 n=3276 | 1: a=39 s=0 t=68 g=0 n=2951",
             "f73 | 0: a=62 s=9 t=-1 g=1 n=3276 | 1: a=39 s=0 t=68 g=0 n=2951",
             "f74 | 0: a=62 s=9 t=-1 g=1 n=3276 | 1: a=39 s=0 t=68 g=0 n=2951",
             "f75 | 0: a=39 s=0 t=-1 g=0 n=3276 | 1: a=39 s=0 t=68 g=0 n=2951",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        kind(c.kind);
        frames(75, &recorder);
        EXPECT_EQ(from(67), c.want);
        recorder = FrameRecorder{{0, 1},
                                 {watch("a", R::action), watch("s", R::step), watch("t", R::step_counter),
                                  watch("g", R::action_scratch), watch("n", R::animation)}};
    }
}

// A reversed entry: both reach step 8 when their entries end in f7; when the
// entry animations (10 frames) have run out in f11 the leader takes the hit
// and is held, the held side leads from behind with a new timer.
TEST_F(LockUp, AReversedEntrySwapsTheRoles) {
    kind(kPlain | xlate::bits(D::hold_prone));
    FrameRecorder r{{0, 1},
                    {watch("a", R::action), watch("s", R::step), watch("t", R::step_counter), watch("n", R::animation),
                     watch("w", R::contact_descriptor), watch_b("drv", FlagsB::drives_pair),
                     watch("link", R::first_link)}};
    frames(12, &r);
    const std::vector<std::string> want = {
        "f7 | 0: a=62 s=8 t=6 n=2934 w=262272 drv=1 link=0 | 1: a=63 s=8 t=7 n=2935 w=0 drv=0 link=0",
        "f8 | 0: a=62 s=8 t=6 n=2934 w=262272 drv=1 link=0 | 1: a=63 s=8 t=7 n=2935 w=0 drv=0 link=0",
        "f9 | 0: a=62 s=8 t=6 n=2934 w=262272 drv=1 link=0 | 1: a=63 s=8 t=7 n=2935 w=0 drv=0 link=0",
        "f10 | 0: a=62 s=8 t=6 n=2934 w=262272 drv=1 link=0 | 1: a=63 s=8 t=7 n=2935 w=0 drv=0 link=0",
        "f11 | 0: a=63 s=2 t=0 n=2941 w=262272 drv=0 link=1 | 1: a=62 s=2 t=60 n=2940 w=136 drv=1 link=0",
        "f12 | 0: a=63 s=2 t=1 n=2941 w=262272 drv=0 link=1 | 1: a=62 s=2 t=59 n=2940 w=136 drv=1 link=0",
    };
    EXPECT_EQ(std::vector<std::string>(r.lines().begin() + 6, r.lines().end()), want);
    // The hit is common move 0's.
    EXPECT_EQ(read(ram, record(0), R::move_index), 0);
}

// Only the first press is judged: it fails in f9, the press in f11 asks
// nothing, so the counterable move of f14 goes ahead.
TEST_F(LockUp, ASecondPressLeavesTheReadinessAsItWas) {
    kind(kPlain | kBehind);
    leader_move(kBehindMoves, kCounterable);
    std::vector<int> asked;
    int frame_no = 0;
    on_every_call(kSituation, [&](uint8_t*, xlate_context* ctx) {
        asked.push_back(frame_no);
        ctx->r2 = asked.size() == 1 ? 0 : 1;
    });
    FrameRecorder r{{1},
                    {watch("a", R::action), watch("s", R::step), watch_b("ready", FlagsB::counter_ready),
                     watch_b("tried", FlagsB::counter_tried)}};
    for (int f = 1; f <= 14; f++) {
        frame_no = f;
        hold(1, f == 8 || f == 10 ? kA : 0);
        hold(0, f == 12 ? kA : 0);
        frames(1, &r);
    }
    EXPECT_EQ(asked, std::vector<int>{9});
    EXPECT_EQ(std::vector<std::string>(r.lines().begin() + 7, r.lines().end()),
              (std::vector<std::string>{"f8 | 1: a=63 s=2 ready=0 tried=0", "f9 | 1: a=63 s=2 ready=0 tried=1",
                                        "f10 | 1: a=63 s=2 ready=0 tried=1", "f11 | 1: a=63 s=2 ready=0 tried=1",
                                        "f12 | 1: a=63 s=2 ready=0 tried=1", "f13 | 1: a=63 s=3 ready=0 tried=1",
                                        "f14 | 1: a=67 s=0 ready=0 tried=1"}));
    EXPECT_EQ(read(ram, record(0), R::action), 0x42);
}

// Under the pad choice the held side's Z makes it ready without a press, and
// its direction picks the variant of the leader's move it prepares to
// reverse: right gives the second.
TEST_F(LockUp, ThePadChoiceReadiesTheHeldSideAndPicksTheVariant) {
    kind(kPlain);
    leader_move(kFrontMoves, kCounterable);
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{1});
    hold(1, xlate::bits(engine::PadButtons::z) | xlate::bits(engine::PadButtons::right));
    FrameRecorder r{
        {1},
        {watch("a", R::action), watch_b("ready", FlagsB::counter_ready), watch_b("rev", FlagsB::reversal_request)}};
    frames(7, &r);
    press_before(0, 0, &r);
    frames(2, &r);
    std::vector<std::string> want = {"f1 | 1: a=63 ready=0 rev=0"};
    for (int f = 2; f <= 9; f++) {
        want.push_back("f" + std::to_string(f) + " | 1: a=63 ready=1 rev=0");
    }
    want.push_back("f10 | 1: a=67 ready=1 rev=1");
    EXPECT_EQ(r.lines(), want);
    EXPECT_EQ(read(ram, record(1), R::move_owner), 0);
    EXPECT_EQ(read(ram, record(1), R::move_index), kFrontMoves + 2);
    EXPECT_EQ(read(ram, record(0), R::action), 0x42);
}

// The stick of a plain hold begun with a full meter reports a command
// without storing one: the chooser reads the halfword as it was. Empty, no
// rule takes it and both go back to step 2 with the timer going on; holding
// A from before, the table's move is chosen.
TEST_F(LockUp, TheStickReportsTheCommandTheHalfwordAlreadyHeld) {
    struct Case {
        const char* name;
        uint16_t old;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"nothing held",
         0,
         {"f9 | 0: a=62 s=3 t=58 g=2 n=2936 | 1: a=63 s=3 t=9 g=0 n=2937",
          "f10 | 0: a=62 s=2 t=58 g=0 n=2936 | 1: a=63 s=2 t=9 g=0 n=2937",
          "f11 | 0: a=62 s=2 t=57 g=0 n=2936 | 1: a=63 s=2 t=10 g=0 n=2937"}},
        {"A held from before",
         kA,
         {"f9 | 0: a=62 s=3 t=58 g=2 n=2936 | 1: a=63 s=3 t=9 g=0 n=2937",
          "f10 | 0: a=66 s=0 t=58 g=0 n=2560 | 1: a=67 s=0 t=9 g=0 n=2561",
          "f11 | 0: a=66 s=0 t=58 g=0 n=2560 | 1: a=67 s=0 t=9 g=0 n=2561"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        kind(kPlain | kFullStart);
        leader_move(kFrontMoves, 0);
        write(ram, kHeldDirections.at(0), HeldDirections::directions, c.old);
        frames(7, &recorder);
        push_stick(0, true);
        frames(1, &recorder);
        push_stick(0, false);
        frames(3, &recorder);
        EXPECT_EQ(from(9), c.want);
        EXPECT_EQ(read(ram, kHeldDirections.at(0), HeldDirections::directions), c.old);
        recorder = FrameRecorder{{0, 1},
                                 {watch("a", R::action), watch("s", R::step), watch("t", R::step_counter),
                                  watch("g", R::action_scratch), watch("n", R::animation)}};
    }
}

// A charged hold taken in action 19 whose move asks for the lead-in: both
// play 0xB97 and 0xB98 (3 frames) first and go on to the move on their last
// frame, in f12; the move's animations follow in f13.
TEST_F(LockUp, TheLeadInAnimationsComeFirst) {
    kind(kTaken | kCharged);
    leader_move(0x58, kLeadIn);
    animation(0xB97, 3);
    animation(0xB98, 3);
    press_before(0, 7, &recorder);
    frames(5, &recorder);
    const std::vector<std::string> want = {
        "f9 | 0: a=62 s=3 t=88 g=2 n=2944 | 1: a=63 s=3 t=9 g=0 n=2945",
        "f10 | 0: a=62 s=5 t=88 g=2 n=2967 | 1: a=63 s=5 t=9 g=0 n=2968",
        "f11 | 0: a=62 s=5 t=88 g=2 n=2967 | 1: a=63 s=5 t=9 g=0 n=2968",
        "f12 | 0: a=62 s=6 t=88 g=2 n=2967 | 1: a=63 s=6 t=9 g=0 n=2968",
        "f13 | 0: a=66 s=0 t=88 g=0 n=2560 | 1: a=67 s=0 t=9 g=0 n=2561",
    };
    EXPECT_EQ(from(9), want);
}

} // namespace
} // namespace brx::match::test
