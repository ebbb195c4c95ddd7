// The phase machine frame by frame: the opening, the entrances in each rules
// kind's order, the start, the end checks (pin count, match clock, outside
// count, end requests), the winner and the result screen with its hand-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/camera_records.h"
#include "game/match/carried_object_records.h"
#include "game/match/participant_records.h"
#include "game/match/phases.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::kMatchRules;
using engine::kPlayerSetup;
using engine::MatchRules;
using engine::PlayerSetup;
using engine::SlotEntry;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using front_end::test::TracedCall;
using G = MatchGlobals;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kG = kMatchGlobals.address;
constexpr uint32_t kStub = 0x800A9858;
constexpr uint32_t kShowNumber = 0x80097530;
constexpr uint32_t kCountPanel = 0x80097CB0;
constexpr uint32_t kSound = 0x8000DE1C;

// Runs the phase machine over records in emulated memory, one call of func_800B099C a frame. The
// tests either let it go on from phase 0 or write the phase they need, set the participants' flags
// and links, and then read the result word, the globals and the trace.
class Phases : public MatchFixture {
protected:
    void SetUp() override {
        map();
        free_effect_slots(ram);
        record_only({kSound});
        // The strike behind action 0's stub is noted, not run: these records hold no moves.
        record_only({0x800CC6D8});
        write(ram, kActionTable.at(0), ActionEntry::function, kStub);
        // Each participant gets its own value in each table, so a result word can be taken apart:
        // a win of 3 over 2 gives 1 << 3 = 0x8 from the first table and 0x10 << 2 = 0x40 from the
        // second, and the focus code of 3 is 0x400.
        for (uint32_t i = 0; i < kParticipants; i++) {
            ram.set_u16(rom::kWinnerBits.address + 2 * i, static_cast<uint16_t>(1u << i));
            ram.set_u16(rom::kLoserBits.address + 2 * i, static_cast<uint16_t>(0x10u << i));
            ram.set_u16(rom::kFocusCodes.address + 2 * i, static_cast<uint16_t>(0x100 * (i + 1)));
            ram.set_u32(rom::kCountSounds.address + 4 * i, 0x200 + i);
        }
        // The rule value 1 reads entry 1 of this table but entry 0 of the minutes below, where a
        // rule of 0 means no limit.
        ram.set_u8(rom::kOutsideCounts.address + 1, 10);
        ram.set_u8(rom::kTimeLimitMinutes.address, 1);
        players(4);
        rules(0x100);
    }
    void players(int n) {
        std::array<PositionValues, 4> p{};
        for (int i = 0; i < n; i++) {
            p[i] = PositionValues{0x101 + i, i + 1};
        }
        brx::test::write_player_setup(ram, p);
    }
    void rules(uint16_t a, uint16_t b = 0) {
        write(ram, kMatchRules.address, MatchRules::type_a, a);
        write(ram, kMatchRules.address, MatchRules::type_b, b);
    }
    void frame() { xlate::test::call(func_800B099C, ram, {}); }
    uint8_t phase() { return read(ram, kG, G::phase); }
    uint16_t start_bits() { return read(ram, kG, G::start_bits); }
    void set_b(uint32_t i, FlagsB flag, bool on = true) {
        const uint32_t b = read(ram, record(i), R::flags_b) & ~xlate::bits(flag);
        write(ram, record(i), R::flags_b, b | (on ? xlate::bits(flag) : 0));
    }
    // Seconds and minutes of the clock hook's last call.
    std::pair<uint32_t, uint32_t> last_clock_shown() const {
        // The starting pair of ~0u is no time a clock can show, so a missing call cannot pass for
        // 0:00.
        std::pair<uint32_t, uint32_t> shown{~0u, ~0u};
        for (const TracedCall& c : trace()) {
            if (c.address == 0x800970FC) {
                shown = {c.a0, c.a1};
            }
        }
        return shown;
    }
    std::vector<uint32_t> calls_of(uint32_t address) const {
        std::vector<uint32_t> a0;
        for (const TracedCall& c : trace()) {
            if (c.address == address) {
                a0.push_back(c.a0);
            }
        }
        return a0;
    }
    // Runs the set-up frame and starts the running phase.
    void start_running() {
        // Players and rules must be written before this, because with the phase still 0 this frame
        // is the set-up and reads them. Writing 5 then skips the opening and the entrances, and
        // the trace is emptied so that a test counts only its own calls.
        frame();
        write(ram, kG, G::phase, uint8_t{5});
        front_end::test::reset_trace();
        record_only({kSound, 0x800CC6D8});
    }
};

// The set-up frame frees the objects a previous match left, words and all.
TEST_F(Phases, TheSetUpFrameFreesEveryObjectRecord) {
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        for (uint32_t a = kCarriedObjectRecords.at(k); a < kCarriedObjectRecords.at(k) + CarriedObjectRecord::size;
             a++) {
            // 0x5A repeated is neither 0 nor -1 in a field of any width, so a field that the
            // set-up passed over would show.
            ram.set_u8(a, 0x5A);
        }
    }
    frame();
    for (uint32_t k = 0; k < kCarriedObjects; k++) {
        SCOPED_TRACE(k);
        const uint32_t o = kCarriedObjectRecords.at(k);
        EXPECT_EQ(read(ram, o, CarriedObjectRecord::kind), -1);
        EXPECT_EQ(read(ram, o, CarriedObjectRecord::shown_kind), -1);
        EXPECT_EQ(read(ram, o, CarriedObjectRecord::owner), -1);
        EXPECT_EQ(read(ram, o, CarriedObjectRecord::flags), 0);
        for (uint32_t w = 0; w < CarriedObjectRecord::words.count; w++) {
            EXPECT_EQ(read(ram, o, CarriedObjectRecord::words, w), 0u);
        }
    }
}

// Each entrance is made the frame after it is allowed; the order is the one
// in which the allowances come.
TEST_F(Phases, EntrancesComeInEachRulesKindsOrderAndTheMatchStarts) {
    // The order lists the slots as they should enter; to_the_edge tells whether the machine goes
    // through phase 3, waiting for the edge, or through phase 4 instead.
    struct Case {
        const char* name;
        uint16_t a, b;
        int players;
        std::vector<int> order;
        bool to_the_edge;
    };
    const Case cases[] = {
        {"singles", 0x100, 0, 2, {1, 0}, false},
        {"teams", 0x200, 0, 4, {2, 3, 0, 1}, true},
        {"teams, all active", 0x200, 0x40, 4, {2, 3, 0, 1}, false},
        {"teams, slot 3 empty", 0x200, 0, 3, {2, 0, 1}, true},
        {"all at once", 0x400, 0, 4, {3, 2, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front_end::test::reset_trace();
        record_only({kSound, 0x800CC6D8});
        players(c.players);
        rules(c.a, c.b);
        write(ram, kG, G::phase, uint8_t{0});
        write(ram, kCameraRecord.address, CameraRecord::cue, int16_t{7});
        std::vector<uint8_t> phases;
        std::vector<int> order;
        // The phase is noted before each frame, so phases[f] is the one that frame ran in. The
        // limit of 200 ends the loop if phase 5 is never reached.
        for (int f = 0; f < 200 && phase() != 5; f++) {
            phases.push_back(phase());
            frame();
            const uint16_t bits = start_bits();
            for (int i = 0; i < 4; i++) {
                // The test plays the participants' part here. Bits 0x40 << i allow an entrance and
                // bits 0x04 << i report it made, so slot 2 is allowed by 0x100 and answers with
                // 0x10.
                const auto may = static_cast<uint16_t>(0x40 << i);
                const auto done = static_cast<uint16_t>(0x04 << i);
                if ((bits & may) != 0 && (bits & done) == 0) {
                    // The start bits are read afresh because the copy was taken before the loop
                    // and lacks an answer given for a lower slot in the same pass.
                    write(ram, kG, G::start_bits, static_cast<uint16_t>(start_bits() | done));
                    order.push_back(i);
                }
            }
            // Phase 3 waits until the edge flags are set. They are raised after its fifth frame,
            // and the sixth sees them and moves on, which is the 6 expected below.
            if (phase() == 3 && std::ranges::count(phases, 3) == 5) {
                set_b(1, FlagsB::edge_zone);
                set_b(3, FlagsB::edge_zone);
            }
        }
        EXPECT_EQ(order, c.order);
        ASSERT_GE(phases.size(), 33u);
        EXPECT_EQ(phases[0], 0);
        // Frame 0 is the set-up and frames 1 to 31 are in phase 1, so the first 32 entries hold it
        // 31 times and entry 32 is already phase 2.
        EXPECT_EQ(std::count(phases.begin(), phases.begin() + 32, 1), 31);
        EXPECT_EQ(phases[32], 2);
        EXPECT_EQ(std::ranges::count(phases, 3), c.to_the_edge ? 6 : 0);
        EXPECT_EQ(std::ranges::count(phases, 4), c.to_the_edge ? 0 : 16);
        EXPECT_EQ(phase(), 5);
        EXPECT_EQ(start_bits() & 0x3, 0x3);
        EXPECT_EQ(read(ram, kCameraRecord.address, CameraRecord::cue), 0);
        EXPECT_EQ(calls_of(0x80098ACC), std::vector<uint32_t>{9});
    }
}

TEST_F(Phases, ThePinCountShowsANumberEachSecondAndDecidesAtThree) {
    players(2);
    start_running();
    set_b(1, FlagsB::pinned);
    write(ram, record(1), R::first_link, uint8_t{0});
    write(ram, record(1), R::health, int16_t{49});
    std::vector<int> numbers_at;
    uint32_t over = 0;
    for (int tick = 0; tick <= 90 && over == 0; tick++) {
        const size_t before = calls_of(kShowNumber).size();
        over = xlate::test::call(func_800B2238, ram, {}).v0_u32();
        if (calls_of(kShowNumber).size() != before) {
            numbers_at.push_back(tick);
        }
    }
    // The first call finds the pinned participant; each later one is a tick.
    EXPECT_EQ(numbers_at, (std::vector<int>{30, 60, 90}));
    EXPECT_EQ(calls_of(kShowNumber), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(over, 1u);
    // 0x1 is the winner's bit of participant 0, named by the link, and 0x20 the loser's bit of
    // participant 1.
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x102000u | 0x1 | 0x20);
    std::vector<uint32_t> sounds;
    // The sound is the second argument. Count n plays entry n of the table written in SetUp, so
    // entry 0, 0x200, is not heard.
    for (const TracedCall& c : trace()) {
        if (c.address == kSound) {
            sounds.push_back(c.a1);
        }
    }
    EXPECT_EQ(sounds, (std::vector<uint32_t>{0x201, 0x202, 0x203}));
}

TEST_F(Phases, AKickOutFromTwoSecondsAndTwentyTicksRaisesTheNearCountNotice) {
    players(2);
    // 79 and 80 ticks, one on either side of the limit of two seconds and twenty ticks at 30 a
    // second.
    for (const int ticks : {2 * 30 + 19, 2 * 30 + 20}) {
        SCOPED_TRACE(ticks);
        start_running();
        set_b(1, FlagsB::pinned);
        for (int t = 0; t <= ticks; t++) {
            xlate::test::call(func_800B2238, ram, {});
        }
        set_b(1, FlagsB::pinned, false);
        EXPECT_EQ(xlate::test::call(func_800B2238, ram, {}).v0_u32(), 0u);
        EXPECT_EQ(calls_of(0x800974C8).size(), 1u);
        EXPECT_EQ(calls_of(0x80098B04).size(), ticks >= 80 ? 1u : 0u);
        EXPECT_EQ(read(ram, kG, G::counted_participant), -1);
        EXPECT_EQ(read(ram, G::pin_clocks.at(kG, 1), ClockRecord::seconds), 0);
        EXPECT_EQ(read(ram, kG, G::last_pin_count), 0);
    }
}

// Ten counts: five of 2 seconds, three of 3 and two of 4; no pin count
// starts while it runs; the tenth decides the count-out.
TEST_F(Phases, AnOutsideCountOfTenCountsFasterFirstAndKeepsAPinCountFromStarting) {
    players(2);
    write(ram, kMatchRules.address, MatchRules::outside_count, uint8_t{1});
    start_running();
    EXPECT_EQ(read(ram, kG, G::outside_counts_left), 10);
    set_b(0, FlagsB::outside);
    std::vector<int> counts_at;
    uint32_t over = 0;
    for (int tick = 1; tick <= 2000 && over == 0; tick++) {
        const size_t before = calls_of(kCountPanel).size();
        over = xlate::test::call(func_800B2680, ram, {}).v0_u32();
        if (calls_of(kCountPanel).size() != before) {
            counts_at.push_back(tick);
        }
        // The pin is raised while the outside count is running and stays raised, so the pin check
        // is put to the test on each tick after.
        if (tick == 61) {
            set_b(1, FlagsB::pinned);
        }
        xlate::test::call(func_800B2238, ram, {});
        ASSERT_EQ(read(ram, kG, G::counted_participant), -1) << tick;
    }
    std::vector<int> seconds;
    for (size_t k = 0; k < counts_at.size(); k++) {
        // Turns the ticks at which counts came into whole seconds between them, the first measured
        // from 0. The division drops a remainder, so 60 to 89 ticks read as 2.
        seconds.push_back((counts_at[k] - (k == 0 ? 0 : counts_at[k - 1])) / 30);
    }
    EXPECT_EQ(seconds, (std::vector<int>{2, 2, 2, 2, 2, 3, 3, 3, 4, 4}));
    EXPECT_EQ(calls_of(kCountPanel), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(over, 1u);
    // The participant outside, 0, has the loser's bit 0x10 and the one inside, 1, has the winner's
    // 0x2.
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x110000u | 0x2 | 0x10);
}

TEST_F(Phases, TheTimeLimitDecidesAtItsMinuteAndWithoutOneTheClockWrapsAtTheHour) {
    players(2);
    write(ram, kMatchRules.address, MatchRules::time_limit, uint8_t{1});
    start_running();
    uint32_t over = 0;
    int ticks = 0;
    while (over == 0 && ticks < 2000) {
        over = xlate::test::call(func_800B28BC, ram, {}).v0_u32();
        ticks++;
    }
    // One minute is 60 seconds of 30 ticks, so the decision comes on call 60 * 30 = 1800, before
    // the loop's own limit of 2000.
    EXPECT_EQ(ticks, 1800);
    EXPECT_EQ(calls_of(0x800970FC).size(), 1800u);
    // The clock hook is handed the seconds and minutes: 1:00 at the end.
    EXPECT_EQ(last_clock_shown(), (std::pair<uint32_t, uint32_t>{0, 1}));
    // The low byte is 0: a time limit names neither a winner nor a loser.
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x104800u);

    write(ram, kMatchRules.address, MatchRules::time_limit, uint8_t{0});
    const uint32_t clock = G::match_clock.at(kG);
    // Set to the last tick of the hour, so that a single call carries from ticks to seconds to
    // minutes. Minutes and seconds are both back at 0 after it, and with no limit set no decision
    // is made.
    write(ram, clock, ClockRecord::minutes, int16_t{59});
    write(ram, clock, ClockRecord::seconds, int16_t{59});
    write(ram, clock, ClockRecord::ticks, int16_t{29});
    EXPECT_EQ(xlate::test::call(func_800B28BC, ram, {}).v0_u32(), 0u);
    EXPECT_EQ(read(ram, clock, ClockRecord::minutes), 0);
    EXPECT_EQ(read(ram, clock, ClockRecord::seconds), 0);
    EXPECT_EQ(last_clock_shown(), (std::pair<uint32_t, uint32_t>{0, 0}));
}

// Both end requests in one frame: both decisions are made, the later one's
// word stays, and the winner phase follows on the next frame.
TEST_F(Phases, TwoEndChecksInOneFrameLeaveTheLaterWordAndTheWinnerPhaseNext) {
    players(4);
    rules(0x400);
    start_running();
    set_b(1, FlagsB::end_request_8000);
    write(ram, record(1), R::first_link, uint8_t{0});
    // The participant with the request loses and the linked one wins: 2 loses to 3, which gives
    // the 0x40 and the 0x8 in the word that stays.
    set_b(2, FlagsB::end_request_1000);
    write(ram, record(2), R::first_link, uint8_t{3});
    set_b(0, FlagsB::eliminated);
    frame();
    EXPECT_EQ(phase(), 6);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 2);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x101000u | 0x8 | 0x40);
    EXPECT_EQ(read(ram, record(1), R::flags_b) & 0x60, 0u);
    EXPECT_EQ(read(ram, record(2), R::flags_b) & 0x60, 0u);
    // The frame before made both decisions; this one presents the winner, so presented is 3 and
    // the camera code holds 0x100 * (3 + 1) = 0x400.
    frame();
    EXPECT_EQ(phase(), 7);
    EXPECT_EQ(read(ram, kG, G::presented), 3);
    EXPECT_EQ(read(ram, kG, G::end_camera), 0x400 | 0x23);
    EXPECT_NE(read(ram, kG, G::state) & 0x40, 0);
}

class ResultScreen : public Phases {
protected:
    // Runs to the result screen with participant 1 the winner.
    void to_result_screen() {
        // Participant 0 makes the request with a link to 1, so 1 wins. The values written for 1
        // are those the result screen hands back, and the two frames lead through the winner phase
        // to phase 7.
        players(2);
        start_running();
        set_b(0, FlagsB::end_request_1000);
        write(ram, record(0), R::first_link, uint8_t{1});
        // Wider than the byte it is handed back in: 0x1AB comes back as 0xAB.
        write(ram, record(1), R::health, int16_t{0x1AB});
        write(ram, record(1), R::flags_a, xlate::bits(FlagsA::carried_status));
        set_b(1, FlagsB::special_condition);
        write(ram, kWeakestAttribute.at(1), ByteEntry::value, uint8_t{4});
        frame();
        frame();
        ASSERT_EQ(phase(), 7);
        ASSERT_EQ(read(ram, kG, G::presented), 1);
    }
    void press(uint32_t port, uint16_t buttons) {
        for (uint32_t p = 0; p < 4; p++) {
            write(ram, engine::kPadRecordBlock.at(p), engine::PadRecord::pressed, p == port ? buttons : uint16_t{0});
        }
    }
};

TEST_F(ResultScreen, StartOnPadThreeAtFrameNinetyOneSkipsItAndTheResultsGoBack) {
    to_result_screen();
    std::vector<int16_t> cameras;
    int frames = 0;
    while ((read(ram, kG, G::state) & 0x80) == 0 && frames < 1000) {
        frames++;
        // The button is down from frame 90 on, yet the screen ends at 91, so a press on frame 90
        // does not count.
        press(3, frames >= 90 ? 0x1000 : 0);
        // Bit 0x20 of the state switches the camera code. The entry cameras[49] belongs to frame
        // 50, the first with the bit, and has 0x20 where the frame before has 0x23.
        if (frames == 50) {
            write(ram, kG, G::state, static_cast<uint8_t>(read(ram, kG, G::state) | 0x20));
        }
        frame();
        cameras.push_back(read(ram, kCameraRecord.address, CameraRecord::cue));
    }
    EXPECT_EQ(frames, 91);
    EXPECT_EQ(phase(), 7);
    EXPECT_EQ(calls_of(0x80099D40).size(), 1u);
    EXPECT_EQ(cameras[48], 0x200 | 0x23);
    EXPECT_EQ(cameras[49], 0x200 | 0x20);
    const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, 1);
    EXPECT_EQ(read(ram, e, SlotEntry::health), 0xAB);
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(read(ram, e, SlotEntry::attributes, k),
                  read(ram, record(1), R::attributes, engine::kEntryAttributeOrder[k]));
    }
    EXPECT_EQ(read(ram, e, SlotEntry::status), 0x3);
    EXPECT_EQ(read(ram, e, SlotEntry::weakest), 4);
}

TEST_F(ResultScreen, AfterALeaveNothingGoesBackAndWithoutASkipItLastsNineHundredFrames) {
    to_result_screen();
    write(ram, kG, G::leave_requested, int16_t{1});
    const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, 1);
    const uint8_t health = read(ram, e, SlotEntry::health);
    int frames = 0;
    // This press stays in the record for the whole run, as the loop does not rewrite it, and it
    // must not end the screen.
    press(0, 0x0020);
    while ((read(ram, kG, G::state) & 0x80) == 0 && frames < 1000) {
        frames++;
        frame();
    }
    EXPECT_EQ(frames, 900);
    EXPECT_EQ(read(ram, e, SlotEntry::health), health);
}

TEST_F(Phases, APhaseOfEightOrAboveDoesNothing) {
    // 8 is the first value past the last phase, 7, and 0xFF the largest the byte holds. The frame
    // counter must stay at 5 too.
    for (const uint8_t p : {uint8_t{8}, uint8_t{0xFF}}) {
        front_end::test::reset_trace();
        write(ram, kG, G::phase, p);
        write(ram, kG, G::phase_frames, int16_t{5});
        frame();
        EXPECT_EQ(phase(), p);
        EXPECT_EQ(read(ram, kG, G::phase_frames), 5);
        EXPECT_TRUE(trace().empty());
    }
}

} // namespace
} // namespace brx::match::test
