// Synthetic arena tables for the standing movement steps and the movement
// state: the inside, edge and outside regions, corners, side headings and
// masks, step lengths, corner reaches and the tables of the walk and run
// steps, with two participants placed on them. Every value is chosen so the
// tests can work out headings and distances by hand.
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {

class StandingMovementFixture : public MoveFixture {
protected:
    // Corners 0..3 up-right, down-right, down-left, up-left, at the corners
    // of the rectangle the inside's reference point keeps within.
    static constexpr float kCorners[4][2] = {{70, 70}, {70, -70}, {-70, -70}, {-70, 70}};
    // The walk headings by side (read where a side's heading is taken),
    // apart from the true ones so a test sees which table was read.
    static constexpr int32_t kWalkHeadings[4] = {100, 1100, 2100, -1000};
    static constexpr int32_t kDiagonalWalkHeadings[4] = {300, 1300, 2300, -700};
    static constexpr int32_t kSideHeadings[4] = {0, 1024, 2048, -1024};
    // The first and second direction masks of each side.
    static constexpr uint16_t kFirstMasks[4] = {0x200, 0x800, 0x100, 0x400};
    static constexpr uint16_t kSecondMasks[4] = {0x100, 0x400, 0x200, 0x800};

    void SetUp() override {
        MoveFixture::SetUp();
        place_arena_regions(ram);
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kOpenEdgeMasks.address + 4 * k, 0);
            corner(k, kCorners[k][0], kCorners[k][1]);
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(kWalkHeadings[k]));
            ram.set_u32(rom::kThrowHeadings.address + 4 * k, static_cast<uint32_t>(kDiagonalWalkHeadings[k]));
            ram.set_u32(rom::kSideHeadings.address + 4 * k, static_cast<uint32_t>(kSideHeadings[k]));
            ram.set_u16(rom::kSideDirectionMasks.address + 2 * k, kFirstMasks[k]);
            ram.set_u16(rom::kSecondSideMasks.address + 2 * k, kSecondMasks[k]);
            ram.set_f32(rom::kCornerReach.address + 4 * k, k == 2 ? 30.0f : 10.0f);
        }
        ram.set_f64(rom::kContactDistances.address, 40.0);
        ram.set_f64(rom::kContactDistances.address + 8, 40.0);
        // Size class 1, toward step 2.5: a walking step of 5 (12 on the edge).
        ram.set_u16(rom::kSizeClassThresholds.address, 0);
        ram.set_f32(rom::kStepRows.address + 8, 2.5f);
        place_pair(1);
        for (uint32_t i = 0; i < 2; i++) {
            write_profile(i, 0);
            xlate::write(ram, kProfiles.at(i), ProfileBlock::size_class, int8_t{1});
            xlate::write(ram, record(i), R::heading, 0);
            xlate::write(ram, record(i), R::target_side, int16_t{9});
        }
        stand_at(0, 0.0f, 0.0f, xlate::bits(FlagsB::inside));
        stand_at(1, -60.0f, -60.0f, xlate::bits(FlagsB::inside));
        brx::test::write_current(ram, 0, 1);
    }

    using R = ParticipantRecord;

    void corner(uint32_t k, float x, float z) {
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k, x);
        ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k + 4, z);
    }
    void write_profile(uint32_t i, uint32_t abilities) {
        xlate::write(ram, kProfiles.at(i), ProfileBlock::abilities, abilities);
    }
    // Participant i at (x, z) in the given zone bits, its reference point
    // there and its skeleton posed there.
    void stand_at(uint32_t i, float x, float z, uint32_t zone) {
        xlate::write(ram, record(i), R::x, x);
        xlate::write(ram, record(i), R::z, z);
        xlate::write(ram, record(i), R::flags_b, (xlate::read(ram, record(i), R::flags_b) & ~kZoneBits) | zone);
        brx::test::pose_skeleton(ram, i);
        const uint32_t p1 = R::body_points.at(record(i), kReferencePoint);
        xlate::write(ram, p1, BodyPoint::x, x);
        xlate::write(ram, p1, BodyPoint::z, z);
    }
    float x_of(uint32_t i) { return xlate::read(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x); }
    float z_of(uint32_t i) { return xlate::read(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z); }
};

} // namespace brx::match::test
