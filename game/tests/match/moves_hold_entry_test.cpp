// A hold's entry as a table over the holder's contact descriptor: the
// animations, where each of the two ends its glide, the headings, the glide
// lengths and the hold's time; then the hold timer and the command read.
// The holder (0) stands at the origin facing +z, the held participant (1)
// 80 ahead facing it, its position 2 past its body point 1 so that the
// glides show which of the two points they start from.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/contact_outcome.h"
#include "game/match/moves/hold_entry.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using D = ContactDescriptor;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

// No row gives this value as a computed heading, so finding it after the entry proves that the
// held heading was not written.
constexpr int32_t kUnset = 0x123;
// A glide that starts from the position ends on numbers based on 82, one that starts from the body
// point on numbers based on 80. The gap of 2 is far above the test's tolerance of 1e-4.
constexpr float kHeldZ = 82.0f;
constexpr float kHeldPoint = 80.0f;
constexpr int16_t kAnimations[] = {0xB76, 0xB77, 0xB78, 0xB79, 0xB7A, 0xB7C, 0xB7D, 0xB7E, 0xB80, 0xB81,
                                   0xB82, 0xB84, 0xB85, 0xB86, 0xB88, 0xB89, 0xB8A, 0xB8D, 0xB8E};

uint32_t bits(std::initializer_list<D> list) {
    uint32_t w = 0;
    for (const D d : list) {
        w |= xlate::bits(d);
    }
    return w;
}

// Sets up the pair and the ROM values that the entry reads, and wraps the two glide routines so
// that a test can step them without the dispatcher.
class HoldEntry : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        for (const int16_t id : kAnimations) {
            animation(id, 20);
        }
        // The case taken in action 19 shows this value directly: the holder ends at 80 - 60 = 20.
        ram.set_f32(rom::kHoldDistance.address, 60.0f);
        // Headings count 4096 to a full turn, so 1024 is a quarter. The four entries differ, and a
        // read of the wrong side would give a heading other than the 0 that the edge case wants.
        const int32_t sides[4] = {512, 1024, 0, -1024};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(sides[k]));
        }
        arrange();
    }
    // Puts the pair back to its start. The table test calls it again for each row, because the
    // glides move the records and change their headings, steps and counters.
    void arrange() {
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t r = record(i);
            const uint32_t point = R::body_points.at(r, kReferencePoint);
            write(ram, r, R::x, 0.0f);
            write(ram, r, R::z, i == 0 ? 0.0f : kHeldZ);
            write(ram, point, BodyPoint::x, 0.0f);
            write(ram, point, BodyPoint::z, i == 0 ? 0.0f : kHeldPoint);
            // -2048 is half a turn, so the held one looks back along -z at the holder.
            write(ram, r, R::heading, i == 0 ? 0 : -2048);
            // -1 stands for no animation here, so a row whose descriptor picks none can be told
            // from one that does.
            write(ram, r, R::animation, int16_t{-1});
            write(ram, r, R::step, int16_t{0});
            write(ram, r, R::step_counter, int16_t{0});
            // The whole word is replaced, which also drops a full-meter flag left by an earlier
            // row. A test that wants that flag has to set it after this call.
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, kHeldHeading.at(i), WordEntry::value, kUnset);
        }
        // Selects entry 2 of the diagonal headings, which is 0.
        write(ram, record(1), R::arena_side, int16_t{2});
    }
    // The holder's glide advances its own step counter, so nothing is added here, unlike in
    // held_step.
    uint32_t holder_step() { return xlate::test::call(func_800C4054, ram, regs(record(0), record(1))).v0_u32(); }
    uint32_t held_step() {
        // The held one's glide reads the counter but leaves the counting to its caller. Without
        // this line the glide would not move on and would not reach its end.
        write(ram, record(1), R::step_counter, static_cast<int16_t>(read(ram, record(1), R::step_counter) + 1));
        return xlate::test::call(func_800C45E8, ram, regs(record(1), record(0))).v0_u32();
    }
    // Frames until a glide step answers 1, that frame included; 0 when it never does.
    template <typename Step>
    int frames_until_end(Step step) {
        // The longest glide in the table answers on call 11, so 20 calls are enough and a result
        // of 0 means that the glide failed to end.
        for (int f = 1; f <= 20; f++) {
            if (step() == 1) {
                return f;
            }
        }
        return 0;
    }
};

// One row of the descriptor table: the descriptor and the held one's meter go in, and the rest is
// what both entries and both glides must leave behind.
struct Case {
    const char* name;
    uint32_t descriptor;
    bool held_meter_full = false;
    // Want.
    int16_t holder_animation, held_animation;
    int32_t holder_heading, held_heading;
    int16_t glide;          // both glides' frames; each step answers 1 on the next call
    float holder_z, held_z; // where each stands at the end
    int16_t hold_time;      // the holder's +0x14 after its glide; -1: step 7 instead
    int32_t held_final_heading;
};

TEST_F(HoldEntry, DescriptorTable) {
    // The end positions follow from the distances in the names. Plain: 80 - 73.5 = 6.5. From
    // behind: 80 - 53.5 = 26.5. Strong: 80 - 80 = 0. On the held one's edge the distance is taken
    // from the position instead: 82 - 76 = 6. On the holder's edge it is the held one that moves,
    // from 82 to 82.5.
    const Case cases[] = {
        {"plain: 73.5 in front of the held one's point, facing each other", bits({D::plain_hold}), false, 0xB78, 0xB79,
         0, -2048, 6, 6.5f, kHeldPoint, 60, -2048},
        {"from behind: 53.5, the held one turned to the holder's heading", bits({D::from_behind}), false, 0xB7C, 0xB7D,
         0, 0, 6, 26.5f, kHeldPoint, 60, 0},
        {"taken in action 19: the planted distance, the held one's heading turned round", bits({D::taken_in_action_19}),
         false, 0xB80, 0xB81, 0, -2048, 6, 20.0f, kHeldZ, 60, -2048},
        {"held on the edge: the side's heading, 76 from the held one's position", bits({D::held_on_edge}), false, 0xB84,
         0xB85, 0, -2048, 6, 6.0f, kHeldZ, 60, -2048},
        {"holder on the edge: the holder stays, the held one glides to 82.5", bits({D::holder_on_edge}), false, 0xB88,
         0xB89, 0, -2048, 6, 0.0f, 82.5f, 60, -2048},
        {"strong: 80 and ten frames for both", bits({D::strong_hold}), false, 0xB8D, 0xB8E, 0, -2048, 10, 0.0f,
         kHeldPoint, 60, -2048},
        {"charged: 90 frames", bits({D::plain_hold, D::charged}), false, 0xB78, 0xB79, 0, -2048, 6, 6.5f, kHeldPoint,
         90, -2048},
        {"charged on the held one's edge: 60", bits({D::held_on_edge, D::charged}), false, 0xB84, 0xB85, 0, -2048, 6,
         6.0f, kHeldZ, 60, -2048},
        {"charged on the holder's edge: 60", bits({D::holder_on_edge, D::charged}), false, 0xB88, 0xB89, 0, -2048, 6,
         0.0f, 82.5f, 60, -2048},
        {"charged against a full meter: 30", bits({D::plain_hold, D::charged}), true, 0xB78, 0xB79, 0, -2048, 6, 6.5f,
         kHeldPoint, 30, -2048},
        {"plain against a full meter: 30", bits({D::plain_hold}), true, 0xB78, 0xB79, 0, -2048, 6, 6.5f, kHeldPoint, 30,
         -2048},
        {"prone: step 7 for both and no timer", bits({D::plain_hold, D::hold_prone}), false, 0xB76, 0xB77, 0, -2048, 6,
         6.5f, kHeldPoint, -1, -2048},
        {"a later bit overrides: from behind over plain", bits({D::plain_hold, D::from_behind}), false, 0xB7C, 0xB7D, 0,
         0, 6, 26.5f, kHeldPoint, 60, 0},
        {"none of the bits: no animation, the held heading left as it was", bits({D::charged}), false, -1, -1, 0,
         kUnset, 6, 0.0f, kHeldZ, 90, kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange();
        write(ram, record(0), R::contact_descriptor, c.descriptor);
        if (c.held_meter_full) {
            // Comes after arrange, which overwrites this flag word.
            set_flags_b(1, xlate::bits(FlagsB::meter_full));
        }
        // Each entry takes its own record first and the partner second, so the two calls pass the
        // pair in opposite order. The descriptor is written to the holder's record alone, yet it
        // decides the held one's animation and heading too.
        xlate::test::call(func_800C3C6C, ram, regs(record(0), record(1)));
        xlate::test::call(func_800C421C, ram, regs(record(1), record(0)));
        // The held one's glide counts up from here. held_step adds 1 before each call, so the
        // first glide call sees 1.
        write(ram, record(1), R::step_counter, int16_t{0});
        EXPECT_EQ(read(ram, record(0), R::animation), c.holder_animation);
        EXPECT_EQ(read(ram, record(1), R::animation), c.held_animation);
        // The entries only store the target headings in these tables; the records' own headings
        // are checked after the glides have ended.
        EXPECT_EQ(read(ram, kHolderHeading.at(0), WordEntry::value), c.holder_heading);
        EXPECT_EQ(read(ram, kHeldHeading.at(1), WordEntry::value), c.held_heading);
        EXPECT_EQ(read(ram, kHolderGlide.at(0), HalfEntry::value), c.glide);
        EXPECT_EQ(read(ram, kHeldGlide.at(1), HalfEntry::value), c.glide);
        // A glide of 6 frames moves on six calls and answers 1 on the seventh, which is the call
        // that hands over to the hold. The same count has to hold for both sides, or one would
        // leave the glide before the other.
        EXPECT_EQ(frames_until_end([&] { return holder_step(); }), c.glide + 1);
        EXPECT_EQ(frames_until_end([&] { return held_step(); }), c.glide + 1);
        // The step along the heading leaves an error of some 1e-6 in x, as the traces below show,
        // so positions are compared with a tolerance.
        EXPECT_NEAR(read(ram, record(0), R::x), 0.0f, 1e-4f);
        EXPECT_NEAR(read(ram, record(0), R::z), c.holder_z, 1e-4f);
        EXPECT_NEAR(read(ram, record(1), R::z), c.held_z, 1e-4f);
        EXPECT_EQ(read(ram, record(0), R::heading), c.holder_heading);
        // This differs from the stored heading in one row only, where the held one has no target
        // and the table's unset value must end up in the record as it stands.
        EXPECT_EQ(read(ram, record(1), R::heading), c.held_final_heading);
        // The prone hold has no time to count, so the holder's counter still shows the number of
        // glide frames, 6, and both records go to step 7.
        if (c.hold_time < 0) {
            EXPECT_EQ(read(ram, record(0), R::step), 7);
            EXPECT_EQ(read(ram, record(1), R::step), 7);
            EXPECT_EQ(read(ram, record(0), R::step_counter), c.glide);
        } else {
            // The counter changes its meaning at the end of the glide: until then it counts glide
            // frames upwards, from here on it holds the hold's remaining time. The step stays 0 as
            // arrange left it, because outside the prone case moving it on is the caller's work.
            EXPECT_EQ(read(ram, record(0), R::step_counter), c.hold_time);
            EXPECT_EQ(read(ram, record(1), R::step), 0);
        }
    }
}

// From behind the held one faces away: the half turn spreads over the six
// frames as 341 a frame, truncated, and the end frame sets the heading.
TEST_F(HoldEntry, TheHeldTurnIsTheWrappedDifferenceOverTheGlideTruncated) {
    write(ram, record(0), R::contact_descriptor, bits({D::from_behind}));
    xlate::test::call(func_800C3C6C, ram, regs(record(0), record(1)));
    xlate::test::call(func_800C421C, ram, regs(record(1), record(0)));
    // The held one has to turn from -2048 to 0: 2048 / 6 = 341.33, kept as 341.
    EXPECT_EQ(read(ram, record(1), R::path_turn), 341);
    write(ram, record(1), R::step_counter, int16_t{0});
    std::vector<int32_t> headings;
    for (int f = 0; f < 7; f++) {
        held_step();
        headings.push_back(read(ram, record(1), R::heading));
    }
    // Six turns of 341 make 2046, so the sixth frame is still 2 short at -2. The seventh call
    // writes the target itself, which stops the truncation error from staying in the record.
    EXPECT_EQ(headings, (std::vector<int32_t>{-1707, -1366, -1025, -684, -343, -2, 0}));
}

// One call of the command read. The result has no default although fields before it do, so each
// row spells out its values up to the result and leaves off only the trailing ones that match the
// defaults.
struct CommandCase {
    const char* name;
    uint32_t descriptor;
    uint16_t rules = 0;
    uint16_t held = 0, pressed = 0;
    uint32_t stick = 0;
    bool winner = false;
    int16_t timer = 10;
    // Want.
    uint32_t result;
    uint16_t out = 0xAAAA; // untouched unless a command is read
    int16_t timer_after = 9;
    // 0 can stand for unchanged because no row starts from an empty descriptor.
    uint32_t descriptor_after = 0; // 0: unchanged
    // -1 is what the test writes before the call, so it means that no animation was started.
    int16_t end_animation = -1;
};

TEST_F(HoldEntry, TimerAndCommandTable) {
    const uint16_t kTeams = xlate::bits(engine::MatchTypeA::teams);
    const uint16_t kAllAtOnce = xlate::bits(engine::MatchTypeA::all_at_once);
    const uint32_t plain = bits({D::plain_hold});
    const uint32_t behind = bits({D::from_behind});
    // The result is 0 while the hold goes on, 1 for a command or a moved stick, and 2 when the
    // time is over. In front the output is the held directions (0x0F00) joined with the pressed
    // 0xC004: held 0x0100 and pressed 0xC0F4 give 0xC104. From behind the 4 is dropped, so 0x4004
    // with 0x0200 held gives 0x4200; L (0x20) and R (0x10) count there only under one of the two
    // wide rules. A timer of 1 drops to 0 and still reads, one of 0 drops to -1 and ends the hold.
    const CommandCase cases[] = {
        {"nothing pressed", plain, 0, 0x0F00, 0, 0, false, 10, 0},
        {"A with the directions held", plain, 0, 0x0F30, 0x8000, 0, false, 10, 1, 0x8F00},
        {"the three commands at once, other bits dropped", plain, 0, 0x0100, 0xC0F4, 0, false, 10, 1, 0xC104},
        {"L and R are no command in front", plain, kTeams, 0, 0x0030, 0, false, 10, 0},
        {"behind: 4 is no command", behind, 0, 0, 0x0004, 0, false, 10, 0},
        {"behind: B", behind, 0, 0x0200, 0x4004, 0, false, 10, 1, 0x4200},
        {"behind without the wide rules: L is no command", behind, 0, 0, 0x0020, 0, false, 10, 0},
        {"behind under teams: L", behind, kTeams, 0, 0x0020, 0, false, 10, 1, 0x0020},
        {"behind all at once: R", behind, kAllAtOnce, 0, 0x0014, 0, false, 10, 1, 0x0010},
        {"the stick after a meter-full start", plain | bits({D::meter_full_start}), 0, 0, 0x8000, 1, false, 10, 1,
         0xAAAA, 9, plain | bits({D::meter_full_start, D::stick_moved})},
        {"the stick without a meter-full start reads the press", plain, 0, 0, 0x8000, 1, false, 10, 1, 0x8000},
        {"the last frame of the timer still reads", plain, 0, 0, 0x8000, 0, false, 1, 1, 0x8000, 0},
        {"time over: the end animation", plain, 0, 0, 0x8000, 0, false, 0, 2, 0xAAAA, -1, 0, 0xB7A},
        {"time over from behind", behind, 0, 0, 0, 0, false, 0, 2, 0xAAAA, -1, 0, 0xB7E},
        {"winner phase: over in the same call", plain, 0, 0, 0x8000, 0, true, 50, 2, 0xAAAA, -1, 0, 0xB7A},
        {"time over with no end animation", bits({D::strong_hold}), 0, 0, 0, 0, false, 0, 2, 0xAAAA, -1, 0, -1},
    };
    // The routine writes the command through a pointer; this is the holder's own entry, the same
    // one that HoldTrace passes.
    const uint32_t out = kHeldDirections.at(0);
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::contact_descriptor, c.descriptor);
        // The command read uses the step counter as the hold's timer and takes one off per call.
        // In the winner phase it ends at -1 even from 50, so the rest of the time is skipped.
        write(ram, record(0), R::step_counter, c.timer);
        write(ram, record(0), R::animation, int16_t{-1});
        // The rules and the match state are written for each row, zeros included, so that a row
        // with wide rules or a won match does not affect the next.
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, c.rules);
        write(ram, kMatchGlobals.address, MatchGlobals::state,
              c.winner ? xlate::bits(MatchState::winner_phase) : uint8_t{0});
        // The marker shows whether the output was touched: a call that reads no command must leave
        // it, also when it answers 1 for the stick.
        ram.set_u16(out, 0xAAAA);
        // The first four arguments travel in registers; the output pointer is the fifth and
        // therefore goes on the stack.
        const uint32_t result =
            xlate::test::call(func_800C46EC, ram, with_stack(regs(record(0), c.held, c.pressed, c.stick), {out}))
                .v0_u32();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ram.u16(out), c.out);
        EXPECT_EQ(read(ram, record(0), R::step_counter), c.timer_after);
        // The stick row adds one bit to the descriptor and must keep the others.
        EXPECT_EQ(read(ram, record(0), R::contact_descriptor),
                  c.descriptor_after == 0 ? c.descriptor : c.descriptor_after);
        EXPECT_EQ(read(ram, record(0), R::animation), c.end_animation);
    }
}

// Through the real loop: 0's move touches 1 and the contact outcome pairs
// them (62/63, or 64/65 for the strong hold against 1 in action 61); the
// hold routines of the other side are test bodies that call the entry's
// routines as theirs do. The holder's pad holds A from the glide on, so the
// command is read on the first frame of the hold's time.
class HoldTrace : public HoldEntry {
protected:
    static constexpr int16_t kMover = 0x42, kRest = 0x27;
    // Starts the pair for the real loop: 0 in the move that makes contact, 1 in whatever action
    // the test gave it before. The arguments are the two actions that the outcome is expected to
    // choose, and the test bodies are hooked to those. If the outcome chose others, these bodies
    // would not run and the trace would differ.
    void pair_up(int16_t holder, int16_t held) {
        write(ram, record(0), R::action, kMover);
        // Position and body point are set to the same 79.5 here, unlike in arrange, and the
        // skeleton is posed after them so that it matches. The glides then end at 79.5 - 73.5 = 6
        // for the plain hold and 79.5 - 80 = -0.5 for the strong one.
        write(ram, record(1), R::z, 79.5f);
        write(ram, R::body_points.at(record(1), kReferencePoint), BodyPoint::z, 79.5f);
        brx::test::pose_skeleton(ram, 1);
        for (uint32_t i = 0; i < 2; i++) {
            // 0xFF means that nobody is held; both slots start empty before the outcome pairs the
            // two.
            write(ram, record(i), R::first_held, uint8_t{0xFF});
            write(ram, record(i), R::second_held, uint8_t{0xFF});
        }
        // Runs in the first frame only, because the outcome replaces the actions of both
        // participants. That is why f1 of the traces already shows the hold's actions at step 0.
        use_routine(kMover, 1, [this](uint8_t* rdram, xlate_context* ctx) {
            brx::call(func_800C2A00, rdram, ctx, record(0), record(1));
        });
        use_routine(holder, 2, [this](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t cur = record(0);
            // The holder goes through three steps: the entry once, the glide until it answers 1,
            // then one command read per frame. The entry and the glide leave the step alone in
            // these holds, so the body moves it on.
            switch (read(rdram, cur, R::step)) {
                case 0:
                    brx::call(func_800C3C6C, rdram, ctx, cur, record(1));
                    write(rdram, cur, R::step, int16_t{1});
                    return;
                case 1:
                    // The call that answers 1 has also put the hold's time into the counter, so
                    // the first command read happens one frame later.
                    if (brx::call(func_800C4054, rdram, ctx, cur, record(1)) == 1) {
                        write(rdram, cur, R::step, int16_t{2});
                    }
                    return;
                default: {
                    const uint16_t held_bits = read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
                    const uint16_t pressed = read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
                    const uint8_t stick = read(rdram, kMatchGlobals.address, MatchGlobals::command_stick);
                    const StackFrame stack(ctx, kCallFrame);
                    // The output pointer is the routine's fifth argument and has to be in its
                    // stack slot before the call.
                    stack.set_argument(rdram, 0, kHeldDirections.at(0));
                    results.push_back(brx::call(func_800C46EC, rdram, ctx, cur, held_bits, pressed, stick));
                    // Either way of ending, a command or the time running out, lets the pair go:
                    // the holder no longer drives it, its slot is emptied, and then it changes to
                    // the rest action.
                    if (results.back() != 0) {
                        change_flags_b(rdram, cur, xlate::bits(FlagsB::drives_pair), 0);
                        write(rdram, cur, R::first_held, uint8_t{0xFF});
                        brx::call(func_800A553C, rdram, ctx, cur, kRest);
                    }
                    return;
                }
            }
        });
        use_routine(held, 3, [this](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t cur = record(1);
            if (read(rdram, cur, R::step) == 0) {
                brx::call(func_800C421C, rdram, ctx, cur, record(0));
                // The entry does not start the held one's counter, so the body does it in the same
                // frame, before the first glide call.
                write(rdram, cur, R::step_counter, int16_t{0});
                write(rdram, cur, R::step, int16_t{1});
                return;
            }
            // Counts before the glide is called, as held_step does. It goes on after the glide has
            // ended, which is why the traces show n=7 and n=8 for participant 1 in step 2.
            write(rdram, cur, R::step_counter, static_cast<int16_t>(read(rdram, cur, R::step_counter) + 1));
            if (brx::call(func_800C45E8, rdram, ctx, cur, record(0)) == 1) {
                write(rdram, cur, R::step, int16_t{2});
            }
        });
        use_routine(kRest, 4, [](uint8_t*, xlate_context*) {});
    }
    // Prints one line per frame for both participants; the counter n is the glide's frame count at
    // first and the hold's remaining time later.
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("n", R::step_counter), watch("x", R::x),
                            watch("z", R::z), watch("h", R::heading)}};
    std::vector<uint32_t> results;
};

// Frame 1 pairs the two, frame 2 runs the entries, and frames 3 to 8 move the holder by 6 / 6 = 1
// each. Frame 9 is the seventh glide call, which sets 60, and frame 10 is the first command read,
// which leaves 59.
TEST_F(HoldTrace, APlainHoldGlidesSixFramesAndReadsTheCommand) {
    pair_up(62, 63);
    // The button is down from the first frame on, so it counts as pressed long before the hold
    // begins to read.
    hold(0, 0x8000);
    frames(10, &recorder);
    EXPECT_EQ(recorder.lines(),
              (std::vector<std::string>{
                  "f1 | 0: a=62 s=0 n=0 x=0 z=0 h=0 | 1: a=63 s=0 n=0 x=0 z=79.5 h=-2048",
                  "f2 | 0: a=62 s=1 n=0 x=0 z=0 h=0 | 1: a=63 s=1 n=0 x=0 z=79.5 h=-2048",
                  "f3 | 0: a=62 s=1 n=1 x=1.070929e-06 z=1 h=0 | 1: a=63 s=1 n=1 x=0 z=79.5 h=-2048",
                  "f4 | 0: a=62 s=1 n=2 x=2.141858e-06 z=2 h=0 | 1: a=63 s=1 n=2 x=0 z=79.5 h=-2048",
                  "f5 | 0: a=62 s=1 n=3 x=3.2127869e-06 z=3 h=0 | 1: a=63 s=1 n=3 x=0 z=79.5 h=-2048",
                  "f6 | 0: a=62 s=1 n=4 x=4.283716e-06 z=4 h=0 | 1: a=63 s=1 n=4 x=0 z=79.5 h=-2048",
                  "f7 | 0: a=62 s=1 n=5 x=5.354645e-06 z=5 h=0 | 1: a=63 s=1 n=5 x=0 z=79.5 h=-2048",
                  "f8 | 0: a=62 s=1 n=6 x=6.425574e-06 z=6 h=0 | 1: a=63 s=1 n=6 x=0 z=79.5 h=-2048",
                  "f9 | 0: a=62 s=2 n=60 x=6.425574e-06 z=6 h=0 | 1: a=63 s=2 n=7 x=0 z=79.5 h=-2048",
                  "f10 | 0: a=62 s=2 n=59 x=6.425574e-06 z=6 h=0 | 1: a=63 s=2 n=8 x=0 z=79.5 h=-2048",
              }));
    // A was pressed in f1 and only held since: no command in the hold's time.
    EXPECT_EQ(results, (std::vector<uint32_t>{0}));
}

// The same course as the plain hold with ten glide frames: the holder backs off by 0.5 in steps of
// 0.05 during f3 to f12, f13 sets the 60, and f14 takes the first frame off.
TEST_F(HoldTrace, AStrongHoldGlidesTenFrames) {
    // Written before pair_up, which leaves participant 1's action, step and frame as they are. The
    // outcome looks at this state when it chooses 64/65 over 62/63.
    write(ram, record(1), R::action, int16_t{61});
    write(ram, record(1), R::step, int16_t{4});
    write(ram, record(1), R::frame, int16_t{3});
    const uint32_t play = xlate::address_of(record(1), R::play);
    write(ram, play, engine::AnimPlayRecord::timing, 0, uint8_t{5});
    write(ram, play, engine::AnimPlayRecord::timing, 1, uint8_t{8});
    for (uint32_t i = 0; i < 2; i++) {
        write(ram, record(i), R::health, int16_t{151});
    }
    pair_up(64, 65);
    frames(14, &recorder);
    EXPECT_EQ(recorder.lines(),
              (std::vector<std::string>{
                  "f1 | 0: a=64 s=0 n=0 x=0 z=0 h=0 | 1: a=65 s=0 n=0 x=0 z=79.5 h=-2048",
                  "f2 | 0: a=64 s=1 n=0 x=0 z=0 h=0 | 1: a=65 s=1 n=0 x=0 z=79.5 h=-2048",
                  "f3 | 0: a=64 s=1 n=1 x=6.993822e-07 z=-0.05 h=0 | 1: a=65 s=1 n=1 x=0 z=79.5 h=-2048",
                  "f4 | 0: a=64 s=1 n=2 x=1.3987644e-06 z=-0.1 h=0 | 1: a=65 s=1 n=2 x=0 z=79.5 h=-2048",
                  "f5 | 0: a=64 s=1 n=3 x=2.0981465e-06 z=-0.15 h=0 | 1: a=65 s=1 n=3 x=0 z=79.5 h=-2048",
                  "f6 | 0: a=64 s=1 n=4 x=2.7975289e-06 z=-0.2 h=0 | 1: a=65 s=1 n=4 x=0 z=79.5 h=-2048",
                  "f7 | 0: a=64 s=1 n=5 x=3.4969112e-06 z=-0.25 h=0 | 1: a=65 s=1 n=5 x=0 z=79.5 h=-2048",
                  "f8 | 0: a=64 s=1 n=6 x=4.1962935e-06 z=-0.3 h=0 | 1: a=65 s=1 n=6 x=0 z=79.5 h=-2048",
                  "f9 | 0: a=64 s=1 n=7 x=4.895676e-06 z=-0.35000002 h=0 | 1: a=65 s=1 n=7 x=0 z=79.5 h=-2048",
                  "f10 | 0: a=64 s=1 n=8 x=5.595058e-06 z=-0.40000004 h=0 | 1: a=65 s=1 n=8 x=0 z=79.5 h=-2048",
                  "f11 | 0: a=64 s=1 n=9 x=6.2944405e-06 z=-0.45000005 h=0 | 1: a=65 s=1 n=9 x=0 z=79.5 h=-2048",
                  "f12 | 0: a=64 s=1 n=10 x=6.993823e-06 z=-0.50000006 h=0 | 1: a=65 s=1 n=10 x=0 z=79.5 h=-2048",
                  "f13 | 0: a=64 s=2 n=60 x=6.993823e-06 z=-0.50000006 h=0 | 1: a=65 s=2 n=11 x=0 z=79.5 h=-2048",
                  "f14 | 0: a=64 s=2 n=59 x=6.993823e-06 z=-0.50000006 h=0 | 1: a=65 s=2 n=12 x=0 z=79.5 h=-2048",
              }));
}

} // namespace
} // namespace brx::match::test
