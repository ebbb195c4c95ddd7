// The constants the match's geometry reads, for its tests: the library's
// trigonometry, the half turn (pi) both ways and the reach terms given; and
// the same for the C references.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/rom_data.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"

namespace brx::match::test {

inline void place_geometry_constants(xlate::test::Rdram& ram, const std::array<double, 4>& reach_terms) {
    brx::test::place_trig_data(ram);
    ram.set_f64(rom::kHalfTurnFactor.address, brx::test::kPi);
    ram.set_f64(rom::kHalfTurnDivisor.address, brx::test::kPi);
    for (uint32_t i = 0; i < reach_terms.size(); i++) {
        ram.set_f64(rom::kReachTerms.address + rom::kReachTerms.element_size * i, reach_terms[i]);
    }
}

// The same constants as a C reference reads them after its half turns: the
// sine's and the cosine's, the quiet NaN and the arctangent's.
inline void append_trig_constants(std::vector<uint32_t>& in) {
    using xlate::test::append_double;
    using xlate::test::append_float;
    const brx::test::TrigData& t = brx::test::kTrigData;
    for (const brx::test::TrigConstants* k : {&t.sine, &t.cosine}) {
        for (double p : k->p) {
            append_double(in, p);
        }
        append_double(in, k->inv_pi);
        append_double(in, k->pi_high);
        append_double(in, k->pi_low);
        append_float(in, k->huge);
    }
    in.push_back(t.quiet_nan);
    append_double(in, t.arctangent.reflect_above);
    append_double(in, t.arctangent.reflect_below);
    append_float(in, t.arctangent.negative_x_axis);
    append_double(in, t.arctangent.quarter_upper);
    append_double(in, t.arctangent.quarter_lower);
}

} // namespace brx::match::test
