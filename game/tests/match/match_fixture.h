// The match overlay mapped by the game's overlay load with data reaching the
// shell's constants and tables and a BSS over the shell's and the
// participants' blocks; the trace starts empty.
#pragma once

#include <cstdint>
#include <vector>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/match/effect_slot_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "motion_fixture.h"
#include "overlay_fixture.h"

namespace brx::match::test {

inline constexpr uint32_t kShellDataEnd = 0x800E8000;
inline constexpr uint32_t kShellBssEnd = 0x800F3400;
inline constexpr brx::test::OverlayImage kShellImage{brx::test::kMatch,
                                                     brx::test::kMatch.rom + (kShellDataEnd - 0x80090000),
                                                     brx::test::kMatchImage.text_end, kShellDataEnd, kShellBssEnd};

inline constexpr uint32_t kPoseUpdate = 0x80009D00;

// Participant i's record.
inline uint32_t record(uint32_t i) {
    return kParticipantRecords.at(i);
}

// The trace's calls of one routine, in order.
inline std::vector<front_end::test::TracedCall> calls_of(uint32_t address) {
    std::vector<front_end::test::TracedCall> out;
    for (const front_end::test::TracedCall& c : front_end::test::trace()) {
        if (c.address == address) {
            out.push_back(c);
        }
    }
    return out;
}

// The effect slots as the scene's set-up leaves them, with no owner and no
// model, for a test that runs match frames without the scene: the carried
// objects' slot pass then changes nothing in them.
inline void free_effect_slots(xlate::test::Rdram& ram) {
    for (uint32_t k = 0; k < kEffectSlots; k++) {
        xlate::write(ram, kEffectSlotRecords.at(k), EffectSlot::owner, int8_t{-1});
        xlate::write(ram, kEffectSlotRecords.at(k), EffectSlot::model, int8_t{-1});
    }
}

// A small square arena as regions {largest z, largest x, smallest z,
// smallest x} 0..10 (1 and 2 unused): 0 the inside, 3..6 the floor outside
// sides 0..3, 7..10 the edge zone of sides 0..3. With the body box's margin
// of 30 the inside's reference point keeps within 70 of the centre.
inline void place_arena_regions(xlate::test::Rdram& ram) {
    constexpr brx::test::ArenaRegion kRegions[11] = {
        {100, 100, -100, -100},
        {},
        {},
        {400, 200, 100, -200},
        {200, 400, -200, 100},
        {-100, 200, -400, -200},
        {200, -100, -200, -400},
        {130, 110, 110, -110},
        {110, 130, -110, 110},
        {-110, 110, -130, -110},
        {110, -110, -110, -130},
    };
    for (uint32_t r = 0; r < 11; r++) {
        brx::test::set_arena_region(ram, static_cast<int32_t>(r), kRegions[r]);
    }
}

// What the contact step reads: open arena regions, its two distances, the
// situation rows (entry 3000 + 10 row + variant), the situation distances
// 10 and 50, and the standing animations it plays, 20 frames each.
inline void place_contact_step_tables(xlate::test::Rdram& ram, double contact_distance) {
    brx::test::open_arena_regions(ram);
    ram.set_f64(rom::kContactDistances.address, contact_distance);
    ram.set_f64(rom::kContactDistances.address + 8, contact_distance);
    for (uint32_t row = 0; row < 11; row++) {
        for (uint32_t v = 0; v < 4; v++) {
            ram.set_u16(rom::kSituationAnimations.address + 8 * row + 2 * v,
                        static_cast<uint16_t>(3000 + 10 * row + v));
        }
    }
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f64(rom::kSituationDistances.address + 8 * k, k % 2 == 0 ? 10.0 : 50.0);
    }
    for (const int16_t id : {2915, 3335, 3349, 3000, 3010}) {
        brx::test::AnimationFile file;
        file.frames = 20;
        brx::test::place_animation(ram, id, file);
    }
}

class MatchFixture : public brx::test::OverlayFixture {
protected:
    // No character slot streams an animation here: the engine's pose update
    // is noted, not run (a test that looks at the pose gives it a hook).
    MatchFixture() : OverlayFixture(kShellImage) {
        front_end::test::reset_trace();
        front_end::test::record_only({kPoseUpdate});
    }
    ~MatchFixture() override { front_end::test::reset_trace(); }
};

} // namespace brx::match::test
