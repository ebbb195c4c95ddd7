// The chain struggle: the press test, the exchange choice, the counter tests
// and the carry-over as tables, the HUD value, and over real frames the
// attacker and the victim together with six and with nine exchanges.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/chain_struggle_records.h"
#include "game/match/moves/chain_struggle.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kDamage = 0x8009DF20;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr int16_t kStepAnimationBase = 3458;

constexpr uint32_t kFullStart = xlate::bits(ContactDescriptor::meter_full_start);
constexpr uint32_t kFinisherNext = xlate::bits(ContactDescriptor::finisher_next);
constexpr uint32_t kStickMoved = xlate::bits(ContactDescriptor::stick_moved);
constexpr uint32_t kNotCounterable = xlate::bits(ContactDescriptor::not_counterable);
constexpr uint32_t kCounterWindow = xlate::bits(MoveFlags::counter_window);
constexpr uint32_t kMoveNotCounterable = xlate::bits(MoveFlags::not_counterable);

// A move of set `set` with its parameters' flag word and chained-move byte,
// and the animations of its first steps.
void place_move(xlate::test::Rdram& ram, uint32_t set, int16_t move, uint32_t flags, std::vector<int16_t> steps = {},
                uint8_t kind = 0) {
    const uint32_t entry = MoveSet::entries.at(kMoveSets.at(set), static_cast<uint32_t>(move));
    for (uint32_t w = 0; w < 6; w++) {
        ram.set_u32(entry + 4 * w, 0u);
    }
    ram.set_u32(entry + 12, kind);
    ram.set_u32(entry + 16, flags << 8);
    // Two step slots a move, from slot 2 m.
    const auto first = static_cast<uint16_t>(2 * move);
    ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(move), first);
    for (uint32_t k = 0; k < steps.size(); k++) {
        write(ram, kStepAnimations.at(set), StepAnimationTable::step, first + k,
              static_cast<int16_t>(steps[k] - kStepAnimationBase));
    }
}

class ChainStruggleCalls : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::flags_a, 0u);
            write(ram, record(i), R::flags_b, 0u);
            write(ram, record(i), R::contact_descriptor, 0u);
            write(ram, record(i), R::action_scratch, int16_t{0});
        }
        write(ram, kMatchGlobals.address, MatchGlobals::state, uint8_t{0});
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{0});
    }
    static constexpr uint32_t kWord = 0x80300000;
};

TEST_F(ChainStruggleCalls, ThePressTestCountsACommandOrTheStickAfterAFullMeterStart) {
    struct Case {
        const char* name;
        bool winner_phase;
        uint32_t descriptor;
        uint16_t held, pressed;
        int8_t stick;
        uint32_t counted;
        uint16_t word;
        uint32_t descriptor_after;
    };
    const Case cases[] = {
        {"a command with its directions", false, 0, 0x0900 | 0x4000, 0x4000, 0, 1, 0x4900, 0},
        {"both commands, a direction pressed only", false, 0, 0x0000, 0xC100, 0, 1, 0xC000, 0},
        {"no command", false, 0, 0x0F00, 0x0F00, 0, 0, 0xFFFF, 0},
        {"the stick without a full meter start", false, 0, 0, 0, 1, 0, 0xFFFF, 0},
        {"the stick with it", false, kFullStart, 0, 0x8000, -1, 1, 0xFFFF, kFullStart | kStickMoved},
        {"the winner phase", true, kFullStart, 0, 0x8000, 1, 0, 0xFFFF, kFullStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kMatchGlobals.address, MatchGlobals::state,
              c.winner_phase ? xlate::bits(MatchState::winner_phase) : uint8_t{0});
        write(ram, record(0), R::contact_descriptor, c.descriptor);
        ram.set_u16(kWord, 0xFFFF);
        auto r = regs(record(0), c.held, c.pressed, xlate::test::sx(static_cast<uint32_t>(int32_t{c.stick})));
        r.stack = {kWord};
        EXPECT_EQ(xlate::test::call(func_800D9C10, ram, r).v0_u32(), c.counted);
        EXPECT_EQ(ram.u16(kWord), c.word);
        EXPECT_EQ(read(ram, record(0), R::contact_descriptor), c.descriptor_after);
    }
}

TEST_F(ChainStruggleCalls, TheExchangeFollowsTheCommandAndTheLastDirection) {
    place_move(ram, 0, 0x26, kMoveNotCounterable);
    struct Case {
        const char* name;
        uint32_t descriptor;
        uint16_t word;
        int16_t left;
        int16_t move;
        uint32_t descriptor_after;
    };
    const Case cases[] = {
        {"the stick's finisher", kFullStart | kStickMoved, 0x4000, 3, 0x3A, kFullStart | kStickMoved | kFinisherNext},
        {"both commands after a full meter start", kFullStart, 0xC000, 3, 0xB7, kFullStart | kFinisherNext},
        {"both commands without it", 0, 0xC000, 3, 0x12, kFinisherNext},
        {"strong up", 0, 0x8C00, 3, 0x17, kFinisherNext},
        {"strong down", 0, 0x8400, 3, 0x1C, kFinisherNext},
        {"weak", 0, 0x4000, 3, 0x21, 0},
        {"weak down and left", 0, 0x4600, 3, 0x30, 0},
        {"weak up and right: right tested last", 0, 0x4900, 3, 0x35, 0},
        {"weak on the last exchange", 0, 0x4000, 1, 0x23, 0},
        {"a move that cannot be turned keeps its index", 0, 0x4800, 1, 0x26, kNotCounterable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::contact_descriptor, c.descriptor);
        xlate::test::call(func_800D9CAC, ram, regs(record(0), record(1), c.word, static_cast<uint32_t>(c.left)));
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::move_owner), 0);
        EXPECT_EQ(read(ram, record(0), R::contact_descriptor), c.descriptor_after);
    }
}

TEST_F(ChainStruggleCalls, TheCarryOverIsTenAnExchangeLeftAndAtLeastThirty) {
    const std::pair<int16_t, int16_t> cases[] = {{0, 30}, {2, 30}, {3, 30}, {4, 40}, {9, 90}};
    for (const auto& [left, value] : cases) {
        write(ram, kExchangesLeft.at(0), HalfEntry::value, left);
        xlate::test::call(func_800DA300, ram, regs(record(0)));
        EXPECT_EQ(read(ram, kStanding.at(0), HalfEntry::value), value) << left;
    }
}

TEST_F(ChainStruggleCalls, TheHudValueShowsOnlyInTheAttackersActionWithTheDataFlag) {
    write(ram, kExchangesLeft.at(2), HalfEntry::value, int16_t{4});
    struct Case {
        int16_t action;
        uint32_t abilities;
        int32_t value;
    };
    for (const Case c : {Case{0x44, 0x1, 4}, Case{0x44, 0x2, -1}, Case{0x45, 0x1, -1}, Case{0x27, 0x1, -1}}) {
        write(ram, record(2), R::action, c.action);
        write(ram, kProfiles.at(2), ProfileBlock::abilities, c.abilities);
        EXPECT_EQ(xlate::test::call(func_800DA380, ram, regs(2)).v0_s32(), c.value) << c.action;
    }
}

class ChainCounters : public ChainStruggleCalls {
protected:
    void SetUp() override {
        ChainStruggleCalls::SetUp();
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, 1, uint8_t{5});
        write(ram, record(0), R::move_index, int16_t{0x21});
        write(ram, R::move.at(record(0)), MoveParameters::flags, kCounterWindow);
        write(ram, kExchangesLeft.at(0), HalfEntry::value, int16_t{3});
        // The variant the victim's set gives 0x23 is 1 + 1 (bits 2 and 3 of byte 8).
        write(ram, R::move.at(record(0)), MoveParameters::variant_key, uint16_t{0x21});
        ram.set_u8(kMoveVariants.at(1) + 8, 0x04);
    }
    void at_time(int16_t t) { write(ram, record(0), R::frame, t); }
    int16_t counter(uint16_t pressed) {
        write(ram, record(1), R::action_scratch, int16_t{0});
        write(ram, record(1), R::move_index, int16_t{-1});
        xlate::test::call(func_800D9F68, ram, regs(record(0), record(1), pressed));
        return read(ram, record(1), R::action_scratch);
    }
};

TEST_F(ChainCounters, TheWindowIsTheTwoFramesBeforeTheHit) {
    for (const auto& [t, signal] : std::vector<std::pair<int16_t, int16_t>>{{2, 0}, {3, 2}, {4, 2}, {5, 0}}) {
        at_time(t);
        EXPECT_EQ(counter(0x10), signal) << t;
    }
    at_time(3);
    EXPECT_EQ(counter(0x4000), 0);
    write(ram, R::move.at(record(0)), MoveParameters::flags, 0u);
    EXPECT_EQ(counter(0x10), 0);
}

TEST_F(ChainCounters, TheCounterMoveIsTheNextOneOrOnTheLastExchangeTheAnsweredVariantLessTwo) {
    at_time(4);
    EXPECT_EQ(counter(0x10), 2);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x22);
    EXPECT_EQ(read(ram, record(1), R::move_owner), 0);
    write(ram, kExchangesLeft.at(0), HalfEntry::value, int16_t{0});
    EXPECT_EQ(counter(0x10), 2);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x21 + 2 - 2);
    write(ram, record(0), R::move_index, int16_t{0x23});
    EXPECT_EQ(counter(0x10), 2);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x23 + 2 - 2);
    // A move that cannot be turned answers the next move on the last one too.
    write(ram, record(0), R::contact_descriptor, kNotCounterable);
    EXPECT_EQ(counter(0x10), 2);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x24);
}

TEST_F(ChainCounters, TheRawPadKeyCountsUnderTheManualChoiceAndAFullMeterStartRolls) {
    at_time(4);
    write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held, uint16_t{0x2000});
    EXPECT_EQ(counter(0), 0);
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{1});
    EXPECT_EQ(counter(0), 2);
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{0});
    write(ram, record(0), R::contact_descriptor, kFullStart);
    std::vector<uint32_t> rolls;
    uint32_t answer = 0;
    on_call(0x800A0410, [&](uint8_t*, xlate_context* ctx) {
        rolls.push_back(static_cast<uint32_t>(ctx->r4));
        ctx->r2 = answer;
    });
    EXPECT_EQ(counter(0x10), 0);
    answer = 1;
    EXPECT_EQ(counter(0x10), 2);
    EXPECT_EQ(rolls, (std::vector<uint32_t>{250, 250}));
}

TEST_F(ChainCounters, TheFinishersCounterHasOneTry) {
    uint32_t situation = 0;
    std::vector<uint32_t> kinds;
    on_call(kSituation, [&](uint8_t*, xlate_context* ctx) {
        kinds.push_back(static_cast<uint32_t>(ctx->r6));
        ctx->r2 = situation;
    });
    const auto finisher = [this](uint16_t pressed) {
        xlate::test::call(func_800DA118, ram, regs(record(0), record(1), pressed));
        return read(ram, record(1), R::flags_b);
    };
    constexpr uint32_t kChosen = xlate::bits(FlagsB::counter_chosen);
    constexpr uint32_t kTried = xlate::bits(FlagsB::counter_tried);
    write(ram, record(1), R::move_index, int16_t{-1});
    EXPECT_EQ(finisher(0x0100), 0u);
    EXPECT_EQ(finisher(0x0020), kTried);
    situation = 1;
    EXPECT_EQ(finisher(0x8000), kTried) << "the try is used";
    EXPECT_EQ(read(ram, record(1), R::move_index), -1);
    write(ram, record(1), R::flags_b, 0u);
    EXPECT_EQ(finisher(0x4000), kChosen | kTried);
    EXPECT_EQ(read(ram, record(1), R::move_index), 0x21 + 2);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 1}));
    // An attacker with a full meter blocks it against a victim without one.
    write(ram, record(1), R::flags_b, 0u);
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::meter_full));
    EXPECT_EQ(finisher(0x4000), 0u);
}

// ---- Over real frames --------------------------------------------------------

constexpr int16_t kAttacker = 0x44;
constexpr int16_t kVictim = 0x45;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kR = 0x10, kUp = 0x800;

// The attacker's set 0: the opening, loop and finisher moves, the plain
// exchange 0x21 with its last variant 0x23, the counter 0x22 and 0x26, a
// move that cannot be turned.
constexpr int16_t kOpening = 0xE00, kOpeningVictim = 0xE01, kLoop = 0xE02, kLoopVictim = 0xE03;
constexpr int16_t kExchange = 0xE10, kHurt = 0xE11, kCounter = 0xE12, kTurned = 0xE13;
constexpr int16_t kLastExchange = 0xE14, kLastHurt = 0xE15, kFirm = 0xE16, kFirmHurt = 0xE17;

void stay(uint8_t*, xlate_context*) {}

class ChainStruggleTrace : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_pair(kAttacker);
        write(ram, record(1), R::action, kVictim);
        write(ram, kActionTable.at(kAttacker), ActionEntry::function, 0x800ADC38u);
        write(ram, kActionTable.at(kVictim), ActionEntry::function, 0x800ADC60u);
        for (const int16_t rest : {0x27, 0x4A, 0x4B, 0x4C, 0x4D}) {
            use_routine(rest, 0, stay);
        }
        // Buttons A, B and R give commands 0x8000, 0x4000 and 0x10.
        const uint16_t commands[3] = {kA, kB, kR};
        for (uint32_t port = 0; port < 2; port++) {
            for (uint32_t k = 0; k < 3; k++) {
                write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, k,
                      static_cast<uint8_t>(k == 2 ? 4 : k + 1));
            }
        }
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u16(rom::kSlotCommandBits.address + 2 * k, commands[k]);
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, i == 0 ? 0.0f : 80.0f);
            write(ram, record(i), R::heading, i == 0 ? 0 : -2048);
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, record(i), R::contact_descriptor, 0u);
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
            brx::test::pose_skeleton(ram, i);
        }
        // The attacker holds the victim.
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(1), R::first_link, uint8_t{0});

        place_move(ram, 0, 0xBB, 0, {kOpening, kOpeningVictim});
        place_move(ram, 0, 0xBC, 0, {kLoop, kLoopVictim});
        place_move(ram, 0, 0xBD, 0, {0xE04, 0xE05});
        place_move(ram, 0, 0x21, kCounterWindow, {kExchange, kHurt});
        place_move(ram, 0, 0x22, 0, {kCounter, kTurned});
        place_move(ram, 0, 0x23, kCounterWindow, {kLastExchange, kLastHurt});
        place_move(ram, 0, 0x26, kCounterWindow | kMoveNotCounterable, {kFirm, kFirmHurt});
        place_move(ram, 0, 0x27, 0, {kCounter, kTurned});
        animation(kOpening, 3);
        animation(kOpeningVictim, 3);
        animation(kLoop, 6);
        animation(kLoopVictim, 6);
        // The exchanges: 10 frames, the hit at 3.
        for (const int16_t id : {kExchange, kLastExchange, kFirm}) {
            brx::test::place_animation(ram, id, {.frames = 10}, {.timing = {0, 3}});
        }
        for (const int16_t id : {kHurt, kLastHurt, kFirmHurt, kCounter}) {
            animation(id, 5);
        }
        // Played by the attacker still in its exchange step: it outlasts the
        // victim's path, and its hit frame lies beyond its end.
        brx::test::place_animation(ram, kTurned, {.frames = 8}, {.timing = {0, 9}});
        front_end::test::on_every_call(kDamage, [this](uint8_t* rdram, xlate_context* ctx) {
            hits.push_back("f" + std::to_string(now) + " " +
                           std::to_string(read(rdram, static_cast<uint32_t>(ctx->r4), R::index)) + ">" +
                           std::to_string(read(rdram, static_cast<uint32_t>(ctx->r6), R::index)));
        });
    }

    // Presses of `buttons` on `port` that the game reads in the frames given.
    void press(uint32_t port, uint16_t buttons, std::vector<int> at) {
        for (const int f : at) {
            script[f - 1][port] = buttons;
        }
    }
    // Runs `count` frames more with the presses.
    void run(int count) {
        for (int f = frame_count + 1; f <= frame_count + count; f++) {
            for (uint32_t port = 0; port < 2; port++) {
                const auto it = script.find(f);
                hold(port, it == script.end() ? 0 : it->second[port]);
            }
            now = f;
            frame();
            recorder.record(ram);
        }
        frame_count += count;
    }
    // The recorded lines where a watched value changed.
    std::vector<std::string> lines() const { return changes(recorder.lines()); }
    int32_t hud_value(uint32_t i) { return xlate::test::call(func_800DA380, ram, regs(i)).v0_s32(); }

    static std::vector<std::string> changes(const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        std::string last;
        for (const std::string& line : lines) {
            const std::string values = line.substr(line.find(' '));
            if (values != last) {
                kept.push_back(line);
                last = values;
            }
        }
        return kept;
    }

    const Watched exchanges{"x", [](const uint8_t* rdram, uint32_t r) {
                                return std::to_string(
                                    read(rdram, kExchangesLeft.at(read(rdram, r, R::index) & 3u), HalfEntry::value));
                            }};
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("n", R::action_scratch),
                            watch("id", R::animation), exchanges}};
    std::map<int, std::map<uint32_t, uint16_t>> script;
    std::vector<std::string> hits;
    int frame_count = 0;
    int now = 0;
};

// Six exchanges. f1 sets up (x = 6) and plays the openings; the attacker's
// step 1 moves on with one frame left (f3), f4 starts the loop and takes the
// press of B: the first exchange 0x21 (0xE10 = 3600) from f5, x = 5, the
// victim at step 4. Its hit frame 3 is f8: 0 hurts 1, the victim plays the
// hurt animation (3601), goes along its path of six frames, f8..f13, and back
// into its loop when the hurt animation runs out at f13. A press at f11
// (time 6, four before the end) chains exchange 2 straight from its end at
// f15. There the victim counters at f16 (time 1): at the hit (f18) it plays
// its counter (3602) and hits the attacker, and keeps the counter until the
// end of its path (f23). The press at f20, five frames before the end, does
// not chain: at f25 the attacker starts the loop, and the press at f27
// starts exchange 3 at f28. Exchanges 3, 4 and 5 chain from presses at f34,
// f44 and f54; the sixth, from f58, is the last variant 0x23 (3604, x = 0).
// The victim counters it at f59: at f61 the attacker plays the counter's
// step 1 (3603), the victim its counter with the turned bit (2 | 8), and at
// the end of the path (f66) the move turns: 1 in 0x4C, 0 in 0x4D, 1 holding 0.
TEST_F(ChainStruggleTrace, SixExchangesWithABufferedPressALoopAndACounterThatTurnsTheLastOne) {
    write(ram, kStanding.at(0), HalfEntry::value, int16_t{55});
    press(0, kB, {4, 11, 20, 27, 34, 44, 54});
    press(1, kR, {16, 59});
    run(68);
    const std::vector<std::string> want = {
        "f1 | 0: a=68 s=1 n=0 id=3584 x=6 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f3 | 0: a=68 s=2 n=0 id=3584 x=6 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f4 | 0: a=68 s=4 n=0 id=3586 x=6 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f5 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f8 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f11 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f13 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f15 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f16 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=4 n=2 id=3587 x=0",
        "f18 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=6 n=2 id=3602 x=0",
        "f23 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f25 | 0: a=68 s=3 n=0 id=3586 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f27 | 0: a=68 s=4 n=0 id=3586 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f28 | 0: a=68 s=5 n=0 id=3600 x=3 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f31 | 0: a=68 s=5 n=0 id=3600 x=3 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f34 | 0: a=68 s=5 n=1 id=3600 x=3 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f36 | 0: a=68 s=5 n=1 id=3600 x=3 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f38 | 0: a=68 s=5 n=0 id=3600 x=2 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f41 | 0: a=68 s=5 n=0 id=3600 x=2 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f44 | 0: a=68 s=5 n=1 id=3600 x=2 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f46 | 0: a=68 s=5 n=1 id=3600 x=2 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f48 | 0: a=68 s=5 n=0 id=3600 x=1 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f51 | 0: a=68 s=5 n=0 id=3600 x=1 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f54 | 0: a=68 s=5 n=1 id=3600 x=1 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f56 | 0: a=68 s=5 n=1 id=3600 x=1 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f58 | 0: a=68 s=5 n=0 id=3604 x=0 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f59 | 0: a=68 s=5 n=0 id=3604 x=0 | 1: a=69 s=4 n=2 id=3587 x=0",
        "f61 | 0: a=68 s=5 n=0 id=3603 x=0 | 1: a=69 s=6 n=10 id=3602 x=0",
        "f66 | 0: a=77 s=0 n=0 id=3603 x=0 | 1: a=76 s=0 n=0 id=3602 x=0",
    };
    EXPECT_EQ(lines(), want);
    EXPECT_EQ(hits, (std::vector<std::string>{"f8 0>1", "f18 1>0", "f31 0>1", "f41 0>1", "f51 0>1"}));
    // The victim leads now; the turned move writes no carry-over.
    EXPECT_EQ(read(ram, record(1), R::first_held), 0);
    EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1);
    EXPECT_EQ(read(ram, kStanding.at(0), HalfEntry::value), 55);
}

// Nine exchanges of a chain started with a full meter, each chained four frames
// before the end of the one before: starts at f5, f15, ..., f85. The
// victim's counter at f16 loses its 25 % roll. The ninth exchange (x = 0
// after it) is up with B, move 0x26 (3606), which cannot be turned: the
// choice keeps it in place of its last variant. The counter at f86 wins its
// roll; at the hit (f88) the counter (move 0x27, 3602) only turns the damage,
// the victim clears it at the end of its path (f93) and, with no exchange
// left, falls into 0x27 with its counter's end. The attacker ends at f95
// with the carry-over floor 30.
TEST_F(ChainStruggleTrace, NineExchangesWhoseLastCannotBeTurned) {
    write(ram, record(0), R::contact_descriptor, kFullStart);
    write(ram, kStanding.at(0), HalfEntry::value, int16_t{55});
    press(0, kB, {4, 11, 21, 31, 41, 51, 61, 71});
    press(0, kUp | kB, {81});
    press(1, kR, {16, 86});
    // The rolls inside the routines, the first lost, the second won.
    std::vector<uint32_t> rolls;
    front_end::test::on_every_call(0x800A0410, [&rolls](uint8_t*, xlate_context* ctx) {
        rolls.push_back(static_cast<uint32_t>(ctx->r4));
        ctx->r2 = rolls.size() == 2 ? 1 : 0;
    });
    run(96);
    const std::vector<std::string> want = {
        "f1 | 0: a=68 s=1 n=0 id=3584 x=9 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f3 | 0: a=68 s=2 n=0 id=3584 x=9 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f4 | 0: a=68 s=4 n=0 id=3586 x=9 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f5 | 0: a=68 s=5 n=0 id=3600 x=8 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f8 | 0: a=68 s=5 n=0 id=3600 x=8 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f11 | 0: a=68 s=5 n=1 id=3600 x=8 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f13 | 0: a=68 s=5 n=1 id=3600 x=8 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f15 | 0: a=68 s=5 n=0 id=3600 x=7 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f18 | 0: a=68 s=5 n=0 id=3600 x=7 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f21 | 0: a=68 s=5 n=1 id=3600 x=7 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f23 | 0: a=68 s=5 n=1 id=3600 x=7 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f25 | 0: a=68 s=5 n=0 id=3600 x=6 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f28 | 0: a=68 s=5 n=0 id=3600 x=6 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f31 | 0: a=68 s=5 n=1 id=3600 x=6 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f33 | 0: a=68 s=5 n=1 id=3600 x=6 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f35 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f38 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f41 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f43 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f45 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f48 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f51 | 0: a=68 s=5 n=1 id=3600 x=4 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f53 | 0: a=68 s=5 n=1 id=3600 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f55 | 0: a=68 s=5 n=0 id=3600 x=3 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f58 | 0: a=68 s=5 n=0 id=3600 x=3 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f61 | 0: a=68 s=5 n=1 id=3600 x=3 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f63 | 0: a=68 s=5 n=1 id=3600 x=3 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f65 | 0: a=68 s=5 n=0 id=3600 x=2 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f68 | 0: a=68 s=5 n=0 id=3600 x=2 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f71 | 0: a=68 s=5 n=1 id=3600 x=2 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f73 | 0: a=68 s=5 n=1 id=3600 x=2 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f75 | 0: a=68 s=5 n=0 id=3600 x=1 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f78 | 0: a=68 s=5 n=0 id=3600 x=1 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f81 | 0: a=68 s=5 n=1 id=3600 x=1 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f83 | 0: a=68 s=5 n=1 id=3600 x=1 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f85 | 0: a=68 s=5 n=0 id=3606 x=0 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f86 | 0: a=68 s=5 n=0 id=3606 x=0 | 1: a=69 s=4 n=2 id=3587 x=0",
        "f88 | 0: a=68 s=5 n=0 id=3606 x=0 | 1: a=69 s=6 n=2 id=3602 x=0",
        "f93 | 0: a=68 s=5 n=0 id=3606 x=0 | 1: a=39 s=0 n=0 id=3602 x=0",
        "f95 | 0: a=39 s=0 n=0 id=3606 x=0 | 1: a=39 s=0 n=0 id=3602 x=0",
    };
    EXPECT_EQ(lines(), want);
    EXPECT_EQ(hits, (std::vector<std::string>{"f8 0>1", "f18 0>1", "f28 0>1", "f38 0>1", "f48 0>1", "f58 0>1",
                                              "f68 0>1", "f78 0>1", "f88 1>0"}));
    EXPECT_EQ(rolls, (std::vector<uint32_t>{250, 250}));
    EXPECT_EQ(read(ram, kStanding.at(0), HalfEntry::value), 30);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

// A chain left in the loop: two exchanges (f5 and f15, chained from the
// press at f11), then no press while the loop plays from f25; it runs out at
// f31, the attacker ends with 10 x = 40 and knocks the victim down (step 3,
// then its rest). The HUD shows the exchanges left only in action 0x44.
TEST_F(ChainStruggleTrace, AChainLeftInTheLoopEndsWithTheVictimDownAndTheCarryOverOfTheExchangesLeft) {
    write(ram, kProfiles.at(0), ProfileBlock::abilities, xlate::bits(Abilities::chain_counter_shown));
    press(0, kB, {4, 11});
    run(20);
    EXPECT_EQ(hud_value(0), 4);
    EXPECT_EQ(hud_value(1), -1);
    run(12);
    const std::vector<std::string> want = {
        "f1 | 0: a=68 s=1 n=0 id=3584 x=6 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f3 | 0: a=68 s=2 n=0 id=3584 x=6 | 1: a=69 s=1 n=0 id=3585 x=0",
        "f4 | 0: a=68 s=4 n=0 id=3586 x=6 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f5 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f8 | 0: a=68 s=5 n=0 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f11 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f13 | 0: a=68 s=5 n=1 id=3600 x=5 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f15 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=4 n=0 id=3587 x=0",
        "f18 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=6 n=0 id=3601 x=0",
        "f23 | 0: a=68 s=5 n=0 id=3600 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f25 | 0: a=68 s=3 n=0 id=3586 x=4 | 1: a=69 s=2 n=0 id=3587 x=0",
        "f31 | 0: a=39 s=0 n=0 id=3586 x=4 | 1: a=39 s=0 n=0 id=3587 x=0",
    };
    EXPECT_EQ(lines(), want);
    EXPECT_EQ(read(ram, kStanding.at(0), HalfEntry::value), 40);
    EXPECT_EQ(hud_value(0), -1);
}

} // namespace
} // namespace brx::match::test
