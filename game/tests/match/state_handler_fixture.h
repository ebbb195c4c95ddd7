// The kit for the ground, dazed, edge, stick-move and guard handlers: two
// participants 80 apart inside the arena, players on ports 1 and 2 whose
// buttons A, B, L and R give the command bits 0x8000, 0x4000, 0x20 and 0x10,
// the match started, the situation animations of the contact step's tables,
// and the real handler under test reached through the action table. The
// actions a handler hands over to run test routines that record their runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {

class StateHandlerFixture : public MoveFixture {
protected:
    using R = ParticipantRecord;
    static constexpr int16_t kIdle = 0x41;
    static constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonL = 0x20, kButtonR = 0x10;

    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        const uint16_t commands[4] = {kButtonA, kButtonB, kButtonL, kButtonR};
        for (uint32_t port = 0; port < 4; port++) {
            for (uint32_t k = 0; k < 4; k++) {
                xlate::write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, k,
                             static_cast<uint8_t>(k + 1));
            }
        }
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kSlotCommandBits.address + 2 * k, commands[k]);
        }
        xlate::write(ram, kMatchGlobals.address, MatchGlobals::start_bits, xlate::bits(StartBits::started));
        place_pair(kIdle);
        for (uint32_t i = 0; i < 2; i++) {
            xlate::write(ram, record(i), R::x, 0.0f);
            xlate::write(ram, record(i), R::z, i == 0 ? 0.0f : 80.0f);
            xlate::write(ram, record(i), R::heading, i == 0 ? 0 : -2048);
            xlate::write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            xlate::write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
            brx::test::pose_skeleton(ram, i);
        }
        use_routine(kIdle, 0, [](uint8_t*, xlate_context*) {});
    }
    // Animation `id` of `frames` frames ending in `stance` (the play record's
    // +0x35F), active from frame `first` to `last`.
    void animation_ending(int16_t id, int16_t frames, uint8_t stance, uint8_t first = 0, uint8_t last = 0) {
        brx::test::AnimationFile file;
        file.frames = frames;
        file.kind = stance;
        brx::test::AnimInfoFields info;
        info.timing[0] = first;
        info.timing[1] = last;
        brx::test::place_animation(ram, id, file, info);
    }
    // Participant 0 runs the real handler at `address` in action `action`,
    // from step `step`.
    void run_handler(int16_t action, uint32_t address, int16_t step = 0) {
        xlate::write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, address);
        xlate::write(ram, record(0), R::action, action);
        xlate::write(ram, record(0), R::step, step);
    }
    // The actions the handler may hand over to, each a test routine that
    // does nothing but record its runs (slots 1 on).
    void hand_over_to(std::initializer_list<int16_t> actions) {
        uint32_t slot = 1;
        for (const int16_t a : actions) {
            use_routine(a, slot++, [](uint8_t*, xlate_context*) {});
        }
    }
    static void push_stick(uint32_t port, bool pushed) {
        brx::test::scripted_input().ports[port].x = pushed ? 1.0f : 0.0f;
    }
    void set_flags_b(uint32_t i, uint32_t set) {
        xlate::write(ram, record(i), R::flags_b, xlate::read(ram, record(i), R::flags_b) | set);
    }
    void set_flags_a(uint32_t i, uint32_t set) {
        xlate::write(ram, record(i), R::flags_a, xlate::read(ram, record(i), R::flags_a) | set);
    }
    void decide_match() {
        xlate::write(ram, kMatchGlobals.address, MatchGlobals::state, xlate::bits(MatchState::winner_phase));
    }
    // Participant 0's runs of the test routines.
    std::vector<std::string> own_runs() const {
        std::vector<std::string> out;
        for (const std::string& r : runs) {
            if (r.find(" 0:") != std::string::npos) {
                out.push_back(r);
            }
        }
        return out;
    }
};

} // namespace brx::match::test
