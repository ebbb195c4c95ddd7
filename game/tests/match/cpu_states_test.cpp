// The CPU's state routines of states 1 to 23 and 37 and the routines the
// states share: per state the commands of each frame and the phase or state
// it leaves, from the own action, the opponent's situation and the draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "cpu_state_fixture.h"
#include "game/match/cpu.h"
#include "game/rom_data.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr uint32_t kValuePick = 0x800DF948;
constexpr uint32_t kHeadingCode = 0x800E0710;
constexpr uint32_t kAction61Timing = 0x800E2E80;
constexpr uint32_t kSituation6Timing = 0x800E3608;
constexpr uint32_t kSectorDirection = 0x800E55E8;
constexpr uint32_t kAxisDirection = 0x800E5644;

class CpuHelpers : public CpuStateFixture {};

TEST_F(CpuHelpers, AValuePickTakesTheFirstEntryReachingTheDraw) {
    const uint32_t list = rom::kHeldDirectionPicks.address;
    const std::initializer_list<std::pair<int16_t, uint16_t>> entries = {{100, 0x0100}, {500, 0x0200}, {-1, 0x0400}};
    uint32_t e = list;
    for (const auto& [threshold, value] : entries) {
        write(ram, e, ValueEntry::threshold, threshold);
        write(ram, e, ValueEntry::value, value);
        e += ValueEntry::size;
    }
    struct Case {
        int16_t draw;
        int32_t value;
    };
    // Past every threshold the list's -1 entry gives its value.
    for (const Case c : {Case{0, 0x0100}, Case{100, 0x0100}, Case{101, 0x0200}, Case{500, 0x0200}, Case{501, 0x0400},
                         Case{999, 0x0400}}) {
        SCOPED_TRACE(c.draw);
        rolls({c.draw});
        EXPECT_EQ(call_routine(kValuePick, list), c.value);
    }
}

TEST_F(CpuHelpers, TheAxisDirectionHasADeadZoneOf12PerAxis) {
    struct Case {
        float x, z;
        int32_t bits;
    };
    for (const Case c :
         {Case{12.0f, -12.0f, 0}, Case{0.0f, 0.0f, 0}, Case{12.5f, 0.0f, 0x0100}, Case{-12.5f, 3.0f, 0x0200},
          Case{5.0f, 40.0f, 0x0800}, Case{-5.0f, -40.0f, 0x0400}, Case{-30.0f, 30.0f, 0x0A00}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        body_point(own, 100.0f, -50.0f);
        body_point(opp, 100.0f + c.x, -50.0f + c.z);
        EXPECT_EQ(call_routine(kAxisDirection), c.bits);
    }
}

TEST_F(CpuHelpers, TheSectorDirectionReadsTheSectorsTable) {
    const uint16_t table[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};
    for (uint32_t k = 0; k < 8; k++) {
        ram.set_u16(rom::kSectorDirections.address + 2 * k, table[k]);
    }
    struct Case {
        float x, z;
        int32_t bits;
    };
    // Sector 0 along +z, 2 along +x, 4 along -z, 6 along -x.
    for (const Case c : {Case{0.0f, 80.0f, 0x0800}, Case{80.0f, 0.0f, 0x0100}, Case{0.0f, -80.0f, 0x0400},
                         Case{-80.0f, 0.0f, 0x0200}, Case{60.0f, 60.0f, 0x0900}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        body_point(own, 10.0f, 10.0f);
        body_point(opp, 10.0f + c.x, 10.0f + c.z);
        EXPECT_EQ(call_routine(kSectorDirection), c.bits);
    }
}

TEST_F(CpuHelpers, TheHeadingCodeTriesTheFixedHeadingsBeforeTheCorners) {
    // Corner 1 lies at heading 512 from the own point, the others far from it.
    const float corners[4][2] = {{-100.0f, -100.0f}, {100.0f, 100.0f}, {-100.0f, 100.0f}, {100.0f, -100.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k, corners[k][0]);
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k + 4, corners[k][1]);
    }
    body_point(own, 0.0f, 0.0f);
    struct Case {
        int32_t heading;
        std::vector<int32_t> fixed;
        int32_t code;
    };
    for (const Case& c : {
             Case{512, {2000, 2000, 600, 2000}, 4},  // a fixed heading 88 away beats corner 1
             Case{512, {2000, 2000, 2000, 3000}, 3}, // corner 1
             Case{512, {682, 2000, 343, 2000}, 4},   // 170 away is not near, 169 is
             Case{4000, {2000, 50, 2000, 2000}, 2},  // the difference folds across the wrap
             Case{1100, {2000, 2000, 2000, 3000}, -1},
         }) {
        SCOPED_TRACE(c.heading);
        write(ram, context, CpuContext::heading, c.heading);
        uint32_t i = 0;
        for (const int32_t h : c.fixed) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * i++, static_cast<uint32_t>(h));
        }
        EXPECT_EQ(call_routine(kHeadingCode), c.code);
    }
}

// The opponent's animation: 30 frames long, at frame 10.
TEST_F(CpuHelpers, TheTimingsGiveTheOpponentsFramesLeftOnASkillRoll) {
    ram.set_f64(rom::kAction61TimingFactor.address, 0.5);
    ram.set_f64(rom::kSituation6TimingFactor.address, 0.25);
    write(ram, context, CpuContext::skill, int16_t{501}); // shares 250 and 125
    const uint32_t play = xlate::address_of(opp, R::play);
    struct Case {
        uint32_t routine;
        int16_t opponent_action, opponent_situation, frame;
        std::vector<int16_t> draws;
        int32_t frames;
    };
    for (const Case& c : {
             Case{kAction61Timing, 61, 0, 10, {250}, 19},
             Case{kAction61Timing, 61, 0, 10, {251}, 0},
             Case{kAction61Timing, 61, 0, 30, {0}, 0}, // one frame past the end is 0, not -1
             Case{kAction61Timing, 60, 6, 10, {}, 0},
             Case{kSituation6Timing, 61, 6, 10, {125}, 20},
             Case{kSituation6Timing, 61, 6, 10, {126}, 0},
             Case{kSituation6Timing, 61, 6, 31, {0}, 0},
             Case{kSituation6Timing, 61, 5, 10, {}, 0},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << std::dec << " frame " << c.frame);
        write(ram, play, engine::AnimPlayRecord::timing, 0, uint8_t{30});
        write(ram, opp, R::frame, c.frame);
        opponent_action(c.opponent_action);
        situations(0, c.opponent_situation);
        rolls(c.draws);
        EXPECT_EQ(call_routine(c.routine), c.frames);
        EXPECT_EQ(rolls_used(), c.draws.size());
    }
}

} // namespace
} // namespace brx::match::test
