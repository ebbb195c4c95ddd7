// The kit of the strike handlers: the state handlers' pair 80 apart inside
// the arena, with moves of their own sets whose step animations the tests
// give (frame count, end stance, reversal frame), a hit that deals the
// move's power (attack attribute 50, no profile values, equal meters, the
// damage factor 1), and the handlers' actions pointed at the real ones.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "state_handler_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {

class StrikeFixture : public StateHandlerFixture {
protected:
    static constexpr int16_t kStepAnimationBase = 3458;
    static constexpr uint32_t kHit = 0x8009DF20;
    static constexpr uint32_t kSituation = 0x8009EBF0;

    void SetUp() override {
        StateHandlerFixture::SetUp();
        ram.set_f32(rom::kDamageFactors.address, 1.0f);
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t r = record(i);
            xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::damage_level, i, 0);
            for (uint32_t k = 0; k < ProfileBlock::size; k++) {
                ram.set_u8(kProfiles.at(i) + k, 0);
            }
            xlate::write(ram, r, R::attributes, 0, int8_t{50});
            xlate::write(ram, r, R::health, int16_t{200});
            xlate::write(ram, r, R::health_ceiling, int16_t{200});
            xlate::write(ram, r, R::meter, int16_t{50});
            xlate::write(ram, r, R::first_held, uint8_t{0xFF});
            xlate::write(ram, r, R::contact_descriptor, 0u);
            xlate::write(ram, r, R::hit_reaction_bits, uint8_t{0xFF});
            // Nothing plays before the strike: the frame pass leaves the record.
            xlate::write(ram, R::play.at(r), engine::AnimPlayRecord::loop_flag, uint8_t{0});
        }
    }
    // A case of a table from a fresh start: no calls traced, no runs.
    void fresh() {
        front_end::test::reset_trace();
        front_end::test::record_only({kPoseUpdate});
        runs.clear();
        SetUp();
    }
    // Animation `id` of `frames` frames ending in `stance`, reversible on
    // frame `reversal` (0 reads as 1).
    void step_animation(int16_t id, int16_t frames, uint8_t stance, uint8_t reversal = 0) {
        brx::test::AnimationFile file;
        file.frames = frames;
        file.kind = stance;
        brx::test::AnimInfoFields info;
        info.timing[engine::AnimPlayRecord::reversal_frame] = reversal;
        brx::test::place_animation(ram, id, file, info);
    }
    // Move `move` of participant `owner`'s set: its power and the code it
    // gives, its steps' animations from table entry `first` on.
    void put_move(uint32_t owner, int16_t move, uint8_t power, uint16_t given_code, int16_t first,
                  std::initializer_list<int16_t> steps) {
        const uint32_t entry = MoveSet::entries.at(kMoveSets.at(owner), static_cast<uint32_t>(move));
        constexpr uint32_t kNoDefence = 4u << 9;
        const uint32_t words[6] = {uint32_t{power} << 11, kNoDefence, 0, 0, 0, uint32_t{given_code} << 5};
        for (uint32_t w = 0; w < 6; w++) {
            ram.set_u32(entry + 4 * w, words[w]);
        }
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(move), static_cast<uint16_t>(first));
        uint32_t k = static_cast<uint32_t>(first);
        for (const int16_t id : steps) {
            xlate::write(ram, kStepAnimations.at(owner), StepAnimationTable::step, k++,
                         static_cast<int16_t>(id - kStepAnimationBase));
        }
    }
    // Participant i runs the real handler at `address` in action `action`.
    void handler(uint32_t i, int16_t action, uint32_t address) {
        xlate::write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, address);
        xlate::write(ram, record(i), R::action, action);
        xlate::write(ram, record(i), R::step, int16_t{0});
    }
    // 0 drives the pair and holds 1, which is linked to it.
    void pair_up() {
        set_flags_b(0, xlate::bits(FlagsB::drives_pair));
        xlate::write(ram, record(0), R::first_held, uint8_t{1});
        xlate::write(ram, record(1), R::first_link, uint8_t{0});
    }
    void clear_flags_b(uint32_t i, uint32_t bits) {
        xlate::write(ram, record(i), R::flags_b, xlate::read(ram, record(i), R::flags_b) & ~bits);
    }
    bool flag(uint32_t i, FlagsB f) const { return (xlate::read(ram, record(i), R::flags_b) & xlate::bits(f)) != 0; }
};

} // namespace brx::match::test
