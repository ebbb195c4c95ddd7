// The strike memory's learning: only on the first active frame, the first
// sample in place of the reset values, later ones averaged, the entry by
// the move index, and nothing written for a move outside the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/engine/vector_records.h"
#include "game/match/moves/strike_learning.h"
#include "game/match/participant_records.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kParticipant = 1;
constexpr uint8_t kLeadPoint = 17;
constexpr uint8_t kFirstActive = 9;

class StrikeLearning : public MatchFixture {
protected:
    void SetUp() override {
        map();
        reset();
    }
    // Participant 1 on the first active frame of its strike, its memory as
    // the match's set-up leaves it.
    void reset() {
        const uint32_t r = me();
        write(ram, r, R::index, static_cast<int8_t>(kParticipant));
        write(ram, R::play.at(r), engine::AnimPlayRecord::timing, 0, kFirstActive);
        write(ram, r, R::frame, int16_t{kFirstActive});
        write(ram, R::move.at(r), MoveParameters::contact_parts, 0, kLeadPoint);
        write(ram, r, R::x, 10.0f);
        write(ram, r, R::y, 0.0f);
        write(ram, r, R::z, 20.0f);
        for (uint32_t i = 0; i < kParticipants; i++) {
            for (uint32_t k = 0; k < 8; k++) {
                const uint32_t e = entry(i, k);
                write(ram, e, StatisticsEntry::reach, 150.0f);
                write(ram, e, StatisticsEntry::first_active_frame, int16_t{15});
                write(ram, e, StatisticsEntry::samples, int16_t{0});
            }
        }
    }
    static uint32_t me() { return kParticipantRecords.at(kParticipant); }
    static uint32_t entry(uint32_t i, uint32_t k) { return ParticipantStatistics::entries.at(kStatistics.at(i), k); }
    // The lead point `distance` ahead of the position, in the x-z plane.
    void lead_at(float distance) {
        engine::write_vec3f(ram, R::body_points.at(me(), kLeadPoint),
                            {10.0f + distance * 3.0f / 5.0f, 55.0f, 20.0f + distance * 4.0f / 5.0f});
    }
    void learn(int16_t move) {
        write(ram, me(), R::move_index, move);
        xlate::test::call(func_800CD894, ram, regs(me()));
    }
    std::string shown(uint32_t k) const {
        const uint32_t e = entry(kParticipant, k);
        return std::to_string(read(ram, e, StatisticsEntry::reach)) + "/" +
               std::to_string(read(ram, e, StatisticsEntry::first_active_frame)) + "/" +
               std::to_string(read(ram, e, StatisticsEntry::samples));
    }
    std::vector<uint8_t> memory() const {
        std::vector<uint8_t> bytes;
        for (uint32_t a = kStatistics.address - 16; a < kStatistics.end + 16; a++) {
            bytes.push_back(ram.u8(a));
        }
        return bytes;
    }
};

TEST_F(StrikeLearning, NothingChangesOnAnyFrameButTheFirstActiveOne) {
    lead_at(85.0f);
    const std::vector<uint8_t> before = memory();
    for (const int16_t t : {0, 8, 10, 255}) {
        write(ram, me(), R::frame, t);
        learn(123);
        learn(123);
    }
    EXPECT_EQ(memory(), before);
}

TEST_F(StrikeLearning, TheFirstSampleReplacesTheResetValuesAndLaterOnesAreAveraged) {
    lead_at(85.0f);
    learn(126);
    EXPECT_EQ(shown(3), "100.000000/9/1");
    lead_at(35.0f);
    write(ram, R::play.at(me()), engine::AnimPlayRecord::timing, 0, uint8_t{4});
    write(ram, me(), R::frame, int16_t{4});
    learn(126);
    // (9 + 4) / 2 truncated.
    EXPECT_EQ(shown(3), "75.000000/6/2");
}

TEST_F(StrikeLearning, TheEntryFollowsTheMoveIndex) {
    struct Case {
        int16_t move;
        uint32_t k;
    };
    const Case cases[] = {{5, 0},   {123, 0}, {6, 1},   {124, 1}, {125, 2}, {126, 3},
                          {128, 4}, {154, 5}, {155, 6}, {4, 7},   {122, 7}};
    lead_at(85.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        reset();
        lead_at(85.0f);
        learn(c.move);
        for (uint32_t k = 0; k < 8; k++) {
            EXPECT_EQ(shown(k), k == c.k ? "100.000000/9/1" : "150.000000/15/0") << "entry " << k;
        }
    }
}

// A chained move takes its index from the move data: outside the table the
// memory is left alone, the bytes around it included.
TEST_F(StrikeLearning, AMoveOutsideTheTableWritesNothing) {
    lead_at(85.0f);
    const std::vector<uint8_t> before = memory();
    for (const int16_t move : {-1, 0, 3, 7, 121, 127, 129, 153, 156, 157, 0x7FFF}) {
        SCOPED_TRACE(move);
        learn(move);
        EXPECT_EQ(memory(), before);
    }
}

} // namespace
} // namespace brx::match::test
