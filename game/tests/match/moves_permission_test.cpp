// The teams rule's permission test as a table of what frees a participant,
// the out-of-place count and its timer over consecutive frames, the active
// time, the reference health and the CPU's hand-over at its thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/match/moves/permission.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using front_end::test::on_call;
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The rule bits live in two halfwords: kTeams goes to type_a and kAllFourActive to type_b, so the
// teams rule can be on with or without the second bit.
constexpr uint16_t kTeams = 0x200;
constexpr uint16_t kAllFourActive = 0x40;
// These bits, up to kEliminated, belong to flags_b; tests combine them freely in one word.
constexpr uint32_t kActive = 0x2;
constexpr uint32_t kInside = 0x4;
constexpr uint32_t kWaiting = 0x8;
constexpr uint32_t kOutside = 0x10;
constexpr uint32_t kEliminated = 0x100;
// These two belong to flags_a. The count sets and clears the first, the timer the second, which is
// why they can disagree for a frame.
constexpr uint32_t kOutOfPlace = 0x10000;
constexpr uint32_t kExceeded = 0x20000;
constexpr uint32_t kChance = 0x800A0410;

// Starts each test with the teams rule on and nobody freed, so a test writes only what should
// change the answer.
class Permission : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        // The permission scans other records too, so an active or outside bit left in one of them
        // could free the asker.
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::flags_b, uint32_t{0});
        }
        rules(kTeams);
        // Side 0 waits on arena sides 1 and 3, side 1 on 0 and 2.
        const uint16_t sides[] = {1, 3, 0, 2};
        // Two halfwords per side: side s owns entries 2s and 2s + 1, so side 1 reads entries 2 and
        // 3, which hold 0 and 2.
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kWaitingSides.address + 2 * k, sides[k]);
        }
        // The handler reads roll when it is called, not when it is registered, so a test can
        // change the outcome afterwards. r2 is the register a MIPS routine returns its value in.
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = roll; });
    }
    // Leaving out b clears type_b, so rules(kTeams) also switches the all-four-active bit off.
    void rules(uint16_t a, uint16_t b = 0) {
        write(ram, kMatchRules.address, MatchRules::type_a, a);
        write(ram, kMatchRules.address, MatchRules::type_b, b);
    }
    uint32_t ask(xlate_func_t* fn, uint32_t i) { return xlate::test::call(fn, ram, regs(record(i))).v0_u32(); }
    uint32_t flags_a(uint32_t i) { return read(ram, record(i), R::flags_a); }
    // One frame of a participant in a routine that counts: the dispatcher's
    // timer first, then the count.
    uint32_t frame(uint32_t i) {
        // This call sees the out-of-place bit that the previous frame's count left, so the counter
        // runs one frame behind the bit.
        ask(func_800DD5E8, i);
        return ask(func_800DD368, i);
    }
    int16_t out_of_place_frames(uint32_t i) { return read(ram, kStepCount.at(i), HalfEntry::value); }

    uint32_t roll = 1;
};

TEST_F(Permission, TheRuleMatrixInItsOrder) {
    struct Case {
        const char* name;
        uint16_t a, b;
        uint32_t own_b, partner_a;
        // The value 4 works for none because the loop below stops at the last index, 3, and never
        // matches it.
        uint32_t scanned; // index of another record given scan_b, or 4 for none
        uint32_t scan_b;
        int16_t scan_slot;
        uint32_t want;
    };
    // Another record must meet three conditions at once to free the asker. Record 2 with 0x12
    // (active and outside) does; dropping the active bit, adding 0x100 or giving an empty slot
    // code of -1 each turns the answer back to 0.
    const Case cases[] = {
        {"rule off", 0, 0, 0, 0, 4, 0, 0, 1},
        {"rule on, nothing frees", kTeams, 0, 0, 0, 4, 0, 0, 0},
        {"all four active", kTeams, kAllFourActive, 0, 0, 4, 0, 0, 1},
        {"itself active", kTeams, 0, kActive, 0, 4, 0, 0, 1},
        {"its partner holds someone", kTeams, 0, 0, 0x800, 4, 0, 0, 1},
        {"someone active outside", kTeams, 0, 0, 0, 2, kActive | kOutside, 0x101, 1},
        {"outside but not active", kTeams, 0, 0, 0, 2, kOutside, 0x101, 0},
        {"active outside but eliminated", kTeams, 0, 0, 0, 2, kActive | kOutside | kEliminated, 0x101, 0},
        {"active outside in an empty record", kTeams, 0, 0, 0, 3, kActive | kOutside, -1, 0},
        {"itself active outside", kTeams, 0, kActive | kOutside, 0, 4, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules(c.a, c.b);
        write(ram, record(0), R::flags_b, c.own_b);
        // The partner's flags are taken from this field of the asker's own record, so the row
        // needs no change to the partner's record.
        write(ram, record(0), R::partner_flags_a, c.partner_a);
        // Rewrites both fields of every other record, so the empty slot or the bits of one row do
        // not carry over to the next.
        for (uint32_t i = 1; i < kParticipants; i++) {
            write(ram, record(i), R::flags_b, i == c.scanned ? c.scan_b : 0u);
            write(ram, record(i), R::slot_code, i == c.scanned ? c.scan_slot : int16_t{0x101});
        }
        EXPECT_EQ(ask(func_800DD200, 0), c.want);
    }
    // The scan includes the asker: active outside it frees itself even with
    // its own active bit read first.
    write(ram, record(0), R::flags_b, kOutside);
    // Record 1 still has the slot code 0x101 from the last row, so it counts as occupied.
    write(ram, record(1), R::flags_b, kActive | kOutside);
    EXPECT_EQ(ask(func_800DD200, 0), 1u);
}

TEST_F(Permission, AWaitingParticipantIsInPlaceOnlyOnItsSidesArenaSides) {
    struct Case {
        uint32_t index;
        int16_t arena_side;
        uint32_t flags_b;
        int16_t action, step;
        bool counted;
    };
    // Participants 0 and 1 are on side 0, 2 and 3 on side 1. The last two rows stand on a correct
    // arena side and differ only in the step of action 9: step 3 is still in place, step 4 is
    // counted.
    const Case cases[] = {
        {0, 1, kWaiting, 0, 0, false}, {1, 3, kWaiting, 0, 0, false}, {0, 0, kWaiting, 0, 0, true},
        {2, 0, kWaiting, 0, 0, false}, {3, 2, kWaiting, 0, 0, false}, {2, 1, kWaiting, 0, 0, true},
        {0, 1, 0, 0, 0, true},         {0, 1, kWaiting, 9, 3, false}, {0, 1, kWaiting, 9, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " side " << c.arena_side << " action " << c.action
                                        << " step " << c.step);
        write(ram, record(c.index), R::flags_b, c.flags_b);
        write(ram, record(c.index), R::arena_side, c.arena_side);
        write(ram, record(c.index), R::action, c.action);
        write(ram, record(c.index), R::step, c.step);
        // The bit starts as the opposite of what is expected, so a row passes only if the call
        // really sets or clears it.
        write(ram, record(c.index), R::flags_a, c.counted ? 0u : kOutOfPlace);
        // Being out of place is not reported by itself; the result stays 0 until the counter has
        // passed its limit.
        EXPECT_EQ(ask(func_800DD368, c.index), 0u);
        EXPECT_EQ((flags_a(c.index) & kOutOfPlace) != 0, c.counted);
    }
}

TEST_F(Permission, TheCountReportsTheFrameItsCounterPasses210AndOnePermittedFrameEndsIt) {
    // Arena side 0 is not one of side 0's waiting sides, and the participant has no waiting bit
    // either, so every frame here is out of place.
    write(ram, record(0), R::arena_side, int16_t{0});
    std::vector<uint32_t> reports;
    // After frame f the counter holds f - 1. Frame 211 brings it to 210, which is not yet past the
    // limit, and frame 212 to 211, which is reported.
    for (int f = 1; f <= 212; f++) {
        reports.push_back(frame(0));
    }
    // The first frame's timer sees no out-of-place bit yet.
    EXPECT_EQ(out_of_place_frames(0), 211);
    EXPECT_EQ(std::vector<uint32_t>(reports.begin(), reports.end() - 1), std::vector<uint32_t>(211, 0));
    EXPECT_EQ(reports.back(), 1u);
    EXPECT_NE(flags_a(0) & kExceeded, 0u);

    // The active bit brings permission, so this frame's count clears the out-of-place bit, too
    // late for the timer that has already run.
    write(ram, record(0), R::flags_b, kActive);
    EXPECT_EQ(frame(0), 0u);
    EXPECT_EQ(flags_a(0) & (kOutOfPlace | kExceeded), kExceeded); // the timer ran before the count
    // Permission is gone again, but the timer runs first and sees the bit cleared a frame ago, so
    // it resets the counter and the exceeded bit before the count marks the participant once more.
    write(ram, record(0), R::flags_b, uint32_t{0});
    EXPECT_EQ(frame(0), 0u);
    EXPECT_EQ(flags_a(0) & kExceeded, 0u);
    EXPECT_EQ(out_of_place_frames(0), 0);
}

TEST_F(Permission, TheActiveTimeCountsOnlyActiveFramesUnderTheRule) {
    struct Case {
        uint16_t a, b;
        uint32_t flags_b;
        int16_t want;
    };
    // The last row is active under the teams rule and still counts nothing, because the
    // all-four-active bit switches the timing off.
    const Case cases[] = {
        {kTeams, 0, kActive, 1}, {kTeams, 0, 0, 0}, {0, 0, kActive, 0}, {kTeams, kAllFourActive, kActive, 0}};
    for (const Case& c : cases) {
        rules(c.a, c.b);
        write(ram, record(2), R::flags_b, c.flags_b);
        // Starting from 0 makes the wanted value the gain of a single call.
        write(ram, kActiveFrames.at(2), HalfEntry::value, int16_t{0});
        ask(func_800DD6C4, 2);
        EXPECT_EQ(read(ram, kActiveFrames.at(2), HalfEntry::value), c.want) << c.a << " " << c.b << " " << c.flags_b;
    }
}

TEST_F(Permission, TheReferenceHealthIsEveryRecordsEmptyOnesToo) {
    write(ram, record(3), R::slot_code, int16_t{-1});
    for (uint32_t i = 0; i < kParticipants; i++) {
        // Gives 100, 107, 114 and 121, all different, so a value copied from the wrong record
        // shows up.
        write(ram, record(i), R::health, static_cast<int16_t>(100 + 7 * i));
    }
    // Takes no participant: one call fills the entries of all four.
    xlate::test::call(func_800DD74C, ram, regs());
    for (uint32_t i = 0; i < kParticipants; i++) {
        EXPECT_EQ(read(ram, kStartHealth.at(i), HalfEntry::value), 100 + 7 * static_cast<int>(i));
    }
}

TEST_F(Permission, TheHandOverRollsAboveItsThresholds) {
    struct Case {
        const char* name;
        uint32_t flags_b;
        uint16_t b;
        int16_t health; // against a reference health of 200
        int16_t active;
        uint32_t partner_b;
        int8_t partner_index;
        uint32_t roll;
        uint32_t want;
        bool rolled;
    };
    // Both limits are exclusive. Health of 149 or 251 is 51 away from 200 and rolls, while 150 is
    // only 50 away and does not. The active time rolls from 2701, and only with a waiting partner
    // whose index is not -1. The rows for not inside and all four active exceed both limits, so
    // only that condition stops them.
    const Case cases[] = {
        {"lost 50", kInside, 0, 150, 0, 0, 1, 1, 0, false},
        {"lost 51", kInside, 0, 149, 0, 0, 1, 1, 1, true},
        {"lost 51, the roll fails", kInside, 0, 149, 0, 0, 1, 0, 0, true},
        {"gained 51", kInside, 0, 251, 0, 0, 1, 1, 1, true},
        {"not inside", 0, 0, 100, 3000, kWaiting, 1, 1, 0, false},
        {"all four active", kInside, kAllFourActive, 100, 3000, kWaiting, 1, 1, 0, false},
        {"active 2700", kInside, 0, 200, 2700, kWaiting, 1, 1, 0, false},
        {"active 2701", kInside, 0, 200, 2701, kWaiting, 1, 1, 1, true},
        {"active 2701, the roll fails", kInside, 0, 200, 2701, kWaiting, 1, 0, 0, true},
        {"active 2701, partner not waiting", kInside, 0, 200, 2701, 0, 1, 1, 0, false},
        {"active 2701, partner's index -1", kInside, 0, 200, 2701, kWaiting, -1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the trace so that its size below counts this row's rolls alone.
        front_end::test::reset_trace();
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = roll; });
        roll = c.roll;
        rules(kTeams, c.b);
        write(ram, record(0), R::flags_b, c.flags_b);
        write(ram, record(0), R::health, c.health);
        write(ram, kStartHealth.at(0), HalfEntry::value, int16_t{200});
        write(ram, kActiveFrames.at(0), HalfEntry::value, c.active);
        write(ram, record(1), R::flags_b, c.partner_b);
        write(ram, record(1), R::index, c.partner_index);
        EXPECT_EQ(ask(func_800DD7B8, 0), c.want);
        // Checking the number of rolls separates a failed roll from no roll, as both return 0. It
        // is an ASSERT because the lines below read the first entry.
        ASSERT_EQ(trace().size(), c.rolled ? 1u : 0u);
        if (c.rolled) {
            EXPECT_EQ(trace()[0].address, kChance);
            EXPECT_EQ(trace()[0].a0, 250u);
        }
    }
}

} // namespace
} // namespace brx::match::test
