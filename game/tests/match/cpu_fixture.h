// The CPU participant's tests: four participants with participant 0 the CPU
// participant against 1, the geometry's constants, a perception without
// noise unless a test plants its fractions, and the match generator's draws
// scripted in order.
#pragma once

#include <cstdint>
#include <vector>

#include "front_end_trace.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {

inline constexpr uint32_t kLibraryRandom = 0x80011BF0;

class CpuFixture : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 0.0, 1.0, 2500.0});
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        xlate::write(ram, record(0), ParticipantRecord::flags_b,
                     xlate::read(ram, record(0), ParticipantRecord::flags_b) | xlate::bits(FlagsB::cpu));
        perception(1000.0, 1000.0, 0.0f);
        front_end::test::on_call(
            kLibraryRandom, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = draws_++ % MatchGenerator::slot_count; });
        rolls({});
    }

    // K1, K2 and one fraction for all seven values; fraction 0 perceives
    // every value exactly.
    void perception(double k1, double k2, float fraction) {
        ram.set_f64(rom::kCpuSkillScale.address, k1);
        ram.set_f64(rom::kCpuRollScale.address, k2);
        for (uint32_t k = 0; k < rom::kCpuSpreadFractions.count; k++) {
            ram.set_f32(rom::kCpuSpreadFractions.address + rom::kCpuSpreadFractions.element_size * k, fraction);
        }
    }

    // The next draws of the match generator, in order (32 at most); the
    // count of draws starts again.
    void rolls(const std::vector<int16_t>& values) {
        draws_ = 0;
        for (uint32_t i = 0; i < MatchGenerator::slot_count; i++) {
            const int16_t v = i < values.size() ? values[i] : int16_t{0};
            xlate::write(ram, kMatchGenerator.address, MatchGenerator::slots, i, v);
        }
    }
    uint32_t draws() const { return draws_; }

    // The work words of the CPU participant i against the opponent o.
    void work_words(uint32_t i, uint32_t o) {
        xlate::write(ram, kCpuWorkWords.address, CpuWorkWords::own, record(i));
        xlate::write(ram, kCpuWorkWords.address, CpuWorkWords::opponent, record(o));
        xlate::write(ram, kCpuWorkWords.address, CpuWorkWords::context, kCpuContexts.at(i));
    }

    // The reference point of participant i on the floor plane, y kept.
    void place(uint32_t i, float x, float y, float z) {
        const uint32_t p = ParticipantRecord::body_points.at(record(i), kReferencePoint);
        xlate::write(ram, p, BodyPoint::x, x);
        xlate::write(ram, p, BodyPoint::y, y);
        xlate::write(ram, p, BodyPoint::z, z);
    }

private:
    uint32_t draws_ = 0;
};

} // namespace brx::match::test
