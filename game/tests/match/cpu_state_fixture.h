// The CPU state routines' test kit: participant 0 is the CPU participant
// against participant 1, with the work words, the routine table and the
// geometry's constants in place. The draws are the real generator's over a
// planted slot table: draw i takes slot i, which holds the i-th scripted
// value, so a test states every value 0..999 a routine draws, the chances'
// among them (the library value that picks the slot answers every call).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "front_end_trace.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "table_fixture.h"
#include "testsupport/call.h"
#include "xlate/calling.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {

// What one frame of a state routine produced, and where it left the context.
struct CpuFrame {
    uint16_t held = 0;
    uint16_t pressed = 0;
    uint8_t stick = 0;
    int16_t state = 0;
    int16_t phase = 0;
    bool operator==(const CpuFrame&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const CpuFrame& f) {
    return os << std::hex << "{held 0x" << f.held << ", pressed 0x" << f.pressed << ", stick 0x" << int{f.stick}
              << std::dec << ", state " << f.state << ", phase " << f.phase << "}";
}

// One frame of a state from a phase, the own action and step, the two
// situations, the opponent's action, the perceived distance and the draws.
struct StateCase {
    int16_t phase = 0;
    int16_t action = 0;
    int16_t step = 0;
    int16_t own_situation = 0;
    int16_t opponent_action = 0;
    int16_t opponent_situation = 0;
    float distance = 100.0f;
    std::vector<int16_t> draws{};
    CpuFrame want{};
};

class CpuStateFixture : public MatchFixture {
protected:
    static constexpr uint32_t kLibraryRandom = 0x80011BF0;

    uint32_t own = record(0);
    uint32_t opp = record(1);
    uint32_t context = kCpuContexts.at(0);

    void SetUp() override {
        map();
        place_geometry_constants(ram, {0.0, 0.0, 0.0, 0.0});
        brx::test::write_cpu_table(ram);
        const uint32_t w = kCpuWorkWords.address;
        xlate::write(ram, w, CpuWorkWords::own, own);
        xlate::write(ram, w, CpuWorkWords::opponent, opp);
        xlate::write(ram, w, CpuWorkWords::context, context);
        xlate::write(ram, context, CpuContext::skill, int16_t{500});
        // The array's first points, far apart from each other and from where
        // the tests put the reference points: a routine that measured from
        // them would see another direction and distance.
        plant_first_point(own, 900.0f, 700.0f);
        plant_first_point(opp, -900.0f, -600.0f);
        front_end::test::on_every_call(kLibraryRandom, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = draws_++; });
        rolls({});
    }
    uint32_t rolls_used() const { return draws_; }
    void TearDown() override {
        EXPECT_EQ(draws_, scripted_) << "draws scripted but not made, or made beyond the script";
    }

    // The values the next draws give, in order (at most one table of slots).
    void rolls(const std::vector<int16_t>& values) {
        EXPECT_EQ(draws_, scripted_) << "the previous script's draws";
        ASSERT_LE(values.size(), MatchGenerator::slot_count);
        uint32_t i = 0;
        for (const int16_t v : values) {
            xlate::write(ram, kMatchGenerator.address, MatchGenerator::slots, i++, v);
        }
        draws_ = 0;
        scripted_ = static_cast<uint32_t>(values.size());
    }

    void put_state(int16_t state, int16_t phase) {
        xlate::write(ram, context, CpuContext::state, state);
        xlate::write(ram, context, CpuContext::phase, phase);
    }
    void own_action(int16_t action, int16_t step = 0) {
        xlate::write(ram, own, ParticipantRecord::action, action);
        xlate::write(ram, own, ParticipantRecord::step, step);
    }
    void opponent_action(int16_t action, int16_t step = 0) {
        xlate::write(ram, opp, ParticipantRecord::action, action);
        xlate::write(ram, opp, ParticipantRecord::step, step);
    }
    void situations(int16_t own_situation, int16_t opponent_situation) {
        xlate::write(ram, context, CpuContext::own_situation, own_situation);
        xlate::write(ram, context, CpuContext::opponent_situation, opponent_situation);
    }
    void distance(float d) { xlate::write(ram, context, CpuContext::perceived_distance, d); }
    // The reference point, from which the routines measure.
    void body_point(uint32_t record, float x, float z) {
        xlate::write(ram, ParticipantRecord::body_points.at(record, kReferencePoint), BodyPoint::x, x);
        xlate::write(ram, ParticipantRecord::body_points.at(record, kReferencePoint), BodyPoint::z, z);
    }

    // One frame of the context's state, its commands cleared first as the
    // entry clears them.
    CpuFrame frame() {
        xlate::write(ram, context, CpuContext::held, uint16_t{0});
        xlate::write(ram, context, CpuContext::pressed, uint16_t{0});
        xlate::write(ram, context, CpuContext::stick, uint8_t{0});
        const auto state = static_cast<uint32_t>(xlate::read(ram, context, CpuContext::state));
        xlate_context ctx = xlate::test::make_context();
        xlate::get_function(xlate::read(ram, kCpuRoutineTable.at(state), CpuRoutineEntry::function))(ram.base(), &ctx);
        return now();
    }
    CpuFrame now() const {
        return {xlate::read(ram, context, CpuContext::held), xlate::read(ram, context, CpuContext::pressed),
                xlate::read(ram, context, CpuContext::stick), xlate::read(ram, context, CpuContext::state),
                xlate::read(ram, context, CpuContext::phase)};
    }
    // Each case from `state` at its phase, one frame.
    void run_cases(int16_t state, const std::vector<StateCase>& cases) {
        for (size_t i = 0; i < cases.size(); i++) {
            const StateCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << "state " << state << ", case " << i);
            put_state(state, c.phase);
            own_action(c.action, c.step);
            opponent_action(c.opponent_action);
            situations(c.own_situation, c.opponent_situation);
            distance(c.distance);
            rolls(c.draws);
            EXPECT_EQ(frame(), c.want);
            EXPECT_EQ(rolls_used(), c.draws.size());
        }
    }
    bool runs_again() const {
        return (xlate::read(ram, own, ParticipantRecord::flags_b) & xlate::bits(FlagsB::run_again)) != 0;
    }
    // A routine called directly, with its v0.
    int32_t call_routine(uint32_t address, uint32_t a0 = 0) {
        xlate_context ctx = xlate::test::make_context();
        ctx.r4 = xlate::n64_reg(a0);
        xlate::get_function(address)(ram.base(), &ctx);
        return static_cast<int32_t>(ctx.r2);
    }

private:
    void plant_first_point(uint32_t record, float x, float z) {
        xlate::write(ram, ParticipantRecord::body_points.at(record, 0), BodyPoint::x, x);
        xlate::write(ram, ParticipantRecord::body_points.at(record, 0), BodyPoint::z, z);
    }
    uint32_t draws_ = 0;
    uint32_t scripted_ = 0;
};

} // namespace brx::match::test
