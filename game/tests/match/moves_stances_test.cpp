// The stances' opening chosen by the last hit and the health, and the
// closing's turn over its animation's frames (a closing of no frames turns
// by nothing).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/moves/stances.h"
#include "game/match/participant_records.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kStance = 0x3B;
constexpr int16_t kHeldStance = 0x3C;
constexpr int16_t kFixed = 0x3E;
constexpr uint32_t kStanceStub = 0x800AD6D4;
constexpr uint32_t kHeldStanceStub = 0x800AD6FC;
constexpr uint32_t kFixedStub = 0x800AEC90;
constexpr uint16_t kPadA = 0x8000, kPadB = 0x4000, kPadL = 0x20, kPadR = 0x10;

class Stances : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({0x27, 0x16, 0x20, 0x1D, 0x3D});
        for (int16_t id = 0xBE3; id <= 0xBF5; id++) {
            animation(id, 3);
        }
        animation(0xB93, 4);
        animation(0xB94, 4);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::outside));
    }
    int16_t opening() { return static_cast<int16_t>(xlate::test::call(func_800BBFC4, ram, regs(record(0))).v0_u32()); }
    int16_t counter_a() const { return read(ram, kHeldStanceA.at(0), HalfEntry::value); }
    int16_t counter_b() const { return read(ram, kHeldStanceB.at(0), HalfEntry::value); }
};

TEST_F(Stances, OpeningChoice) {
    struct Case {
        const char* name;
        int16_t last_hit, health;
        int16_t action = 0x41;
        bool meter_full = false, parity = false, other_openings = false;
        int16_t want;
    };
    const Case cases[] = {
        {"a hit of 14 leaves it to the health", 14, 128, 0x41, false, false, false, 0xBE3},
        {"a hit of 15: the middle one", 15, 128, 0x41, false, false, false, 0xBE4},
        {"a hit of 21: still the middle one", 21, 128, 0x41, false, false, false, 0xBE4},
        {"a hit of 22: the heaviest", 22, 128, 0x41, false, false, false, 0xBE5},
        {"health 127: the middle one", 0, 127, 0x41, false, false, false, 0xBE4},
        {"health 64: the middle one", 0, 64, 0x41, false, false, false, 0xBE4},
        {"health 63: the heaviest", 0, 63, 0x41, false, false, false, 0xBE5},
        {"action 0x3B ignores the last hit", 22, 128, 0x3B, false, false, false, 0xBE3},
        {"face down: six on", 22, 128, 0x41, false, true, false, 0xBEB},
        {"meter full", 22, 10, 0x41, true, false, false, 0xBF4},
        {"meter full face down", 0, 10, 0x41, true, true, false, 0xBF5},
        {"meter full with the other openings", 0, 10, 0x41, true, false, true, 0xBF2},
        {"meter full face down with the other openings", 0, 10, 0x41, true, true, true, 0xBF3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kLastHitAmount.at(0), HalfEntry::value, c.last_hit);
        write(ram, record(0), R::health, c.health);
        write(ram, record(0), R::health_ceiling, c.health);
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::flags_b,
              (c.meter_full ? xlate::bits(FlagsB::meter_full) : 0u) |
                  (c.parity ? xlate::bits(FlagsB::stance_parity) : 0u));
        write(ram, kProfiles.at(0), ProfileBlock::abilities,
              c.other_openings ? xlate::bits(Abilities::meter_full_opening) : 0u);
        EXPECT_EQ(opening(), c.want);
        EXPECT_EQ(read(ram, kStanceOpening.at(0), HalfEntry::value), c.want);
    }
}

// The closing matches the recorded opening and spreads the wrapped turn
// over its frames, truncated; a closing of no frames turns by nothing and
// divides by nothing.
TEST_F(Stances, ClosingTurnOverTheAnimationsFrames) {
    struct Case {
        int16_t opening, closing;
        int16_t frames;
        int32_t heading, target, turn;
    };
    const Case cases[] = {
        {0xBE3, 0xBE6, 3, 0, 100, 33},       {0xBF3, 0xBE6, 3, 0, -100, -33}, {0xBEA, 0xBE7, 7, 2000, -2000, 13},
        {0xBE5, 0xBE8, 3, -2000, 2000, -32}, {0xBEB, 0xBE8, 0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        animation(c.closing, c.frames);
        write(ram, kStanceOpening.at(0), HalfEntry::value, c.opening);
        write(ram, record(0), R::animation, int16_t{-1});
        write(ram, record(0), R::heading, c.heading);
        xlate::test::call(func_800BC1B8, ram, regs(record(0), static_cast<uint32_t>(c.target)));
        EXPECT_EQ(read(ram, record(0), R::animation), c.closing);
        EXPECT_EQ(read(ram, record(0), R::path_turn), c.turn);
    }
}

} // namespace
} // namespace brx::match::test
