// The strike memory's reset up to its last byte, the body-point radii
// against hand computations, and the six-frame approach ending on the
// seventh call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/match/moves/setup_routines.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::BoneRecord;
using engine::CharacterBones;
using front_end::test::on_call;
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kAbsolute = 0x8009F680;
constexpr uint32_t kWrappedSum = 0x8009F6FC;
// No handler is installed for this address in SetUp; the approach test only counts the calls to it
// in the trace.
constexpr uint32_t kShift = 0x800A2490;

class SetupRoutines : public MatchFixture {
protected:
    // Both handlers follow the MIPS calling convention: the float argument comes in f12 and its
    // result goes back in f0, the integers come in r4 and r5 and go back in r2.
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        on_call(kAbsolute, [](uint8_t*, xlate_context* ctx) { ctx->f0.fl = std::fabs(ctx->f12.fl); });
        on_call(kWrappedSum, [](uint8_t*, xlate_context* ctx) {
            // Wraps the sum into -2048..2047: 2000 + 100 = 2100 gives (4148 & 4095) - 2048 =
            // -1996.
            const int32_t sum = static_cast<int32_t>(ctx->r4) + static_cast<int32_t>(ctx->r5);
            ctx->r2 = xlate::test::sx(static_cast<uint32_t>(((sum + 2048) & 4095) - 2048));
        });
    }
};

TEST_F(SetupRoutines, TheStrikeMemoryResetWritesItsParticipantsEightEntriesAndNothingElse) {
    const uint32_t first = kStatistics.address;
    // The fill reaches 8 bytes past each end of the table, so a write just outside it shows as
    // well as one in another participant's entries.
    for (uint32_t a = first - 8; a < kStatistics.end + 8; a++) {
        ram.set_u8(a, 0xA5);
    }
    xlate::test::call(func_800C95E0, ram, regs(0x103)); // the low byte is the index
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t entry = ParticipantStatistics::entries.at(kStatistics.at(3), k);
        EXPECT_EQ(read(ram, entry, StatisticsEntry::reach), 150.0f);
        EXPECT_EQ(read(ram, entry, StatisticsEntry::first_active_frame), 15);
        EXPECT_EQ(read(ram, entry, StatisticsEntry::samples), 0);
    }
    // Pins the last byte of participant 3's block, so that the second scan below, starting at
    // 0x800F1970, begins on the very next byte.
    EXPECT_EQ(kStatistics.at(3) + ParticipantStatistics::size - 1, 0x800F196Fu);
    for (uint32_t a = first - 8; a < kStatistics.at(3); a++) {
        ASSERT_EQ(ram.u8(a), 0xA5) << std::hex << a;
    }
    for (uint32_t a = 0x800F1970; a < kStatistics.end + 8; a++) {
        ASSERT_EQ(ram.u8(a), 0xA5) << std::hex << a;
    }
}

TEST_F(SetupRoutines, ARadiusIsHalfTheLargerExtentTimesItsPointsFactor) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Node {
        uint32_t k;
        float min_x, max_x, min_z, max_z, scale;
        float want;
    };
    // Each radius is max(|dx|, |dz|) / 2 * scale. Point 7 has dx 0.5 and dz |1 - 9| = 8, so 8 / 2
    // * 1.5 = 6. For point 11 a comparison with NaN is false, so dx = 2 is taken and gives 1.
    const Node nodes[] = {
        {1, 10.0f, 7.0f, -1.5f, 1.5f, 2.0f, 3.0f},  // equal extents: half the z extent
        {2, 0.0f, 5.0f, 4.0f, 6.0f, 0.5f, 1.25f},   // x the larger
        {7, 3.0f, 3.5f, 9.0f, 1.0f, 1.5f, 6.0f},    // z the larger, reversed
        {19, 0.1f, 0.4f, 0.0f, 0.0f, 0.1f, 0.015f}, // fractions
        {11, 1.0f, 3.0f, kNan, 0.0f, 1.0f, 1.0f},   // dx is not at most an undefined dz
    };
    const uint32_t bones = engine::kCharacterBones.at(2);
    const uint32_t row = kBodyPointRadii.at(2);
    // -1 can't come out of an absolute extent with these scales, so it marks a radius the routine
    // left alone. The scales have 20 entries; k % 20 keeps the last three rounds inside them.
    for (uint32_t k = 0; k < 23; k++) {
        write(ram, row, BodyPointRadii::radius, k, -1.0f);
        ram.set_f32(rom::kBodyPointScales.address + 4 * (k % 20), 1.0f);
    }
    for (const Node& n : nodes) {
        const uint32_t node = CharacterBones::bones.at(bones, n.k);
        write(ram, node, BoneRecord::box_min, 0, n.min_x);
        write(ram, node, BoneRecord::box_max, 0, n.max_x);
        write(ram, node, BoneRecord::box_min, 2, n.min_z);
        write(ram, node, BoneRecord::box_max, 2, n.max_z);
        // The y extents play no part.
        write(ram, node, BoneRecord::box_min, 1, -100.0f);
        // The same k picks the bone, the scale and the radius, so an index off by one in any of
        // the three changes a result.
        ram.set_f32(rom::kBodyPointScales.address + 4 * n.k, n.scale);
    }
    xlate::test::call(func_800C9680, ram, regs(kParticipantRecords.at(2)));
    for (const Node& n : nodes) {
        EXPECT_FLOAT_EQ(read(ram, row, BodyPointRadii::radius, n.k), n.want) << n.k;
    }
    EXPECT_EQ(read(ram, row, BodyPointRadii::radius, 3), 0.0f); // an empty node
    // Only points 1 to 19 get a radius; 0 and those from 20 up keep the mark.
    for (uint32_t k : {0u, 20u, 21u, 22u}) {
        EXPECT_EQ(read(ram, row, BodyPointRadii::radius, k), -1.0f) << k;
    }
    // The other row was never filled with -1; point 1's radius of 3 written to the wrong
    // participant would show here.
    EXPECT_EQ(read(ram, kBodyPointRadii.at(1), BodyPointRadii::radius, 1), 0.0f);
}

TEST_F(SetupRoutines, TheApproachMovesSixTimesAndSetsTheHeadingOnTheSeventhCall) {
    const uint32_t me = kParticipantRecords.at(1);
    // The counter decides between moving and finishing, so it has to start at 0 for six moves to
    // follow.
    write(ram, me, R::step_counter, int16_t{0});
    write(ram, me, R::heading, 1900);
    write(ram, me, R::path_turn, 100);
    std::vector<uint32_t> results;
    std::vector<int32_t> headings;
    for (int call = 1; call <= 8; call++) {
        // The second argument is the final heading, sign-extended as a 64-bit register holds a
        // negative word.
        results.push_back(xlate::test::call(func_800C515C, ram, regs(me, xlate::test::sx(-512u))).v0_u32());
        headings.push_back(read(ram, me, R::heading));
    }
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 1, 1}));
    // Six turns of 100 from 1900, the second wrapping past 2047, then the given -512 replaces the
    // sum. The eighth call changes nothing more and returns 1 again.
    EXPECT_EQ(headings, (std::vector<int32_t>{2000, -1996, -1896, -1796, -1696, -1596, -512, -512}));
    EXPECT_EQ(read(ram, me, R::step_counter), 6);
    int shifts = 0;
    for (const front_end::test::TracedCall& c : trace()) {
        // The trace can hold the other stubbed calls too, so only the shifts are picked out.
        if (c.address == kShift) {
            shifts++;
            EXPECT_EQ(c.a0, me);
            EXPECT_EQ(c.a1, xlate::address_of(me, R::shift_x));
        }
    }
    // Six shifts in eight calls: the two calls that return 1 don't move the participant.
    EXPECT_EQ(shifts, 6);
}

} // namespace
} // namespace brx::match::test
