// The CPU participant's context: its level and skill at match start, the
// entry's refresh of what the CPU sees, the reaction states it forces, the
// state routine it runs through the routine table (or not, while paused),
// and a state set with a second run, whose commands alone reach the frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "cpu_fixture.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/control_loop.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "table_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using C = CpuContext;
using R = ParticipantRecord;
using front_end::test::on_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kCpuEntry = 0x800B5780;
constexpr uint32_t kSetState = 0x800DF1D4;
constexpr int16_t kStandingAction = 0x10; // situation 0

// What a state routine's stand-in saw when it ran.
struct StateRun {
    uint32_t state;
    int16_t context_state, phase;
    bool operator==(const StateRun&) const = default;
};

// The stand-ins of the state routines record their runs here and then do
// what the test gives them.
std::vector<StateRun> g_runs;
std::function<void(uint8_t*, xlate_context*, uint32_t)> g_routine;

// A function pointer in the lookup cannot carry data, so each state gets its own instantiation
// with its number K compiled in.
template <uint32_t K>
void state_stand_in(uint8_t* rdram, xlate_context* ctx) {
    // The context is found through the work words and not through a fixed slot, so a record is
    // right only if the entry filled those words before it called the routine.
    const uint32_t c = read(rdram, kCpuWorkWords.address, CpuWorkWords::context);
    // Recorded before g_routine runs, so the record shows what the entry handed over and not what
    // the test's hook then changed.
    g_runs.push_back({K, read(rdram, c, C::state), read(rdram, c, C::phase)});
    if (g_routine) {
        g_routine(rdram, ctx, K);
    }
}

template <size_t... K>
constexpr std::array<xlate_func_t*, sizeof...(K)> state_stand_ins(std::index_sequence<K...>) {
    return {&state_stand_in<K>...};
}
constexpr auto kStandIns = state_stand_ins(std::make_index_sequence<kCpuStateCount>{});

class CpuEntry : public CpuFixture {
protected:
    // Leaves both participants in an action that forces no reaction and slot 0 in state 12. A test
    // therefore sees a forced state only where it changes the action itself.
    void SetUp() override {
        CpuFixture::SetUp();
        brx::test::write_cpu_table(ram);
        stand_in_states(0);
        for (const uint32_t r : {record(0), record(1)}) {
            write(ram, r, R::action, kStandingAction);
        }
        // State 12 is none of the forced states 16, 17, 18 and 37, so a context that still reads
        // 12 was left alone by the entry.
        write(ram, kCpuContexts.at(0), C::state, int16_t{12});
    }
    // Counting stand-ins in the function lookup at the state routines' own
    // addresses, from state `first` on; the lookup's entries come back after
    // the test.
    void stand_in_states(uint32_t first) {
        restore();
        const auto routines = brx::test::cpu_state_routines();
        for (uint32_t k = first; k < kCpuStateCount; k++) {
            // The old entry is looked up before it is replaced. A null result is kept too, because
            // it tells restore() that the address had no entry.
            saved_.emplace_back(routines[k], xlate::loaded_functions().find(routines[k]));
            xlate::loaded_functions().set(routines[k], kStandIns[k]);
        }
        g_runs.clear();
        g_routine = nullptr;
    }
    // Puts back each saved function, or erases the address where there was none. Clearing the list
    // at the end makes a repeated call harmless, which matters because both stand_in_states() and
    // TearDown() call this.
    void restore() {
        for (const auto& [address, func] : saved_) {
            if (func != nullptr) {
                xlate::loaded_functions().set(address, func);
            } else {
                xlate::loaded_functions().erase(address);
            }
        }
        saved_.clear();
    }
    void TearDown() override {
        restore();
        g_runs.clear();
        // Drops the hook, whose captured references point at locals of a test body that has
        // already ended.
        g_routine = nullptr;
    }

    // Calls the entry through the lookup by address and without arguments. Whom it serves comes
    // from memory, which is why the test of participant 2 against 3 writes the current pair first.
    void entry() { xlate::test::call(xlate::get_function(kCpuEntry), ram, {}); }
    uint32_t context() const { return kCpuContexts.at(0); }
    void set_up(uint32_t i) { xlate::test::call(xlate::get_function(0x800B5590), ram, regs(i)); }

private:
    std::vector<std::pair<uint32_t, xlate_func_t*>> saved_;
};

// The skill is the level's base plus the roll modulo 60, minus 30, and not below 0. A level
// outside 0 to 2 becomes 1, and the corrected level is also written back to the match rules.
TEST_F(CpuEntry, TheSetUpTakesTheLevelAndASkillAroundItsBase) {
    const int16_t base[] = {10, 400, 700};
    for (uint32_t l = 0; l < 3; l++) {
        ram.set_u16(rom::kCpuBaseSkill.address + 2 * l, static_cast<uint16_t>(base[l]));
    }
    struct Case {
        int16_t level, roll, want_level, want_skill;
    };
    // Worked through: level 2 with roll 999 gives 999 mod 60 = 39, so 700 + 39 - 30 = 709. Level 1
    // gives 370 for both roll 0 and roll 60, which shows the wrap. Level -1 with roll 89 counts as
    // level 1, so 400 + 29 - 30 = 399.
    const Case cases[] = {
        {0, 50, 0, 30},      {0, 5, 0, 0} /* 10 + 5 - 30 is below 0 */,
        {1, 0, 1, 370},      {1, 59, 1, 429},
        {1, 60, 1, 370},     {2, 999, 2, 709},
        {3, 30, 1, 400},     {-1, 89, 1, 399},
        {0x7FFF, 0, 1, 370},
    };
    const uint32_t rules = engine::kMatchRules.address;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " roll " << c.roll);
        const uint32_t i = 2;
        const uint32_t cpu = kCpuContexts.at(i);
        write(ram, rules, engine::MatchRules::cpu_level, i, c.level);
        // 5 is itself out of range, so if the set-up also corrected this slot, it would no longer
        // read 5.
        write(ram, rules, engine::MatchRules::cpu_level, 3, int16_t{5});
        // The context starts with nonzero values, so the zeros expected below must come from the
        // set-up, and the phase of 3 shows which field it leaves as it was.
        write(ram, cpu, C::flags, 0x1FF0007u);
        write(ram, cpu, C::mode_mark, int16_t{4});
        write(ram, cpu, C::state, int16_t{9});
        write(ram, cpu, C::phase, int16_t{3});
        rolls({c.roll});
        set_up(i);
        EXPECT_EQ(draws(), 1u);
        EXPECT_EQ(read(ram, cpu, C::level), c.want_level);
        EXPECT_EQ(read(ram, rules, engine::MatchRules::cpu_level, i), c.want_level) << "written back";
        EXPECT_EQ(read(ram, rules, engine::MatchRules::cpu_level, 3), 5) << "another slot's level";
        EXPECT_EQ(read(ram, cpu, C::skill), c.want_skill);
        EXPECT_EQ(read(ram, cpu, C::flags), 0u);
        EXPECT_EQ(read(ram, cpu, C::mode_mark), 0);
        EXPECT_EQ(read(ram, cpu, C::state), 0);
        EXPECT_EQ(read(ram, cpu, C::phase), 3) << "the phase waits for the first state change";
    }
}

// Participant 2 against 3: the work words, both situations, the relation
// to the opponent, the four corners, and the routine of the current state.
TEST_F(CpuEntry, TheEntryRefreshesTheContextAndRunsTheCurrentState) {
    brx::test::write_current(ram, 2, 3);
    const uint32_t own = record(2);
    const uint32_t opp = record(3);
    const uint32_t c = kCpuContexts.at(2);
    write(ram, own, R::action, int16_t{1});
    write(ram, opp, R::action, int16_t{3});
    write(ram, opp, R::movement_intent, uint16_t{0x28});
    // The run-again flag is set beforehand so that the routine's hook can check that the entry
    // clears it before the routine runs.
    write(ram, own, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::run_again));
    write(ram, opp, R::flags_b, xlate::bits(FlagsB::edge_zone));
    write(ram, own, R::health, int16_t{77});
    write(ram, opp, R::meter, int16_t{66});
    // The positions differ by 30 in x and 40 in z, so the planar distance is exactly 50. The
    // heights differ by 5, which would make it about 50.25 if height were counted.
    place(2, 10.0f, 90.0f, 20.0f);
    place(3, 40.0f, 95.0f, 60.0f);
    // Chosen for whole distances from participant 2 at x 10, z 20: offsets (60, 80), (-30, -40),
    // (0, -20) and (5, 12) give 100, 50, 20 and 13. Measured from the opponent, they would not
    // match.
    const float corners[4][2] = {{70.0f, 100.0f}, {-20.0f, -20.0f}, {10.0f, 0.0f}, {15.0f, 32.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::x, corners[k][0]);
        write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::z, corners[k][1]);
    }
    write(ram, c, C::state, int16_t{7});
    write(ram, c, C::phase, int16_t{2});
    write(ram, c, C::held, uint16_t{0xFFFF});
    write(ram, c, C::pressed, uint16_t{0xFFFF});
    write(ram, c, C::stick, uint8_t{0x50});
    // These checks sit inside the routine because the order matters: the work words must be filled
    // and the old commands cleared by the time it runs. The comparison of g_runs after the call
    // proves that the hook was reached.
    g_routine = [&](uint8_t*, xlate_context*, uint32_t) {
        EXPECT_EQ(read(ram, kCpuWorkWords.address, CpuWorkWords::own), own);
        EXPECT_EQ(read(ram, kCpuWorkWords.address, CpuWorkWords::opponent), opp);
        EXPECT_EQ(read(ram, kCpuWorkWords.address, CpuWorkWords::context), c);
        EXPECT_EQ(read(ram, own, R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
        EXPECT_EQ(read(ram, c, C::held), 0);
        EXPECT_EQ(read(ram, c, C::pressed), 0);
        EXPECT_EQ(read(ram, c, C::stick), 0);
    };
    entry();
    EXPECT_EQ(g_runs, (std::vector<StateRun>{{7, 7, 2}}));
    EXPECT_EQ(read(ram, c, C::own_situation), 1);
    // Action 3 with intent 0x28 reads as 14 here for the opponent, while the forcing test below
    // expects 5 for a participant's own situation with the same action and intent.
    EXPECT_EQ(read(ram, c, C::opponent_situation), 14);
    EXPECT_EQ(read(ram, c, C::own_health), 77);
    EXPECT_EQ(read(ram, c, C::opponent_meter), 66);
    EXPECT_EQ(read(ram, c, C::flags), 0x20000u);
    EXPECT_EQ(read(ram, c, C::dx), 30.0f);
    EXPECT_EQ(read(ram, c, C::planar_distance), 50.0f);
    EXPECT_EQ(read(ram, c, C::dz), 40.0f);
    // Scratch memory for the relation routine, which is called on the two reference points, own
    // first. The heading is compared with its result, so no angle is written out here.
    const uint32_t out = 0x80200000;
    xlate::test::call(func_8009FB94, ram,
                      regs(R::body_points.at(own, kReferencePoint), R::body_points.at(opp, kReferencePoint), out));
    EXPECT_EQ(read(ram, c, C::heading), read(ram, out, PlanarRelation::heading));
    const float want[4] = {100.0f, 50.0f, 20.0f, 13.0f};
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(read(ram, c, C::corner_distance, k), want[k]) << "corner " << k;
    }
    EXPECT_EQ(read(ram, kCpuContexts.at(0), C::state), 12) << "another participant's context";
}

// Each forcing situation sets its reaction state at phase 0 on every frame,
// whatever state the routine went on to; other situations keep the state.
TEST_F(CpuEntry, TheOwnSituationForcesItsReactionStateOnEveryFrame) {
    struct Case {
        int16_t action, step;
        uint16_t intent;
        int16_t situation;
        uint32_t want;
    };
    // Situation 3 forces state 16, situation 5 forces 17, situations 4, 8 and 14 share 18, and
    // situation 9 forces 37. The rows that want 12 are situations 1 and 13, which force nothing.
    const Case cases[] = {
        {69, 0, 0, 3, 16}, {37, 0, 0, 4, 18},  {3, 0, 0x28, 5, 17}, {80, 0, 0, 8, 18},
        {41, 0, 0, 9, 37}, {19, 0, 0, 14, 18}, {1, 0, 0, 1, 12},    {40, 4, 0, 13, 12},
    };
    const uint32_t c = context();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "situation " << k.situation);
        write(ram, record(0), R::action, k.action);
        write(ram, record(0), R::step, k.step);
        write(ram, record(0), R::movement_intent, k.intent);
        write(ram, record(1), R::action, int16_t{0x21});
        write(ram, c, C::state, int16_t{12});
        write(ram, c, C::phase, int16_t{3});
        g_runs.clear();
        // The routine moves on each time: its next phase and, on the second
        // frame, another state.
        int frame = 0;
        // The hook disturbs what a forced state must reset: it advances the phase, sets low flag
        // bits and, on the second frame, leaves for state 12. It reads `frame` by reference, so
        // the loop below must use that same variable.
        g_routine = [&](uint8_t* rdram, xlate_context*, uint32_t) {
            write(rdram, c, C::phase, static_cast<int16_t>(read(rdram, c, C::phase) + 1));
            write(rdram, c, C::flags, read(rdram, c, C::flags) | 0x7u);
            if (frame == 1) {
                write(rdram, c, C::state, int16_t{12});
            }
        };
        std::vector<StateRun> want;
        for (frame = 0; frame < 3; frame++) {
            entry();
            const bool forced = k.want != 12;
            // A forced state is seen at phase 0 on all three frames, since the entry sets it again
            // before each run. An unforced one keeps the hook's increments, so its phases are 3, 4
            // and 5.
            want.push_back({k.want, static_cast<int16_t>(k.want), static_cast<int16_t>(forced ? 0 : 3 + frame)});
        }
        EXPECT_EQ(read(ram, c, C::own_situation), k.situation);
        EXPECT_EQ(g_runs, want);
        // The opponent's action is noted when a state is set, so the unforced rows make no claim
        // about it.
        if (k.want != 12) {
            EXPECT_EQ(read(ram, c, C::opponent_action), 0x21) << "noted when the state was set";
        }
    }
}

// The states the entry forces are the positions, in address order, of the
// four reaction routines, and state 0's is the decision's routine: the
// table's words in the fixture's order name them there.
TEST_F(CpuEntry, TheForcedStatesNameTheReactionRoutines) {
    const std::pair<uint32_t, uint32_t> states[] = {
        {0, 0x800DF9E8}, {16, 0x800E1B48}, {17, 0x800E1C8C}, {18, 0x800E1DF4}, {37, 0x800E3D18}};
    for (const auto& [state, routine] : states) {
        EXPECT_EQ(read(ram, kCpuRoutineTable.at(state), CpuRoutineEntry::function), routine) << "state " << state;
    }
}

// Paused, the entry still refreshes the context and forces the reaction
// state, but no routine runs and the commands stay 0.
TEST_F(CpuEntry, WhilePausedNoRoutineRunsAndTheCommandsAreZero) {
    const uint32_t c = context();
    write(ram, record(0), R::flags_a, xlate::bits(FlagsA::cpu_paused));
    write(ram, c, C::held, uint16_t{0x8004});
    write(ram, c, C::pressed, uint16_t{0x0004});
    write(ram, c, C::stick, uint8_t{0x50});
    entry();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(read(ram, c, C::held), 0);
    EXPECT_EQ(read(ram, c, C::pressed), 0);
    EXPECT_EQ(read(ram, c, C::stick), 0);
    EXPECT_EQ(read(ram, c, C::state), 12);
    // The pause flag is still set. Action 41 is situation 9, so the second call must move the
    // context from 12 to 37 without running that state's routine.
    write(ram, record(0), R::action, int16_t{41});
    entry();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(read(ram, c, C::state), 37);
    EXPECT_EQ(read(ram, c, C::own_situation), 9);
}

// Setting a state zeroes the phase, notes the opponent's action and clears the low flag bits, but
// leaves flag bit 24 and the command words alone. The second setter differs in that it also asks
// for another run.
TEST_F(CpuEntry, SettingAStateStartsItsPhaseAndKeepsTheCommandsAndGroup) {
    const uint32_t c = context();
    // The setter is called directly here, without the entry that would otherwise fill the work
    // words, so the test has to fill them first.
    work_words(0, 1);
    write(ram, record(1), R::action, int16_t{0x2A});
    write(ram, c, C::phase, int16_t{4});
    write(ram, c, C::flags, 0x1000007u);
    write(ram, c, C::held, uint16_t{0x0010});
    write(ram, c, C::pressed, uint16_t{0x0020});
    xlate::test::call(func_800DF1D4, ram, regs(23));
    EXPECT_EQ(read(ram, c, C::state), 23);
    EXPECT_EQ(read(ram, c, C::phase), 0);
    EXPECT_EQ(read(ram, c, C::opponent_action), 0x2A);
    EXPECT_EQ(read(ram, c, C::flags), 0x1000000u);
    EXPECT_EQ(read(ram, c, C::held), 0x0010);
    EXPECT_EQ(read(ram, c, C::pressed), 0x0020);
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
    xlate::test::call(func_800DF244, ram, regs(24));
    EXPECT_EQ(read(ram, c, C::state), 24);
    EXPECT_NE(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
}

// Through the control step: the routine of state 5 presses and hands over
// to state 6 with a second run; state 6's commands are the frame's.
TEST_F(CpuEntry, ASecondRunInTheFrameGivesTheCommandsOfItsStateAlone) {
    constexpr int16_t kAction = 5;
    constexpr uint32_t kStub = 0x800A9858; // calls kMove
    constexpr uint32_t kMove = 0x800CC6D8;
    // Routes action 5 to a function that calls kMove, which gives the test a point, after the CPU
    // has run, at which to read the frame's commands.
    write(ram, kActionTable.at(kAction), ActionEntry::function, kStub);
    write(ram, record(0), R::action, kAction);
    write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[0], int32_t{0});
    const uint32_t c = context();
    write(ram, c, C::state, int16_t{5});
    int entries = 0;
    // Counts each entry and then passes the call on, so the control step still gets the entry's
    // real effects.
    on_call(kCpuEntry, [&](uint8_t* rdram, xlate_context* ctx) {
        entries++;
        xlate::get_function(kCpuEntry)(rdram, ctx);
    });
    // State 5 fills all three commands, while state 6 writes just the held word. Any pressed or
    // stick value left in the frame would therefore have come from state 5.
    g_routine = [&](uint8_t* rdram, xlate_context* ctx, uint32_t state) {
        if (state == 5) {
            write(rdram, c, C::held, uint16_t{0x1111});
            write(rdram, c, C::pressed, uint16_t{0x2222});
            write(rdram, c, C::stick, uint8_t{0x50});
            call(func_800DF244, rdram, ctx, 6);
        } else {
            write(rdram, c, C::held, uint16_t{0x0010});
        }
    };
    std::vector<uint32_t> commands;
    // Starts out empty and is filled on the call to kMove, so the comparison below also fails if
    // the action is not reached.
    on_call(kMove, [&](uint8_t* rdram, xlate_context*) {
        commands = {read(rdram, kMatchGlobals.address, MatchGlobals::command_held),
                    read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed),
                    read(rdram, kMatchGlobals.address, MatchGlobals::command_stick)};
    });
    xlate::test::call(func_800B47D4, ram, {});
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(g_runs, (std::vector<StateRun>{{5, 5, 0}, {6, 6, 0}}));
    // The second entry cleared 0x2222 and 0x50 before state 6 ran, and state 6 wrote 0x0010 over
    // the cleared held word, which leaves 0x0010, 0 and 0.
    EXPECT_EQ(commands, (std::vector<uint32_t>{0x0010, 0, 0}));
    // The second entry cleared the request and state 6 did not renew it, so the step stopped at
    // two entries.
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
}

// The routine table's own word for state 0 leads to the decision, which
// picks state 38 for a participant in action 60 (situation 15).
TEST_F(CpuEntry, StateZerosRoutineRunsTheDecision) {
    stand_in_states(1);
    write(ram, context(), C::state, int16_t{0});
    write(ram, record(0), R::action, int16_t{60});
    entry();
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(read(ram, context(), C::state), 38);
    ASSERT_EQ(calls_of(kSetState).size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(calls_of(kSetState)[0].a0), 38);
}

} // namespace
} // namespace brx::match::test
